// The controllers against the installed secure database library, in the installed layout of the
// test prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/ModuleConfig.h"
#include "api/ProfileMgrUtil.h"
#include "api/TraceLogger.h"
#include "store/ITProfileDbController.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/Installation.h"
#include "tests/support/ShellFolders.h"

using storetest::Key;
using storetest::Profile;
using storetest::Trace;
using storetest::Traces;

namespace {

// Both paths are spelled out in full rather than built from the module's own functions, so a
// change in where the module puts its files shows up as a failed comparison. The folder keeps its
// closing backslash because DatabaseFolder() returns it that way.
constexpr char kAllUsersFolder[] = "C:\\ProgramData\\Velto\\Wireless\\WLANProfiles\\";
constexpr char kAllUsersDatabase[] = "C:\\ProgramData\\Velto\\Wireless\\WLANProfiles\\ITQOSProfiles.enc";

// A trace pairs an error code with its message text. Tests compare whole vectors of these pairs,
// so the number and order of traces count as much as their content.
const Trace kInvalidParameter{PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter};
const Trace kNotFound{PROFILE_E_NOT_FOUND, msg::kNotFound};

// The buffer starts zeroed, so the result is an empty string when the call writes nothing. The
// name is read afresh on each call, which lets a test move the common application data folder
// first and then create a controller.
std::string AllUsersName() {
    char name[MAX_PATH] = {};
    CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
    return name;
}

// Compares the raw bytes of the whole structure, including the Reserved field and any padding, so
// a record that loses bytes on its way through the database is caught.
bool SameProfile(const WLAN_VOIP_QOS_PROFILE& a, const WLAN_VOIP_QOS_PROFILE& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Base for tests that set up a controller themselves. Controllers receive a pointer to m_logger,
// so they must be destroyed before the fixture is; the tests hold them in locals or in a derived
// fixture's member, and both go first.
class ControllerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_logger.Register(TRACE_SOURCE_NAME)); }

    std::unique_ptr<CITProfileDbController> NewController() {
        return std::make_unique<CITProfileDbController>(&m_logger, AllUsersName().c_str());
    }

    CEvQOSTraceLogger m_logger;
    testsupport::TraceLog m_log;
};

// Set up on the all-users database and open.
class OpenControllerTest : public ControllerTest {
protected:
    // A failed ASSERT in the base SetUp returns only from that function, hence the explicit check
    // before going on. The order is fixed: create the controller, set up its path with
    // InitDefault, then open.
    void SetUp() override {
        ControllerTest::SetUp();
        if (HasFatalFailure()) return;
        m_controller = NewController();
        // The controller binds the installed library, not some other build of it.
        char loaded[MAX_PATH] = {};
        // If the library were not loaded, GetModuleHandleA would return null and
        // GetModuleFileNameA would give the test program's own path, so the comparison fails in
        // that case too. It ignores case, as Windows paths do.
        GetModuleFileNameA(GetModuleHandleA("Vaultrec.dll"), loaded, sizeof(loaded));
        ASSERT_EQ(lstrcmpiA(loaded, (testsupport::SuiteBinFolder() + "\\Vaultrec.dll").c_str()), 0)
            << loaded;
        unsigned long exists = 1;
        ASSERT_EQ(m_controller->InitDefault(&exists), 0u);
        ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
        // Starts a fresh stretch of the log, so tests on this fixture compare the traces of their
        // own calls and not those of set-up.
        m_log.Mark();
    }
    // GoogleTest runs this even after a fatal failure in SetUp, when the controller may not exist
    // yet. A test that has closed the controller itself must also reset the pointer, as the check
    // here is the only guard against a second Close.
    void TearDown() override {
        if (m_controller) {
            EXPECT_EQ(m_controller->Close(), 0);
        }
    }

    // Adds a profile whose ID and key both come from the same number. A failed ASSERT here leaves
    // only this helper; the calling test carries on and fails at its later checks.
    void Store(unsigned id, unsigned codec = G711_64kbps) {
        const WLAN_VOIP_QOS_PROFILE profile = Profile(id, codec);
        ASSERT_EQ(m_controller->AddProfile(Key(id).c_str(), &profile), 0u);
    }

    std::unique_ptr<CITProfileDbController> m_controller;
};

// ---------------------------------------------------------------------------------------------
// Where the databases lie.

TEST_F(ControllerTest, FirstSetUpBuildsTheHiddenAllUsersFolder) {
    // The test needs a prefix in which nothing has built this folder yet; otherwise the later
    // checks for the folder and its hidden attribute would say nothing about InitDefault.
    ASSERT_FALSE(storetest::Exists("C:\\ProgramData\\Velto\\Wireless"));
    auto controller = NewController();
    // Starts at 1 so that the expected 0 proves the call wrote the flag.
    unsigned long exists = 1;

    ASSERT_EQ(controller->InitDefault(&exists), 0u);
    EXPECT_EQ(exists, 0u);
    EXPECT_STREQ(controller->DatabaseFolder(), kAllUsersFolder);
    EXPECT_STREQ(controller->GetDatabasePath(), kAllUsersDatabase);
    EXPECT_TRUE(storetest::IsFolder(kAllUsersFolder));
    EXPECT_TRUE(storetest::IsHidden(kAllUsersFolder));
    // Set-up creates no database file; the first open does.
    EXPECT_FALSE(storetest::Exists(kAllUsersDatabase));
    ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    ASSERT_EQ(controller->Close(), 0);
    EXPECT_TRUE(storetest::Exists(kAllUsersDatabase));

    // A second controller on the same path now finds the file left by the first open and close,
    // and reports it as existing.
    auto again = NewController();
    exists = 1;
    ASSERT_EQ(again->InitDefault(&exists), 0u);
    EXPECT_EQ(exists, 1u);
    EXPECT_TRUE(Traces(m_log).empty());
}

// The all-users folder (common application data and "\Velto\Wireless\WLANProfiles") and the
// all-users name, here the 100-character folder above the last of common application data: 258
// characters together fit, 259 do not.
TEST_F(ControllerTest, SetUpFailsOnceTheFolderAndTheAllUsersNameReach259Characters) {
    const std::string name(100, 'n');
    // The fixed part "\Velto\Wireless\WLANProfiles" has 28 characters. With 27 the moved folder
    // has 3 + 100 + 1 + 27 = 131, the full folder 159, and with the 100-character name the sum is
    // 259, which is refused. With 26 the sum is 258, which fits.
    for (size_t lastLength : {27u, 26u}) {
        const std::string commonAppData = "C:\\" + name + "\\" + std::string(lastLength, 'd');
        const std::string folder = commonAppData + "\\Velto\\Wireless\\WLANProfiles";
        const bool fits = folder.size() + name.size() < 259;
        SCOPED_TRACE(folder.size() + name.size());
        ASSERT_TRUE(testsupport::MoveCommonAppData(commonAppData));
        char shell[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(
            SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shell)));
        // The lengths worked out above hold only if the shell reports the moved folder. Where it
        // still answers with the earlier one, the test is skipped instead of failing for a reason
        // outside the controller.
        if (shell != commonAppData) {
            GTEST_SKIP() << "the shell does not follow the moved folder within the process";
        }
        ASSERT_EQ(AllUsersName(), name);
        auto controller = NewController();
        // Marked in each round, so the traces of one length do not count towards the other.
        m_log.Mark();

        unsigned long exists = 1;
        if (fits) {
            EXPECT_EQ(controller->InitDefault(&exists), 0u);
            EXPECT_EQ(controller->DatabaseFolder(), folder + "\\");
            EXPECT_TRUE(storetest::IsFolder(folder));
            EXPECT_TRUE(Traces(m_log).empty());
        } else {
            EXPECT_EQ(controller->InitDefault(&exists), PROFILE_E_PATH_FAILED);
            EXPECT_EQ(Traces(m_log),
                      (std::vector<Trace>{{PROFILE_E_PATH_FAILED, msg::kPathFailed}}));
            // A refused set-up leaves no half-built state: the path is empty, the caller's flag
            // keeps its 1, and no folder has been created on disk.
            EXPECT_FALSE(controller->IsInitialized());
            EXPECT_STREQ(controller->GetDatabasePath(), "");
            EXPECT_EQ(exists, 1u);
            EXPECT_FALSE(storetest::Exists(commonAppData + "\\Velto"));
        }
    }
}

// The same controller is set up twice, and the second call replaces the first path. Without a
// backslash there is no folder part to cut at, so DatabaseFolder() returns the whole string.
TEST_F(ControllerTest, SetUpFromPathTakesTheFolderUpToTheLastBackslash) {
    auto controller = NewController();
    ASSERT_EQ(controller->InitFromPath("C:\\Some Folder\\db.enc"), 0u);
    EXPECT_TRUE(controller->IsInitialized());
    EXPECT_STREQ(controller->GetDatabasePath(), "C:\\Some Folder\\db.enc");
    EXPECT_STREQ(controller->DatabaseFolder(), "C:\\Some Folder\\");
    EXPECT_FALSE(storetest::Exists("C:\\Some Folder"));  // it creates nothing

    ASSERT_EQ(controller->InitFromPath("db.enc"), 0u);
    EXPECT_STREQ(controller->DatabaseFolder(), "db.enc");
}

TEST_F(ControllerTest, SetUpFromPathRefusesWhatItCannotHoldWhole) {
    auto controller = NewController();
    // A null path fails with the general error and leaves no trace, unlike the overlong path
    // below, which is traced as an invalid parameter.
    EXPECT_EQ(controller->InitFromPath(nullptr), E_FAIL);
    EXPECT_TRUE(Traces(m_log).empty());

    // 259 characters fit the field; one more would name another file once cut.
    const std::string fits = "C:\\" + std::string(250, 'f') + "\\a.enc";
    // 3 + 250 + 6 characters make 259, which with the terminator fills a MAX_PATH buffer of 260
    // exactly.
    ASSERT_EQ(fits.size(), 259u);
    ASSERT_EQ(controller->InitFromPath(fits.c_str()), 0u);
    EXPECT_EQ(controller->GetDatabasePath(), fits);

    const std::string tooLong = fits + "x";
    EXPECT_EQ(controller->InitFromPath(tooLong.c_str()), PROFILE_E_INVALID_PARAMETER);
    // The refused call leaves the path of the earlier successful set-up in place.
    EXPECT_EQ(controller->GetDatabasePath(), fits);
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kInvalidParameter});
}

// One arrangement of the settings and what GetITAdminDatabasePath must make of it: result 1 comes
// with a full file path, result 0 with the folder alone.
struct ITAdminCase {
    const char* name;
    std::function<bool()> arrange;  // settings of the prefix
    int result;
    const char* path;  // what the string holds afterwards
    const char* folder;  // made by the call, or null
};

// The folder is spelled "It Admin" below the path from item 0 but "IT Admin" in the fallback under
// Program Files. The file system treats them as the same name, yet the test compares strings
// exactly, so the spelling must stay. The first case changes nothing and relies on item 0 as
// installed in the prefix.
const ITAdminCase kITAdminCases[] = {
    {"UnderTheFolderOfSettingsItem0", [] { return true; }, 1,
     "C:\\Program Files\\Velto\\Wireless\\It Admin\\ITQOSProfiles.enc",
     "C:\\Program Files\\Velto\\Wireless\\It Admin"},
    {"UnderProgramFilesWithoutItem0",
     [] { return storetest::DeleteMachineValue(storetest::kSettingsKey, "0"); }, 1,
     "C:\\Program Files\\Velto\\Wireless\\IT Admin\\ITQOSProfiles.enc",
     "C:\\Program Files\\Velto\\Wireless\\IT Admin"},
    {"UnderProgramFilesWhenItem0IsEmpty",
     [] { return storetest::SetMachineText(storetest::kSettingsKey, "0", ""); }, 1,
     "C:\\Program Files\\Velto\\Wireless\\IT Admin\\ITQOSProfiles.enc",
     "C:\\Program Files\\Velto\\Wireless\\IT Admin"},
    {"ParentMissingGivesTheFolderAndZero",
     [] { return storetest::SetMachineText(storetest::kSettingsKey, "0", "C:\\No Such\\Base"); }, 0,
     "C:\\No Such\\Base\\It Admin", nullptr},
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
// messages; otherwise it would print the raw bytes of the structure.
void PrintTo(const ITAdminCase& c, std::ostream* os) { *os << c.name; }

class ITAdminPath : public ControllerTest, public testing::WithParamInterface<ITAdminCase> {};

TEST_P(ITAdminPath, FollowsTheSettings) {
    const ITAdminCase& c = GetParam();
    ASSERT_TRUE(c.arrange());
    // Text left in the string shows that the call replaces the content rather than appending to
    // it, also when it returns 0.
    std::string path = "left over";
    EXPECT_EQ(CProfileDbController::GetITAdminDatabasePath(path), c.result);
    EXPECT_EQ(path, c.path);
    if (c.folder) {
        EXPECT_TRUE(storetest::IsFolder(c.folder));
    }
    // Only the last folder level is made by the call. With "C:\No Such\Base" missing, its parents
    // are not built either, in contrast to CreateDirectoryTree.
    EXPECT_FALSE(storetest::Exists("C:\\No Such"));
    // Asking again finds the folder made.
    std::string again;
    EXPECT_EQ(CProfileDbController::GetITAdminDatabasePath(again), c.result);
    EXPECT_EQ(again, path);
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which the case
// names must keep to.
INSTANTIATE_TEST_SUITE_P(Controller, ITAdminPath, testing::ValuesIn(kITAdminCases),
                         [](const testing::TestParamInfo<ITAdminCase>& info) {
                             return std::string(info.param.name);
                         });

// Takes the computed path through InitFromPath, Open, AddProfile and Close, then checks that the
// file lies there and that the all-users database was not created alongside.
TEST_F(ControllerTest, ITAdminDatabaseOpensWhereThePathSays) {
    std::string path;
    ASSERT_EQ(CProfileDbController::GetITAdminDatabasePath(path), 1);
    auto controller = NewController();
    ASSERT_EQ(controller->InitFromPath(path.c_str()), 0u);
    ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    const WLAN_VOIP_QOS_PROFILE profile = Profile(1);
    EXPECT_EQ(controller->AddProfile("1", &profile), 0u);
    ASSERT_EQ(controller->Close(), 0);
    EXPECT_TRUE(storetest::Exists(path));
    EXPECT_FALSE(storetest::Exists(kAllUsersDatabase));
}

TEST_F(ControllerTest, DirectoryTreeIsBuiltLevelByLevel) {
    // The doubled backslash and the closing one produce empty levels, which are passed over. The
    // next call shows that a tree already in place counts as success, while a null or empty path
    // gives 0.
    EXPECT_EQ(CProfileDbController::CreateDirectoryTree("C:\\tree\\\\one\\two\\"), 1);
    EXPECT_TRUE(storetest::IsFolder("C:\\tree\\one\\two"));
    EXPECT_EQ(CProfileDbController::CreateDirectoryTree("C:\\tree\\one\\two"), 1);
    EXPECT_EQ(CProfileDbController::CreateDirectoryTree(nullptr), 0);
    EXPECT_EQ(CProfileDbController::CreateDirectoryTree(""), 0);
    // A level that cannot be made stops the walk: here a file stands in the way.
    HANDLE file = CreateFileA("C:\\tree\\file", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(CProfileDbController::CreateDirectoryTree("C:\\tree\\file\\deeper\\deepest"), 0);
    EXPECT_FALSE(storetest::Exists("C:\\tree\\file\\deeper"));
}

TEST_F(ControllerTest, FileExistsTellsFilesFromFolders) {
    auto controller = NewController();
    ASSERT_TRUE(CreateDirectoryA("C:\\probe", nullptr));
    HANDLE file = CreateFileA("C:\\probe\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    // With 0 as second argument only files count; with 1 folders count as well. Wildcards work, so
    // "*.txt" finds a.txt. A missing file simply gives 0, and only the null path leaves a trace.
    EXPECT_EQ(controller->FileExists("C:\\probe", 0), 0);
    EXPECT_EQ(controller->FileExists("C:\\probe", 1), 1);
    EXPECT_EQ(controller->FileExists("C:\\probe\\a.txt", 0), 1);
    EXPECT_EQ(controller->FileExists("C:\\probe\\*.txt", 0), 1);
    EXPECT_EQ(controller->FileExists("C:\\probe\\b.txt", 1), 0);
    EXPECT_EQ(controller->FileExists(nullptr, 1), 0);
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kInvalidParameter});
}

// ---------------------------------------------------------------------------------------------
// The installation's open code and passphrase.

struct MissingSecretCase {
    const char* name;
    const char* value;
    const char* replaced;  // null deletes the value
};

// Each value is tried once absent and once malformed. The last text looks like a GUID but ends in
// a group of 11 digits where 12 are needed, so a loose check of the format would let it through.
const MissingSecretCase kMissingSecretCases[] = {
    {"OpenCodeMissing", "DbOpenCode", nullptr},
    {"OpenCodeNotGuid", "DbOpenCode", "not a guid"},
    {"PassphraseMissing", "DbPassphrase", nullptr},
    {"PassphraseNotGuid", "DbPassphrase", "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5"},
};

void PrintTo(const MissingSecretCase& c, std::ostream* os) { *os << c.name; }

class MissingSecret : public ControllerTest, public testing::WithParamInterface<MissingSecretCase> {};

TEST_P(MissingSecret, SetUpIsRefusedAndNoDatabaseFileAppears) {
    const MissingSecretCase& c = GetParam();
    ASSERT_TRUE(c.replaced ? storetest::SetMachineText(storetest::kModuleConfigKey, c.value, c.replaced)
                           : storetest::DeleteMachineValue(storetest::kModuleConfigKey, c.value));
    // The registry change above takes effect for the controller only after the module
    // configuration is read again.
    ReloadModuleConfigForTest();
    std::string itAdminPath;
    // Finding the path works without the open code and passphrase. It gives InitFromPath a usable
    // path, so its refusal below comes from the damaged value alone.
    ASSERT_EQ(CProfileDbController::GetITAdminDatabasePath(itAdminPath), 1);
    auto controller = NewController();
    m_log.Mark();

    unsigned long exists = 1;
    EXPECT_EQ(controller->InitDefault(&exists), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(controller->InitFromPath(itAdminPath.c_str()), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(Traces(m_log), (std::vector<Trace>{kInvalidParameter, kInvalidParameter}));
    EXPECT_FALSE(controller->IsInitialized());
    // Whoever opens anyway gets no database.
    EXPECT_NE(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_FALSE(storetest::Exists(kAllUsersDatabase));
    EXPECT_FALSE(storetest::Exists(itAdminPath));
}

INSTANTIATE_TEST_SUITE_P(Controller, MissingSecret, testing::ValuesIn(kMissingSecretCases),
                         [](const testing::TestParamInfo<MissingSecretCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Profiles in the real engine.

TEST_F(OpenControllerTest, ProfilesAreAddedReadModifiedDeletedCountedAndListed) {
    const WLAN_VOIP_QOS_PROFILE first = Profile(1, G722_64kbps, 20, AUDIO_CONFERENCE, 1);
    WLAN_VOIP_QOS_PROFILE second = Profile(2, G729_8kbps, 30, VIDEO, 0);
    second.Reserved[0] = 0xAB;  // carried along whole
    ASSERT_EQ(m_controller->AddProfile("1", &first), 0u);
    ASSERT_EQ(m_controller->AddProfile("2", &second), 0u);
    EXPECT_EQ(m_controller->GetProfileCount(), 2);
    EXPECT_EQ(m_controller->RefreshProfileCount(), 2);

    WLAN_VOIP_QOS_PROFILE read{};
    ASSERT_EQ(m_controller->GetProfile("2", &read), 0u);
    EXPECT_TRUE(SameProfile(read, second));

    const WLAN_VOIP_QOS_PROFILE changed = Profile(2, SPEEX_VARIABLE, 40, STREAMING_AUDIO, 1);
    ASSERT_EQ(m_controller->ModifyProfile("2", &changed), 0u);
    ASSERT_EQ(m_controller->GetProfile("2", &read), 0u);
    EXPECT_TRUE(SameProfile(read, changed));

    WLAN_VOIP_QOS_PROFILE records[2] = {};
    // GetAllProfiles fills records through an array of pointers, so the caller supplies the
    // storage for each one.
    WLAN_VOIP_QOS_PROFILE* list[2] = {&records[0], &records[1]};
    unsigned long delivered = 0;
    // Reaching the end of the table is reported as "no more records" even though both profiles
    // were delivered; the count, not the return code, tells how many entries are valid. This end
    // is also traced.
    EXPECT_EQ(m_controller->GetAllProfiles(list, 2, &delivered), PROFILE_E_NO_MORE_RECORDS);
    ASSERT_EQ(delivered, 2u);
    // The order of listing is not taken for granted, so the records are matched by their ID before
    // comparing.
    const bool firstComesFirst = records[0].ProfileID == 1;
    EXPECT_TRUE(SameProfile(records[firstComesFirst ? 0 : 1], first));
    EXPECT_TRUE(SameProfile(records[firstComesFirst ? 1 : 0], changed));

    ASSERT_EQ(m_controller->DeleteProfile("1"), 0u);
    EXPECT_EQ(m_controller->GetProfileCount(), 1);
    EXPECT_EQ(m_controller->GetProfile("1", &read), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(m_controller->ProfileExists("1"), PROFILE_E_NOT_FOUND);
    // ProfileExists answers with error codes rather than a truth value: "already exists" means
    // found. That answer leaves no trace, and of the two "not found" results above just one is
    // traced.
    EXPECT_EQ(m_controller->ProfileExists("2"), PROFILE_E_ALREADY_EXISTS);

    EXPECT_EQ(Traces(m_log), (std::vector<Trace>{{PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords},
                                                 kNotFound}));
}

TEST_F(OpenControllerTest, ProfilesOutliveTheControllerThatStoredThem) {
    Store(5, G726_32kbps);
    ASSERT_EQ(m_controller->Close(), 0);
    // Emptying the pointer keeps TearDown from closing again, and destroying the controller means
    // the reader can get the profile only from the file.
    m_controller.reset();

    auto reader = NewController();
    unsigned long exists = 1;
    ASSERT_EQ(reader->InitDefault(&exists), 0u);
    EXPECT_EQ(exists, 1u);
    ASSERT_EQ(reader->Open(DB_OPEN_TIMEOUT_MS), 0);
    WLAN_VOIP_QOS_PROFILE read{};
    EXPECT_EQ(reader->GetProfile("5", &read), 0u);
    EXPECT_EQ(read.Codec, static_cast<unsigned>(G726_32kbps));
    EXPECT_EQ(reader->Close(), 0);
}

TEST_F(OpenControllerTest, FreeProfileIdIsTheFirstGap) {
    unsigned long id = 0;
    // "Not found" is the successful outcome here: the ID returned has no profile yet. Counting
    // starts at 1, so an empty database gives 1, the IDs 1, 2 and 4 give 3, and deleting 2 makes 2
    // the first gap. No trace is left.
    EXPECT_EQ(m_controller->FindFreeProfileId(&id), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(id, 1u);

    Store(1);
    Store(2);
    Store(4);
    EXPECT_EQ(m_controller->FindFreeProfileId(&id), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(id, 3u);

    ASSERT_EQ(m_controller->DeleteProfile("2"), 0u);
    EXPECT_EQ(m_controller->FindFreeProfileId(&id), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(id, 2u);
    EXPECT_TRUE(Traces(m_log).empty());
}

TEST_F(OpenControllerTest, FailuresAreTracedThroughTheRegisteredLogger) {
    Store(1);
    const WLAN_VOIP_QOS_PROFILE profile = Profile(1);
    // Set after Store, so exactly the four failing calls below are counted, in the order they are
    // made.
    m_log.Mark();

    EXPECT_EQ(m_controller->AddProfile("1", &profile), PROFILE_E_ALREADY_EXISTS);
    EXPECT_EQ(m_controller->ModifyProfile("9", &profile), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(m_controller->DeleteProfile("9"), PROFILE_E_NOT_FOUND);
    EXPECT_EQ(m_controller->DeleteProfile(nullptr), PROFILE_E_INVALID_PARAMETER);

    const auto events = m_log.Events();
    ASSERT_EQ(events.size(), 4u);
    for (const auto& event : events) {
        EXPECT_EQ(event.source, "Corvanel");
        EXPECT_EQ(event.level, 65u);
    }
    EXPECT_EQ(Traces(m_log),
              (std::vector<Trace>{{PROFILE_E_ALREADY_EXISTS, msg::kAlreadyExists}, kNotFound,
                                  kNotFound, kInvalidParameter}));
}

TEST_F(OpenControllerTest, ProfileAsXml) {
    WLAN_VOIP_QOS_PROFILE profile = Profile(7, G729_8kbps, 30, VIDEO, 255);
    // Reserved bytes do not appear in the XML. Codec and usage model are written as numbers, and
    // UseVpn keeps its 255 instead of being reduced to 0 or 1.
    profile.Reserved[0] = 9;
    char xml[512];
    EXPECT_EQ(m_controller->ProfileToXml(&profile, xml, sizeof(xml)), 0);
    EXPECT_STREQ(xml,
                 "<Profile><ProfileID>7</ProfileID><ProfileVersion></ProfileVersion><Codec>17</Codec>"
                 "<UseVpn>255</UseVpn><UsageModel>3</UsageModel><FrameRate>30</FrameRate></Profile>");

    // Cut to fit, always terminated, never past the buffer.
    char small[16];
    std::memset(small, 'x', sizeof(small));
    // A size of 12 leaves room for 11 characters and the terminator, so the text stops after
    // "<Profile><P". Cutting still returns 0, and small[12], the first byte beyond the stated
    // size, keeps its fill character.
    EXPECT_EQ(m_controller->ProfileToXml(&profile, small, 12), 0);
    EXPECT_STREQ(small, "<Profile><P");
    EXPECT_EQ(small[12], 'x');
}

}  // namespace
