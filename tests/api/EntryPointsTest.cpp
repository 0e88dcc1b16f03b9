// The exported functions as a program of the suite calls them, in an installed suite. Each case
// runs in a process and a prefix of its own, so it sees a new installation.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "api/ModuleConfig.h"
#include "api/ProfileMgrUtil.h"
#include "inuse/ProfileListSharedMemory.h"
#include "store/DefaultProfiles.h"
#include "store/ITProfileDbController.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"
#include "tests/support/ShellFolders.h"
#include "tests/support/TraceLog.h"
#include "win32/UniqueHandle.h"

namespace {

using storetest::Profile;
using storetest::Trace;
using storetest::Traces;
using testsupport::CorvanelApi;
using testsupport::CorvanelModule;

std::string CommonAppData() {
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder);
    return folder;
}

std::string AllUsersDatabasePath() {
    return CommonAppData() + "\\Velto\\Wireless\\WLANProfiles\\ITQOSProfiles.enc";
}

std::string ITAdminDatabasePath() {
    return testsupport::InstallFolder() + "\\It Admin\\ITQOSProfiles.enc";
}

bool SameRecord(const WLAN_VOIP_QOS_PROFILE& a, const WLAN_VOIP_QOS_PROFILE& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::vector<unsigned long> IdsOf(const std::vector<WLAN_VOIP_QOS_PROFILE>& profiles) {
    std::vector<unsigned long> ids;
    for (const auto& profile : profiles) ids.push_back(profile.ProfileID);
    return ids;
}

// A controller of the test's own on one of the module's databases: to hold its lock, or to store
// what the exported functions cannot (such as a profile ID from 0x80000000 up).
class OwnController {
public:
    explicit OwnController(bool allUsers) : m_controller(nullptr, FolderName().c_str()) {
        if (allUsers) {
            unsigned long exists = 1;
            m_ready = m_controller.InitDefault(&exists) == 0;
        } else {
            m_ready = m_controller.InitFromPath(ITAdminDatabasePath().c_str()) == 0;
        }
    }
    bool Lock() { return m_ready && m_controller.Open(3000) == 0; }
    void Unlock() { m_controller.Close(); }
    CITProfileDbController& operator*() { return m_controller; }

private:
    static std::string FolderName() {
        char name[MAX_PATH] = {};
        CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
        return name;
    }
    CITProfileDbController m_controller;
    bool m_ready = false;
};

class EntryPoints : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.Loaded()); }

    const CorvanelApi& Public() const { return module.Public(); }
    const CorvanelApi& Direct() const { return module.Internal(); }
    static std::vector<WLAN_VOIP_QOS_PROFILE> List(const CorvanelApi& api) {
        unsigned long result = 1;
        auto profiles = CorvanelModule::Profiles(api, &result);
        EXPECT_EQ(result, 0u);
        return profiles;
    }
    static unsigned long Count(const CorvanelApi& api) {
        unsigned long count = 0xDEAD;
        EXPECT_EQ(api.Count(&count), 0u);
        return count;
    }

    CorvanelModule module;
};

// --- The module state and its two databases -------------------------------------------------

TEST_F(EntryPoints, FirstPublicCallCreatesTheDefaultProfilesInTableOrder) {
    const auto profiles = List(Public());
    ASSERT_EQ(profiles.size(), DEFAULT_PROFILE_COUNT);
    for (unsigned i = 0; i < DEFAULT_PROFILE_COUNT; ++i) {
        EXPECT_TRUE(SameRecord(profiles[i], g_DefaultProfiles[i])) << "row " << i;
    }
    EXPECT_TRUE(storetest::Exists(AllUsersDatabasePath()));
}

TEST_F(EntryPoints, AlternatingModesKeepEachDatabaseAndAddNoSecondDefaultSet) {
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT);
    EXPECT_EQ(Count(Direct()), 0u);  // the IT administrator database never gets the defaults
    EXPECT_TRUE(storetest::Exists(ITAdminDatabasePath()));

    WLAN_VOIP_QOS_PROFILE mine = Profile(0, G729a_8kbps, 20, VIDEO, 1);
    ASSERT_EQ(Direct().Create(&mine), 0u);
    EXPECT_EQ(mine.ProfileID, 1u);
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT);
    const auto direct = List(Direct());
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_TRUE(SameRecord(direct[0], mine));
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT);
}

// --- A build that cannot prepare its database folder ------------------------------------------

bool PutFileAt(const std::string& path) {
    return static_cast<bool>(win32::UniqueFile(CreateFileA(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// The all-users build makes the whole folder tree: a file stands where one of its levels goes.
std::string BlockAllUsersFolder() {
    CreateDirectoryA((CommonAppData() + "\\Velto").c_str(), nullptr);
    const std::string blocker = CommonAppData() + "\\Velto\\Wireless";
    return PutFileAt(blocker) ? blocker : std::string();
}

// The IT Admin build makes only the last level, "It Admin", in the folder of settings item 0:
// that folder is a file here.
const char kBlockedITAdminBase[] = "C:\\IT Base";
std::string BlockITAdminFolder() {
    if (!storetest::SetMachineText(storetest::kSettingsKey, "0", kBlockedITAdminBase)) return {};
    return PutFileAt(kBlockedITAdminBase) ? kBlockedITAdminBase : std::string();
}
std::string BlockedITAdminDatabasePath() {
    return std::string(kBlockedITAdminBase) + "\\It Admin\\ITQOSProfiles.enc";
}

bool RemoveFile(const std::string& blocker) { return DeleteFileA(blocker.c_str()) != FALSE; }
bool FolderInsteadOfFile(const std::string& blocker) {
    return RemoveFile(blocker) && CreateDirectoryA(blocker.c_str(), nullptr);
}

struct UnpreparedFolderCase {
    const char* name;
    bool publicCalls;  // user mode; else direct calls, in IT Admin mode
    std::string (*block)();  // the file that stands in the way, or empty when it could not be put
    bool (*unblock)(const std::string& blocker);  // lets the next build prepare the folder
    std::vector<Trace> failedBuildTraces;  // what one failed build writes
    std::string (*databasePath)();  // where the database lies once the folder could be prepared
    unsigned long profilesAfterwards;
};

const UnpreparedFolderCase kUnpreparedFolderCases[] = {
    {"User", true, BlockAllUsersFolder, RemoveFile, {{PROFILE_E_PATH_FAILED, msg::kPathFailed}},
     AllUsersDatabasePath, DEFAULT_PROFILE_COUNT},
    {"ITAdmin", false, BlockITAdminFolder, FolderInsteadOfFile, {}, BlockedITAdminDatabasePath, 0},
};

void PrintTo(const UnpreparedFolderCase& c, std::ostream* out) { *out << c.name; }

class UnpreparedFolder : public EntryPoints,
                         public testing::WithParamInterface<UnpreparedFolderCase> {};

TEST_P(UnpreparedFolder, ABuildThatCannotPrepareTheFolderLeavesNothingAndTriesAgain) {
    const UnpreparedFolderCase& c = GetParam();
    const CorvanelApi& api = c.publicCalls ? Public() : Direct();
    const std::string blocker = c.block();
    ASSERT_FALSE(blocker.empty());
    testsupport::TraceLog log;
    unsigned long count = 7;
    EXPECT_EQ(api.Count(&count), PROFILE_E_UNEXPECTED);
    EXPECT_EQ(api.Count(&count), PROFILE_E_UNEXPECTED);
    EXPECT_EQ(count, 7u);
    std::vector<Trace> twice = c.failedBuildTraces;
    twice.insert(twice.end(), c.failedBuildTraces.begin(), c.failedBuildTraces.end());
    EXPECT_EQ(Traces(log), twice);

    ASSERT_TRUE(c.unblock(blocker));
    EXPECT_EQ(Count(api), c.profilesAfterwards);
    EXPECT_TRUE(storetest::Exists(c.databasePath()));
}

INSTANTIATE_TEST_SUITE_P(Modes, UnpreparedFolder, testing::ValuesIn(kUnpreparedFolderCases),
                         [](const testing::TestParamInfo<UnpreparedFolderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EntryPoints, ADatabaseFileThatExistsGetsNoDefaultsEvenWhenEmpty) {
    {
        OwnController own(true);
        ASSERT_TRUE(own.Lock());  // makes the file, empty
        own.Unlock();
    }
    EXPECT_EQ(Count(Public()), 0u);
}

// --- Create, modify, delete -----------------------------------------------------------------

TEST_F(EntryPoints, CreateFillsGapsFromTheLowestIdAndIgnoresTheCallersId) {
    for (unsigned expected = 1; expected <= 3; ++expected) {
        WLAN_VOIP_QOS_PROFILE profile = Profile(999);
        ASSERT_EQ(Direct().Create(&profile), 0u);
        EXPECT_EQ(profile.ProfileID, expected);
    }
    ASSERT_EQ(Direct().Delete(2), 0u);
    WLAN_VOIP_QOS_PROFILE profile = Profile(0);
    ASSERT_EQ(Direct().Create(&profile), 0u);
    EXPECT_EQ(profile.ProfileID, 2u);
    EXPECT_EQ(IdsOf(List(Direct())), (std::vector<unsigned long>{1, 3, 2}));  // the engine's order
}

TEST_F(EntryPoints, VpnFlagAndTheThreePaddingBytesAreStoredAndListedUnchanged) {
    WLAN_VOIP_QOS_PROFILE profile = Profile(0, G711_56kbps, 20, STREAMING_AUDIO, 0xA5);
    profile.Reserved[0] = 0x01;
    profile.Reserved[1] = 0xFF;
    profile.Reserved[2] = 0x7E;
    ASSERT_EQ(Direct().Create(&profile), 0u);
    ASSERT_EQ(List(Direct()).size(), 1u);
    EXPECT_TRUE(SameRecord(List(Direct())[0], profile));

    profile.UseVpn = 0x00;
    profile.Reserved[1] = 0x42;
    ASSERT_EQ(Direct().Modify(&profile), 0u);
    EXPECT_TRUE(SameRecord(List(Direct())[0], profile));
}

TEST_F(EntryPoints, InvalidRecordsAreRefusedUntouchedAndUntraced) {
    struct Case {
        const char* what;
        WLAN_VOIP_QOS_PROFILE record;
        unsigned long result;
    };
    const Case cases[] = {
        {"codec and usage model both bad", Profile(5, 28, 20, 5), PROFILE_E_INVALID_CODEC},
        {"usage model", Profile(5, G711_64kbps, 20, 5), PROFILE_E_INVALID_USAGE_MODEL},
        {"frame rate", Profile(5, G711_64kbps, 15, VIDEO), PROFILE_E_INVALID_FRAME_RATE},
    };
    testsupport::TraceLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WLAN_VOIP_QOS_PROFILE record = c.record;
        EXPECT_EQ(Direct().Create(&record), c.result);
        EXPECT_TRUE(SameRecord(record, c.record));
        EXPECT_EQ(Direct().Modify(&record), c.result);
    }
    EXPECT_TRUE(Traces(log).empty());
    EXPECT_EQ(Count(Direct()), 0u);
}

TEST_F(EntryPoints, ModifyAndDeleteOfAMissingIdAreNotFound) {
    testsupport::TraceLog log;
    WLAN_VOIP_QOS_PROFILE record = Profile(4);
    EXPECT_EQ(Direct().Modify(&record), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(Direct().Delete(0), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(Count(Direct()), 0u);  // modify never creates
    const std::vector<Trace> expected = {{PROFILE_E_NOT_FOUND, msg::kNotFound},
                                         {PROFILE_E_NOT_FOUND, msg::kNotFound}};
    EXPECT_EQ(Traces(log), expected);
}

TEST_F(EntryPoints, IdsFromTheTopBitUpAreFoundUnderTheKeyWithAMinusSign) {
    EXPECT_EQ(Count(Direct()), 0u);  // makes the IT administrator folder
    {
        // As an import of another installation's profile would store it.
        OwnController own(false);
        ASSERT_TRUE(own.Lock());
        const WLAN_VOIP_QOS_PROFILE high = Profile(0x80000000u, G726_32kbps, 30);
        ASSERT_EQ((*own).AddProfile("-2147483648", &high), 0u);
        own.Unlock();
    }
    WLAN_VOIP_QOS_PROFILE changed = Profile(0x80000000u, G726_32kbps, 10, VIDEO);
    ASSERT_EQ(Direct().Modify(&changed), 0u);
    const auto profiles = List(Direct());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_TRUE(SameRecord(profiles[0], changed));
    EXPECT_EQ(Direct().Delete(0x80000000u), 0u);
    EXPECT_EQ(Count(Direct()), 0u);
}

// --- The order of the checks ----------------------------------------------------------------

TEST_F(EntryPoints, AMissingPointerIsRefusedWithOneEventWithoutOpeningTheDatabase) {
    EXPECT_EQ(Count(Direct()), 0u);  // the state is built
    OwnController holder(false);
    ASSERT_TRUE(holder.Lock());  // any open would now wait and fail
    testsupport::TraceLog log;
    const DWORD start = GetTickCount();
    EXPECT_EQ(Direct().Create(nullptr), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(Direct().Modify(nullptr), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(Direct().Count(nullptr), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(Direct().List(nullptr), PROFILE_E_INVALID_PARAMETER);
    EXPECT_LT(GetTickCount() - start, 2000u) << "a refused call waited for the database";
    const Trace invalid{PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter};
    EXPECT_EQ(Traces(log), (std::vector<Trace>(4, invalid)));
    holder.Unlock();
}

// Takes the in-use table's mutex on a thread that then ends without giving it back: the next
// wait for it returns WAIT_ABANDONED, which the table reports as a check it could not make.
bool AbandonInUseTableMutex() {
    win32::UniqueKernelHandle thread(CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            win32::UniqueKernelHandle mutex(
                OpenMutexA(SYNCHRONIZE, FALSE, QOS_PROFILE_LIST_MUTEX_NAME));
            return mutex && WaitForSingleObject(mutex.get(), 10000) == WAIT_OBJECT_0 ? 0 : 1;
        },
        nullptr, 0, nullptr));
    DWORD exitCode = 1;
    return thread && WaitForSingleObject(thread.get(), 10000) == WAIT_OBJECT_0 &&
           GetExitCodeThread(thread.get(), &exitCode) && exitCode == 0;
}

// What the suite's table (made before the module state opens it) says of profile 5 when a call
// asks, and the code with which user mode refuses.
struct InUseCase {
    const char* name;
    // Puts the table into its state; again before each call that might ask it.
    std::function<bool(CQOSProfileListSharedMemory&)> arrange;
    unsigned long refused;
    // What the test's own check of profile 5 returns once the direct calls are done: the state is
    // still there, since they never asked.
    BOOL checkAfterDirectCalls;
};

void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.name; }

const InUseCase kInUseCases[] = {
    // Held by this (live) process: recorded unless it already is.
    {"HeldByALiveProcess",
     [](CQOSProfileListSharedMemory& table) {
         BOOL inUse = FALSE;
         return (table.IsProfileInUse(5, &inUse) && inUse) ||
                table.LockProfile(5, static_cast<LONG>(GetCurrentProcessId()), 0);
     },
     PROFILE_E_IN_USE, TRUE},
    {"MutexAbandoned",
     [](CQOSProfileListSharedMemory&) { return AbandonInUseTableMutex(); },
     PROFILE_E_IN_USE_CHECK_FAILED, FALSE},
};

class InUseTable : public EntryPoints, public testing::WithParamInterface<InUseCase> {};

TEST_P(InUseTable, RefusesUserModeBeforeValidationAndTheLockAndDirectCallsNeverAsk) {
    const InUseCase& c = GetParam();
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT);  // the state opens the table

    WLAN_VOIP_QOS_PROFILE invalid = Profile(5, 99);
    {
        OwnController holder(true);
        ASSERT_TRUE(holder.Lock());  // any open would now wait and fail
        testsupport::TraceLog log;
        const DWORD start = GetTickCount();
        ASSERT_TRUE(c.arrange(table));
        EXPECT_EQ(Public().Modify(&invalid), c.refused);
        ASSERT_TRUE(c.arrange(table));
        EXPECT_EQ(Public().Delete(5), c.refused);
        EXPECT_LT(GetTickCount() - start, 2000u) << "a refused call waited for the database";
        EXPECT_TRUE(Traces(log).empty());
        holder.Unlock();
    }
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT);

    ASSERT_TRUE(c.arrange(table));
    EXPECT_EQ(Direct().Modify(&invalid), PROFILE_E_INVALID_CODEC);
    EXPECT_EQ(Direct().Delete(5), PROFILE_E_NOT_FOUND);
    BOOL inUse = FALSE;
    EXPECT_EQ(table.IsProfileInUse(5, &inUse), c.checkAfterDirectCalls);

    // Profile 6 is not held, and the check can be made again: user mode goes on.
    WLAN_VOIP_QOS_PROFILE six = g_DefaultProfiles[5];
    six.UseVpn = 1;
    EXPECT_EQ(Public().Modify(&six), 0u);
    EXPECT_EQ(Public().Delete(6), 0u);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, InUseTable, testing::ValuesIn(kInUseCases),
                         [](const testing::TestParamInfo<InUseCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EntryPoints, WithoutTheInUseTableUserModeGoesOn) {
    EXPECT_EQ(Public().Delete(3), 0u);
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT - 1);
}

// --- Availability and installation ----------------------------------------------------------

class Refusals : public EntryPoints {
protected:
    // Every entry point of the api, with valid arguments.
    static std::vector<unsigned long> CallAll(const CorvanelApi& api) {
        WLAN_VOIP_QOS_PROFILE record = Profile(1);
        unsigned long count = 0;
        WLAN_VOIP_QOS_PROFILE* elements[1] = {&record};
        return {api.Create(&record), api.Modify(&record), api.Delete(1), api.Count(&count),
                api.List(elements), api.Import("C:\\x.exp"), api.Export("C:\\x.exp")};
    }
};

TEST_F(Refusals, UnavailablePublicEntryPointsWriteNothingAndLeaveNoMark) {
    // Only 0 opens the public entry points.
    const DWORD closedValues[] = {1, 2, 0xFFFFFFFF};
    for (const DWORD closed : closedValues) {
        SCOPED_TRACE(closed);
        ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, storetest::kSettingsKey, "431", REG_DWORD,
                                  &closed, sizeof(closed)),
                  ERROR_SUCCESS);
        testsupport::TraceLog log;
        EXPECT_EQ(CallAll(Public()), std::vector<unsigned long>(7, PROFILE_E_NOT_AVAILABLE));
        EXPECT_TRUE(Traces(log).empty());
        EXPECT_FALSE(storetest::Exists(AllUsersDatabasePath()));
        // A direct call right afterwards works on the IT administrator database.
        EXPECT_EQ(Count(Direct()), 0u);
        EXPECT_FALSE(storetest::Exists(AllUsersDatabasePath()));
    }

    ASSERT_TRUE(storetest::DeleteMachineValue(storetest::kSettingsKey, "431"));
    unsigned long count = 0;
    EXPECT_EQ(Public().Count(&count), PROFILE_E_NOT_AVAILABLE);  // unreadable counts as closed
}

TEST_F(Refusals, AModuleMissingFromTheInstallFolderRefusesEveryCallSilently) {
    const std::string installFolder = testsupport::InstallFolder();
    const std::string elsewhere = "C:\\Elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    ASSERT_TRUE(storetest::SetMachineText(storetest::kSettingsKey, "1", elsewhere));
    testsupport::TraceLog log;
    EXPECT_EQ(CallAll(Public()), std::vector<unsigned long>(7, PROFILE_E_NOT_AVAILABLE));
    EXPECT_EQ(CallAll(Direct()), std::vector<unsigned long>(7, PROFILE_E_NOT_AVAILABLE));
    EXPECT_TRUE(Traces(log).empty());

    // The refused public calls left no mark: the next direct call is an IT administrator call.
    ASSERT_TRUE(storetest::SetMachineText(storetest::kSettingsKey, "1", installFolder));
    EXPECT_EQ(Count(Direct()), 0u);
    EXPECT_FALSE(storetest::Exists(AllUsersDatabasePath()));
}

// --- Where the all-users database lies ------------------------------------------------------

TEST_F(EntryPoints, TheAllUsersDatabaseFollowsAMovedCommonDataFolder) {
    // The all-users name ("Shared Team") stands in the middle of the path, not at its start.
    const std::string folder = "C:\\Users\\Shared Team\\Application Data";
    ASSERT_TRUE(testsupport::MoveCommonAppData(folder));
    EXPECT_EQ(Count(Public()), DEFAULT_PROFILE_COUNT);
    const std::string databaseFolder = folder + "\\Velto\\Wireless\\WLANProfiles";
    EXPECT_TRUE(storetest::Exists(databaseFolder + "\\ITQOSProfiles.enc"));
    EXPECT_TRUE(storetest::IsHidden(databaseFolder));
}

}  // namespace
