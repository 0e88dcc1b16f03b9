// A process's first call finds the all-users database set aside by an import that was cut, or
// by one that another process is running: the database is there all the same, and only one
// that had no file gets the default profiles.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>

#include "Corvanel.h"
#include "store/DatabaseBackup.h"
#include "tests/entry/EntryTestSupport.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CorvanelModule.h"

namespace entrytest {
namespace {

using storetest::DatabaseFiles;
using testsupport::ChildProcess;
using testsupport::CorvanelModule;

enum class Before { Defaults, AllDeleted, NoFile };

// Makes the all-users database as its earlier users left it, through a module that is unloaded
// again so that nothing here holds its files. Without a file, the folder stays from a first use.
testing::AssertionResult Prepare(Before before) {
    {
        CorvanelModule module;
        if (!module.Loaded()) return testing::AssertionFailure() << "no module";
        unsigned long result = 1;
        const auto profiles = CorvanelModule::Profiles(module.Public(), &result);
        if (result != 0 || profiles.size() != 28) {
            return testing::AssertionFailure() << profiles.size() << " profiles on first use";
        }
        if (before == Before::AllDeleted) {
            for (const auto& profile : profiles) {
                if (module.Public().Delete(profile.ProfileID) != 0) {
                    return testing::AssertionFailure() << "profile " << profile.ProfileID
                                                       << " stays";
                }
            }
        }
    }
    if (before == Before::NoFile && !RemoveUserDatabaseFiles()) {
        return testing::AssertionFailure() << "files left";
    }
    return testing::AssertionSuccess();
}

// A new process's first call: a count that must give expected.
testing::AssertionResult CountsInANewProcess(unsigned long expected) {
    ChildProcess caller;
    if (!caller.Start("entry_caller.exe", "user:count=" + std::to_string(expected))) {
        return testing::AssertionFailure() << "entry_caller did not start";
    }
    if (!caller.Wait(60000)) return testing::AssertionFailure() << "entry_caller did not end";
    if (caller.ExitCode() != 0) {
        return testing::AssertionFailure() << "entry_caller exited with " << caller.ExitCode();
    }
    return testing::AssertionSuccess();
}

// A file set aside as an import does it: moved, or marked by an empty file when it is not there.
testing::AssertionResult SetAside(const std::string& file) {
    const std::string setAside = file + DB_SET_ASIDE_SUFFIX;
    if (storetest::Exists(file) ? MoveFileA(file.c_str(), setAside.c_str()) != 0
                                : storetest::WriteBytes(setAside, {})) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "cannot set " << file << " aside";
}

struct CutImport {
    const char* name;
    Before before;
    bool backupSetAside;  // cut after the library backup was set aside too, not only the database
    unsigned long count;  // what the next process's first count gives
};

void PrintTo(const CutImport& c, std::ostream* os) { *os << c.name; }

const CutImport kCutImports[] = {
    {"DefaultsSetAside", Before::Defaults, false, 28},
    {"DefaultsAndBackupSetAside", Before::Defaults, true, 28},
    {"AllDeletedSetAside", Before::AllDeleted, false, 0},
    {"AllDeletedAndBackupSetAside", Before::AllDeleted, true, 0},
    {"NoFileMarked", Before::NoFile, false, 28},
    {"NoFileAndNoBackupMarked", Before::NoFile, true, 28},
};

// The set-aside put back: the database as it was, or one made anew where there was none.
void ExpectSettled(const CutImport& c, const DatabaseFiles& before) {
    const DatabaseFiles after = DatabaseFiles::Of(UserDatabasePath());
    EXPECT_FALSE(after.hasSetAside);
    if (c.before == Before::NoFile) {
        EXPECT_TRUE(after.hasDatabase);
    } else {
        EXPECT_TRUE(after == before) << "the database's files changed";
    }
}

class FirstUseAfterACutImport : public testing::TestWithParam<CutImport> {};

TEST_P(FirstUseAfterACutImport, FindsTheDatabaseFromBeforeTheImport) {
    const CutImport& c = GetParam();
    const std::string database = UserDatabasePath();
    ASSERT_TRUE(Prepare(c.before));
    const DatabaseFiles before = DatabaseFiles::Of(database);
    ASSERT_EQ(before.hasDatabase, c.before != Before::NoFile);
    ASSERT_TRUE(SetAside(database));
    if (c.backupSetAside) {
        ASSERT_TRUE(SetAside(database + DB_LIBRARY_BACKUP_SUFFIX));
    }

    EXPECT_TRUE(CountsInANewProcess(c.count));
    ExpectSettled(c, before);
}

// The same over an engine that writes a database only when it changes, so that a missing file
// stays missing at the open. The state is built anew by a public call after a direct one.
TEST_P(FirstUseAfterACutImport, FindsTheDatabaseFromBeforeTheImportOverAnEngineThatWritesChanges) {
    const CutImport& c = GetParam();
    ASSERT_TRUE(storetest::ScriptedEngine::Load());
    storetest::ScriptedEngine::KeepInFiles();
    const std::string database = UserDatabasePath();
    const std::string backup = database + DB_LIBRARY_BACKUP_SUFFIX;
    unsigned long count = 0;
    ASSERT_EQ(Wlan_VoIP_QueryNumQoSProfiles(&count), 0u);
    ASSERT_EQ(count, 28u);
    if (c.before == Before::AllDeleted) {
        for (unsigned long id = 1; id <= 28; ++id) {
            ASSERT_EQ(Wlan_VoIP_DeleteQoSProfile(id), 0u);
        }
    }
    // This engine keeps no backup of its own.
    ASSERT_TRUE(storetest::WriteBytes(backup, storetest::LibraryBackupBeforeImports()));
    if (c.before == Before::NoFile) {
        ASSERT_TRUE(RemoveUserDatabaseFiles());
    }
    ASSERT_EQ(Wlan_VoIP_QueryNumQoSProfiles_Internal(&count), 0u);
    const DatabaseFiles before = DatabaseFiles::Of(database);
    ASSERT_TRUE(SetAside(database));
    if (c.backupSetAside) {
        ASSERT_TRUE(SetAside(backup));
    }

    count = 0;
    EXPECT_EQ(Wlan_VoIP_QueryNumQoSProfiles(&count), 0u);
    EXPECT_EQ(count, c.count);
    ExpectSettled(c, before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FirstUseAfterACutImport, testing::ValuesIn(kCutImports),
                         [](const testing::TestParamInfo<CutImport>& info) {
                             return std::string(info.param.name);
                         });

// Another process imports into the database whose profiles were all deleted and is held right
// after its set-aside; a new process makes its first call then, and the import is let go while
// that call waits for the lock.
struct ImportWhileFirstUse {
    const char* name;
    bool takesEffect;  // the emptied database's own export; else a container that fails half-way
};

void PrintTo(const ImportWhileFirstUse& c, std::ostream* os) { *os << c.name; }

const ImportWhileFirstUse kImportsWhileFirstUse[] = {
    {"ImportTakesEffect", true},
    {"ImportFailsAndIsPutBack", false},
};

class FirstUseWhileAnotherProcessImports
    : public testing::TestWithParam<ImportWhileFirstUse> {};

TEST_P(FirstUseWhileAnotherProcessImports, AddsNoDefaults) {
    const std::string folder = "C:\\exchange\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string container = folder + "import.qos";
    ASSERT_TRUE(Prepare(Before::AllDeleted));
    if (GetParam().takesEffect) {
        CorvanelModule module;
        ASSERT_TRUE(module.Loaded());
        ASSERT_EQ(module.Public().Export(container.c_str()), 0u);
    } else {
        ASSERT_TRUE(storetest::MakeContainerThatFailsHalfWay(folder + "source.enc", container));
    }
    const std::string database = UserDatabasePath();
    const DatabaseFiles before = DatabaseFiles::Of(database);

    NamedEvent held("import-held"), go("import-go"), calling("first-call");
    ChildProcess importer;
    ASSERT_TRUE(importer.Start("import_worker.exe", "held " + held.Name() + " " + go.Name() +
                                                        " \"" + container + "\""));
    const HANDLE heldOrEnded[] = {held.Handle(), importer.Handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, heldOrEnded, FALSE, 60000), WAIT_OBJECT_0)
        << "the import did not reach its hold";
    ASSERT_FALSE(storetest::Exists(database));
    ASSERT_TRUE(DatabaseFiles::Of(database).hasSetAside);

    ChildProcess caller;
    ASSERT_TRUE(caller.Start("entry_caller.exe", "ready:" + calling.Name() + " user:count=0"));
    const HANDLE callingOrEnded[] = {calling.Handle(), caller.Handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, callingOrEnded, FALSE, 60000), WAIT_OBJECT_0);
    // The first call looks at the files at once and then waits for the lock, for up to 3 s.
    Sleep(500);
    ASSERT_TRUE(go.Set());

    ASSERT_TRUE(importer.Wait(60000));
    EXPECT_EQ(importer.ExitCode(), GetParam().takesEffect ? 0u : 5u);
    ASSERT_TRUE(caller.Wait(60000));
    EXPECT_EQ(caller.ExitCode(), 0u) << "the first call did not count 0";
    // The emptied database's export changes nothing; the failed import is put back.
    EXPECT_TRUE(DatabaseFiles::Of(database) == before) << "the database's files changed";
}

INSTANTIATE_TEST_SUITE_P(Imports, FirstUseWhileAnotherProcessImports,
                         testing::ValuesIn(kImportsWhileFirstUse),
                         [](const testing::TestParamInfo<ImportWhileFirstUse>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace entrytest
