// Import and export through the exported functions of the installed module: the database each
// entry point reaches, the checks before the lock, the results the caller is given, and imports
// killed half-way as the next caller of the module finds them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "api/ResultCodes.h"
#include "store/DefaultProfiles.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ImportRounds.h"
#include "tests/store/LongFolders.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/FileApiCodePage.h"
#include "tests/support/Installation.h"
#include "tests/support/TraceLog.h"
#include "win32/UniqueHandle.h"

namespace {

using storetest::DatabaseFiles;
using storetest::MakeContainer;
using storetest::MakeProfiles;
using storetest::Profile;
using storetest::Profiles;
using storetest::SameProfiles;
using storetest::Trace;
using storetest::Traces;
using testsupport::ChildProcess;
using testsupport::CorvanelApi;
using testsupport::CorvanelModule;

constexpr unsigned long kFail = static_cast<unsigned long>(E_FAIL);
const std::string kFolder = "C:\\exchange\\";
const std::string kSource = kFolder + "source.enc";

std::string ITAdminDatabasePath() {
    return testsupport::InstallFolder() + "\\It Admin\\ITQOSProfiles.enc";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The attributes of what is at path (ASCII), seen through the long form, which reaches beyond
// MAX_PATH where the ANSI functions do not.
DWORD LongFormAttributes(const std::string& path) {
    std::wstring wide(path.begin(), path.end());
    if (wide.compare(0, 4, L"\\\\?\\") != 0) wide = L"\\\\?\\" + wide;
    return GetFileAttributesW(wide.c_str());
}

class ImportExportEntry : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.Loaded());
        CreateDirectoryA(kFolder.c_str(), nullptr);
    }

    const CorvanelApi& Public() const { return module.Public(); }
    const CorvanelApi& Direct() const { return module.Internal(); }
    static Profiles List(const CorvanelApi& api) {
        unsigned long result = 1;
        Profiles profiles = CorvanelModule::Profiles(api, &result);
        EXPECT_EQ(result, 0u);
        return profiles;
    }

    CorvanelModule module;
};

TEST_F(ImportExportEntry, PublicAndDirectImportReachTheirOwnDatabase) {
    const Profiles user = MakeProfiles(1, 5, 51);
    const Profiles admin = MakeProfiles(100, 3, 52);
    ASSERT_TRUE(MakeContainer(kSource, user, kFolder + "user.qos"));
    ASSERT_TRUE(MakeContainer(kSource, admin, kFolder + "admin.qos"));

    EXPECT_EQ(Public().Import((kFolder + "user.qos").c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Public()), user));
    EXPECT_TRUE(List(Direct()).empty());

    EXPECT_EQ(Direct().Import((kFolder + "admin.qos").c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Direct()), admin));
    EXPECT_TRUE(SameProfiles(List(Public()), user));
    EXPECT_FALSE(DatabaseFiles::Of(ITAdminDatabasePath()).hasSetAside);
    EXPECT_FALSE(DatabaseFiles::Of(storetest::kAllUsersDatabase).hasSetAside);

    // The same file through the other entry point goes into the other database.
    EXPECT_EQ(Direct().Import((kFolder + "user.qos").c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Direct()), user));
}

TEST_F(ImportExportEntry, ExportedProfilesComeBackWithTheirIds) {
    const std::string file = kFolder + "profiles.qos";
    const Profiles defaults = storetest::DefaultProfileList();
    ASSERT_TRUE(SameProfiles(List(Public()), defaults));
    EXPECT_EQ(Public().Export(file.c_str()), 0u);
    EXPECT_EQ(Public().Delete(5), 0u);
    WLAN_VOIP_QOS_PROFILE added = Profile(0, G729_8kbps);
    EXPECT_EQ(Public().Create(&added), 0u);
    EXPECT_EQ(Public().Import(file.c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Public()), defaults));

    // The IT administrator database, exported and imported by direct calls.
    WLAN_VOIP_QOS_PROFILE mine = Profile(0, G722_64kbps, 10, VIDEO, 1);
    ASSERT_EQ(Direct().Create(&mine), 0u);
    const Profiles admin = List(Direct());
    EXPECT_EQ(Direct().Export(file.c_str()), 0u);
    EXPECT_EQ(Direct().Delete(mine.ProfileID), 0u);
    EXPECT_EQ(Direct().Import(file.c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Direct()), admin));
}

// As a caller would: exports to the longest targets in long folders, and their import back.
class LongFolderEntry : public ImportExportEntry,
                        public testing::WithParamInterface<storetest::LongFolderCase> {};

TEST_P(LongFolderEntry, ExportedProfilesComeBack) {
    const storetest::LongFolderCase& c = GetParam();
    std::string folder;
    ASSERT_TRUE(storetest::MakeLongFolder(c.folderLength, folder));
    const std::string target = storetest::TargetOfLength(folder, c.targetLength);
    const Profiles defaults = storetest::DefaultProfileList();
    ASSERT_TRUE(SameProfiles(List(Public()), defaults));

    EXPECT_EQ(Public().Export(target.c_str()), 0u);
    EXPECT_EQ(Public().Delete(5), 0u);
    EXPECT_EQ(Public().Import(target.c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Public()), defaults));
}

INSTANTIATE_TEST_SUITE_P(LongFolders, LongFolderEntry,
                         testing::ValuesIn(storetest::kLongFolderCases),
                         [](const testing::TestParamInfo<storetest::LongFolderCase>& info) {
                             return std::string(info.param.name);
                         });

// The spellings of a target that the file functions take. Each export lands where CreateFileA
// with the same text finds it, leaves nothing staged, and imports back.
struct TargetSpelling {
    const char* name;
    std::string target;
    std::string folder;  // where the staged file is made, in plain form
    bool share = false;  // on a share that the test makes first
    bool oem = false;    // the file functions set to the OEM code page for export and import
};

void PrintTo(const TargetSpelling& c, std::ostream* os) { *os << c.name; }

const std::string kSpelled = kFolder + "spelled\\";
// The share as Wine reaches it: the folder dosdevices\unc\<server>\<share> of the prefix.
const std::string kShare = "\\\\peer\\exchange\\";

const TargetSpelling kTargetSpellings[] = {
    {"Drive", kSpelled + "drive.qos", kSpelled},
    // The current folder is kSpelled.
    {"Relative", "..\\spelled\\relative.qos", kSpelled},
    {"DriveRelative", "C:drive-relative.qos", kSpelled},
    {"Slashes", "C:/exchange/spelled/slashes.qos", kSpelled},
    // The longest target that CreateFileA takes.
    {"MaxPath", kSpelled + std::string(MAX_PATH - kSpelled.size() - 4, 'm') + ".qos", kSpelled},
    {"Share", kShare + "share.qos", kShare, true},
    {"LongForm", "\\\\?\\" + kSpelled + "long.qos", kSpelled},
    // Slashes in the long form's prefix, which CreateFileA resolves like any other path.
    {"LongFormWithSlashes", "//?/C:/exchange/spelled/slashed-long.qos", kSpelled},
    {"LongFormWithSlashesBehindIt", "\\\\?/C:/exchange/spelled/slashed-behind.qos", kSpelled},
    {"DeviceForm", "\\\\.\\" + kSpelled + "device.qos", kSpelled},
    {"NtForm", "\\??\\" + kSpelled + "nt.qos", kSpelled},
    // 0x80 is the euro sign in code page 1252 and C with cedilla in code page 437.
    {"OemCodePage", kSpelled + "\x80" "oem.qos", kSpelled, false, true},
};

// Makes kShare under Wine: empty when it is there, else why the share case cannot run.
std::string MakeShare() {
    using DosName = WCHAR*(CDECL*)(const char*);
    const auto dosName = reinterpret_cast<DosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    char prefix[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
    if (!dosName || length == 0 || length >= sizeof(prefix)) {
        return "no Wine prefix to put a share in";
    }
    struct HeapFreer {
        void operator()(WCHAR* text) const { HeapFree(GetProcessHeap(), 0, text); }
    };
    const std::unique_ptr<WCHAR, HeapFreer> dos(
        dosName((std::string(prefix) + "/dosdevices").c_str()));
    if (!dos) return "the prefix has no DOS name";
    std::wstring folder = dos.get();
    for (const wchar_t* part : {L"\\unc", L"\\peer", L"\\exchange"}) {
        folder += part;
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    return storetest::IsFolder(kShare) ? "" : "Wine reaches no share here";
}

class TargetSpellingEntry : public ImportExportEntry,
                            public testing::WithParamInterface<TargetSpelling> {
protected:
    void SetUp() override {
        ImportExportEntry::SetUp();
        if (HasFatalFailure()) return;
        CreateDirectoryA(kSpelled.c_str(), nullptr);
        ASSERT_TRUE(storetest::IsFolder(kSpelled));
        ASSERT_TRUE(SetCurrentDirectoryA(kSpelled.c_str()));
        if (GetParam().share) {
            const std::string skip = MakeShare();
            if (!skip.empty()) GTEST_SKIP() << skip;
        }
        if (GetParam().oem) {
            if (GetACP() == GetOEMCP()) GTEST_SKIP() << "ANSI and OEM code page " << GetACP();
            m_oem.emplace();
        }
    }

    std::optional<testsupport::OemFileApis> m_oem;
};

TEST_P(TargetSpellingEntry, ExportLandsWhereTheSameTextOpensAndImportsBack) {
    const TargetSpelling& c = GetParam();
    const Profiles defaults = storetest::DefaultProfileList();
    ASSERT_TRUE(SameProfiles(List(Public()), defaults));

    ASSERT_EQ(Public().Export(c.target.c_str()), 0u);
    WIN32_FIND_DATAA found;
    win32::UniqueFindHandle staged(FindFirstFileA((c.folder + "export.*").c_str(), &found));
    EXPECT_FALSE(staged) << "left behind: " << found.cFileName;
    // ReadBytes opens the text with CreateFileA.
    const storetest::Bytes container = storetest::ReadBytes(c.target);
    const storetest::Bytes preamble = {0x78, 0, 0, 0, 0x10, 0x01, 0, 0};
    ASSERT_GE(container.size(), preamble.size()) << "no container where CreateFileA looks";
    EXPECT_EQ(storetest::Bytes(container.begin(), container.begin() + 8), preamble);

    EXPECT_EQ(Public().Delete(5), 0u);
    WLAN_VOIP_QOS_PROFILE added = Profile(0, G729_8kbps);
    EXPECT_EQ(Public().Create(&added), 0u);
    EXPECT_EQ(Public().Import(c.target.c_str()), 0u);
    EXPECT_TRUE(SameProfiles(List(Public()), defaults));
}

INSTANTIATE_TEST_SUITE_P(Spellings, TargetSpellingEntry, testing::ValuesIn(kTargetSpellings),
                         [](const testing::TestParamInfo<TargetSpelling>& info) {
                             return std::string(info.param.name);
                         });

// Whatever the import or the export failed with, the caller is told E_FAIL; the entry point
// traces nothing of its own.
TEST_F(ImportExportEntry, FailedImportsAndExportsGiveEFail) {
    const Profiles defaults = storetest::DefaultProfileList();
    ASSERT_TRUE(SameProfiles(List(Public()), defaults));
    const std::string bad = kFolder + "version121.qos";
    ASSERT_TRUE(MakeContainer(kSource, MakeProfiles(1, 2, 53), bad));
    storetest::Bytes bytes = storetest::ReadBytes(bad);
    bytes[0] = 121;
    ASSERT_TRUE(storetest::WriteBytes(bad, bytes));
    const std::string cut = kFolder + "cut.qos";
    ASSERT_TRUE(storetest::WriteBytes(cut, storetest::Bytes(bytes.begin(), bytes.begin() + 5)));
    const std::string folder = kFolder + "a folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));

    struct Case {
        const char* what;
        bool import;
        std::string path;
        std::vector<Trace> traces;
    };
    const Case cases[] = {
        {"a version the import refuses", true, bad,
         {{PROFILE_E_BAD_FILE_VERSION, msg::kImportFailed}}},
        {"a container too short for its preamble", true, cut,
         {{PROFILE_E_READ_FAILED, msg::kImportFailed}}},
        {"an import from a folder", true, folder, {}},
        {"an export onto a folder", false, folder, {}},
        // The path test takes it; CreateFileA does not.
        {"an export to a target longer than MAX_PATH", false,
         kFolder + std::string(250, 'n') + ".qos", {}},
        // Nor in the long form, though the wide functions would take it.
        {"an export to a long-form target longer than MAX_PATH", false,
         "\\\\?\\" + kFolder + std::string(241, 'n') + ".qos", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TraceLog log;
        const char* path = c.path.c_str();
        const DWORD before = LongFormAttributes(c.path);
        EXPECT_EQ(c.import ? Public().Import(path) : Public().Export(path), kFail);
        EXPECT_EQ(Traces(log), c.traces);
        EXPECT_TRUE(SameProfiles(List(Public()), defaults));
        EXPECT_TRUE(storetest::IsFolder(folder));
        // What was at the path stays: no container is left where the ANSI functions cannot
        // reach it.
        EXPECT_EQ(LongFormAttributes(c.path), before);
    }
}

// An IT Admin import prepares the IT administrator folder again. When the settings item that
// names its parent has moved to a folder that does not exist, the direct import gives E_FAIL,
// traces nothing and leaves the database's files as they were.
TEST_F(ImportExportEntry, DirectImportWhoseITAdminFolderCannotBePreparedPutsTheFilesBack) {
    const std::string container = kFolder + "profiles.qos";
    ASSERT_TRUE(MakeContainer(kSource, MakeProfiles(1, 3, 56), container));
    for (int n = 0; n < 3; ++n) {
        WLAN_VOIP_QOS_PROFILE mine = Profile(0, G729_8kbps);
        ASSERT_EQ(Direct().Create(&mine), 0u);
    }
    const Profiles before = List(Direct());
    const DatabaseFiles files = DatabaseFiles::Of(ITAdminDatabasePath());
    ASSERT_TRUE(files.hasBackup);
    ASSERT_TRUE(storetest::SetMachineText(storetest::kSettingsKey, "0", "C:\\no such folder"));

    testsupport::TraceLog log;
    EXPECT_EQ(Direct().Import(container.c_str()), kFail);
    EXPECT_TRUE(Traces(log).empty());
    EXPECT_TRUE(DatabaseFiles::Of(ITAdminDatabasePath()) == files);
    EXPECT_TRUE(SameProfiles(List(Direct()), before));
}

// The path checks come before the lock: while another holder keeps the database locked, a refused
// path is answered at once.
TEST_F(ImportExportEntry, PathsAreCheckedBeforeTheLock) {
    ASSERT_EQ(List(Public()).size(), DEFAULT_PROFILE_COUNT);  // the state stands
    std::unique_ptr<CITProfileDbController> holder(storetest::NewNamedController(nullptr));
    unsigned long exists = 1;
    ASSERT_EQ(holder->InitDefault(&exists), 0u);
    ASSERT_EQ(holder->Open(DB_OPEN_TIMEOUT_MS), 0);

    const Trace invalidParameter{PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter};
    const Trace invalidData{PROFILE_E_INVALID_DATA, msg::kInvalidData};
    // An existing folder of 256 characters behind the drive, one more than the path test takes.
    std::string overLongFolder;
    ASSERT_TRUE(storetest::MakeLongFolder(258, overLongFolder));
    const std::string overLong = storetest::TargetOfLength(overLongFolder, 259);
    struct Case {
        const char* what;
        bool import;
        const char* path;
        unsigned long result;
        Trace trace;
    };
    const Case cases[] = {
        {"import without a path", true, nullptr, PROFILE_E_INVALID_PARAMETER, invalidParameter},
        {"export without a path", false, nullptr, PROFILE_E_INVALID_PARAMETER, invalidParameter},
        {"import of an empty path", true, "", PROFILE_E_INVALID_DATA, invalidData},
        {"export to an empty path", false, "", PROFILE_E_INVALID_DATA, invalidData},
        {"import of a file that is not there", true, "C:\\exchange\\none.qos",
         PROFILE_E_INVALID_DATA, invalidData},
        {"export to a bare file name", false, "none.qos", PROFILE_E_INVALID_DATA, invalidData},
        {"export into a folder that is not there", false, "C:\\exchange\\none\\x.qos",
         PROFILE_E_INVALID_DATA, invalidData},
        {"export to a path without a name", false, "C:\\exchange\\", PROFILE_E_INVALID_DATA,
         invalidData},
        {"export into a folder too long", false, overLong.c_str(), PROFILE_E_INVALID_DATA,
         invalidData},
    };
    const ULONGLONG start = GetTickCount64();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TraceLog log;
        EXPECT_EQ(c.import ? Public().Import(c.path) : Public().Export(c.path), c.result);
        EXPECT_EQ(Traces(log), std::vector<Trace>{c.trace});
    }
    EXPECT_LT(GetTickCount64() - start, 2000u) << "a check waited for the lock";

    // A path that passes meets the lock.
    const std::string file = kFolder + "held.qos";
    EXPECT_EQ(Public().Export(file.c_str()), kFail);
    EXPECT_FALSE(storetest::Exists(file));
    EXPECT_EQ(holder->Close(), 0);
}

// The feature test runs for an export and not for an import. It reads the feature sets through
// the registry library, so without that library an export cannot run at all, and an import still
// does.
TEST_F(ImportExportEntry, ImportRunsWithoutTheFeatureTest) {
    const std::string container = kFolder + "profiles.qos";
    ASSERT_TRUE(MakeContainer(kSource, MakeProfiles(1, 3, 54), container));
    const std::string registry = testsupport::CommonFolder() + "\\Hivora.dll";
    ASSERT_TRUE(MoveFileA(registry.c_str(), (registry + ".gone").c_str()));
    struct Case {
        const char* api;
        const char* call;
        bool returns;
    };
    for (const Case& c : {Case{"public", "import", true}, Case{"direct", "import", true},
                          Case{"public", "export", false}, Case{"direct", "export", false}}) {
        SCOPED_TRACE(std::string(c.api) + " " + c.call);
        ChildProcess caller;
        ASSERT_TRUE(caller.Start("import_worker.exe", std::string("call ") + c.api + " " + c.call +
                                                          " " + Quoted(c.call[0] == 'i'
                                                                           ? container
                                                                           : kFolder + "out.qos")));
        ASSERT_TRUE(caller.Wait(60000));
        if (c.returns) {
            EXPECT_EQ(caller.ExitCode(), 0u);
        } else {
            // The registry library cannot be bound: the call raises and ends the process.
            EXPECT_EQ(caller.ExitCode(), 0xC06D007Eu);
        }
    }
    ASSERT_TRUE(MoveFileA((registry + ".gone").c_str(), registry.c_str()));
}

// A program imports through the public entry point, round after round, and is killed at random
// moments. Each time the next caller of the module (whose state is built anew, as in a new
// process) finds the profiles from before or after the import in flight, never the defaults:
// also when the containers hold none, as the export of a database whose profiles were all
// deleted, which a cut import leaves set aside and so without a file in place.
struct KilledImports {
    const char* name;
    Profiles a, b;  // the profiles of the two containers that take effect
};

void PrintTo(const KilledImports& c, std::ostream* os) { *os << c.name; }

const KilledImports kKilledImports[] = {
    {"OfProfiles", MakeProfiles(1, 12, 55), MakeProfiles(5, 20, 56)},
    {"OfADatabaseWhoseProfilesWereAllDeleted", {}, {}},
};

class KilledImportEntry : public ImportExportEntry,
                          public testing::WithParamInterface<KilledImports> {};

TEST_P(KilledImportEntry, LeavesTheProfilesFromBeforeOrAfter) {
    storetest::ImportRounds rounds;
    ASSERT_TRUE(rounds.Make(kFolder, GetParam().a, GetParam().b));
    ASSERT_EQ(Public().Import(rounds.First().c_str()), 0u);
    const char* counterName = "ImportThroughExportsProgress";
    storetest::SharedCounter progress(counterName);
    ASSERT_TRUE(progress.Ready());

    const unsigned seed = static_cast<unsigned>(GetTickCount64());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kKills = 80;
    const Profiles defaults = storetest::DefaultProfileList();
    unsigned long done = 0;
    int setAside = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        progress.Set(done);
        ChildProcess worker;
        const std::string arguments = rounds.WorkerArguments("exports", counterName, done);
        ASSERT_TRUE(worker.Start("import_worker.exe", arguments));
        storetest::KillAtRandomMoment(worker, progress, done, random, false, 120);
        ASSERT_EQ(worker.ExitCode(), 9u) << "the worker ended by itself";
        setAside += DatabaseFiles::Of(storetest::kAllUsersDatabase).hasSetAside;

        // The module state is built again for the public call, as a new process builds it.
        ASSERT_TRUE(List(Direct()).empty());
        const Profiles found = List(Public());
        ASSERT_FALSE(SameProfiles(found, defaults)) << "the database was taken for a new one";
        ASSERT_TRUE(rounds.Settle(found, progress.Get(), done))
            << "neither the profiles before nor after round " << progress.Get();
    }
    std::printf("%d kills, %lu rounds, %d with the database set aside\n", kKills, done, setAside);
    EXPECT_GT(setAside, kKills / 10);
}

INSTANTIATE_TEST_SUITE_P(Rounds, KilledImportEntry, testing::ValuesIn(kKilledImports),
                         [](const testing::TestParamInfo<KilledImports>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
