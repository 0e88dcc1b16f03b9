// Imports killed at random moments, and imports running side by side in other processes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/DatabaseBackup.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ImportRounds.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ChildProcess.h"

using storetest::DatabaseFiles;
using storetest::ImportRounds;
using storetest::KillAtRandomMoment;
using storetest::kAllUsersDatabase;
using storetest::ListAll;
using storetest::MakeContainer;
using storetest::MakeProfiles;
using storetest::Profile;
using storetest::Profiles;
using storetest::SameProfiles;
using storetest::ScriptedEngine;
using storetest::SharedCounter;
using testsupport::ChildProcess;

namespace {

const std::string kFolder = "C:\\exchange\\";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The database as the next set-up and lock of the module find it: false when that set-up would
// take it for a new installation and give it the default profiles.
bool OpenAsTheModuleDoes(Profiles& profiles) {
    std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
    unsigned long exists = 1;
    EXPECT_EQ(controller->InitDefault(&exists), 0u);
    EXPECT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    profiles = ListAll(*controller);
    const bool takenForNew = exists == 0 && profiles.empty();
    EXPECT_EQ(controller->Close(), 0);
    return !takenForNew;
}

// A worker imports A, a container that fails half-way (a duplicate ID in its add phase), B and
// the failing one again, round after round, and is killed at random moments. Each time, the
// database must open and hold the profiles from just before or just after the import in flight.
TEST(ImportCrash, EveryKillLeavesTheProfilesFromBeforeOrAfterTheImportInFlight) {
    CreateDirectoryA(kFolder.c_str(), nullptr);
    ImportRounds rounds;
    ASSERT_TRUE(rounds.Make(kFolder, 31));
    {
        std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
        unsigned long exists = 1;
        ASSERT_EQ(controller->InitDefault(&exists), 0u);
        ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
        ASSERT_EQ(controller->ImportDatabase(rounds.First().c_str(), 0), 0u);
        ASSERT_EQ(controller->Close(), 0);
    }
    const char* counterName = "ImportCrashProgress";
    SharedCounter progress(counterName);
    ASSERT_TRUE(progress.Ready());

    const unsigned seed = static_cast<unsigned>(GetTickCount64());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kKills = 220;
    const Profiles defaults = storetest::DefaultProfileList();
    const ULONGLONG start = GetTickCount64();
    unsigned long done = 0;  // rounds whose effect is in the database for certain
    int setAside = 0, databaseMissing = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        progress.Set(done);
        ChildProcess worker;
        ASSERT_TRUE(
            worker.Start("import_worker.exe", rounds.WorkerArguments("crash", counterName, done)));
        // Now and then any moment, start-up and the first open included.
        const bool anyMoment = kill % 5 == 4;
        KillAtRandomMoment(worker, progress, done, random, anyMoment, anyMoment ? 250 : 120);
        ASSERT_EQ(worker.ExitCode(), 9u) << "the worker ended by itself";

        const DatabaseFiles files = DatabaseFiles::Of(kAllUsersDatabase);
        setAside += files.hasSetAside;
        databaseMissing += !files.hasDatabase;
        const unsigned long published = progress.Get();
        ASSERT_GE(published, done);
        Profiles found;
        ASSERT_TRUE(OpenAsTheModuleDoes(found)) << "the database was taken for a new one";
        ASSERT_FALSE(SameProfiles(found, defaults));
        ASSERT_FALSE(DatabaseFiles::Of(kAllUsersDatabase).hasSetAside);
        ASSERT_TRUE(rounds.Settle(found, published, done))
            << "neither the profiles before nor after round " << published << " ("
            << found.size() << " profiles)";
    }
    EXPECT_GT(done, unsigned(kKills) / 2);  // the workers got well into their rounds
    std::printf("%d kills, %lu rounds, %d with the database set aside, %d of them without a "
                "database file, %llu ms\n",
                kKills, done, setAside, databaseMissing, GetTickCount64() - start);
    // The kills must have met imports half-way, or the test shows nothing.
    EXPECT_GT(setAside, kKills / 10);
}

// A worker imports A and a container that fails half-way, in turn, each time into an IT
// administrator database that has no file, over an engine that writes a database only when it
// changes; it is killed at random moments. The next open must find no profile or all of A's and,
// where the database had a library backup beside it, that backup whenever no profile is found.
struct WithoutFileCase {
    const char* name;
    const char* workerMode;
    bool backupBeside;
};

void PrintTo(const WithoutFileCase& c, std::ostream* os) { *os << c.name; }

class AKillIntoADatabaseWithoutAFile : public testing::TestWithParam<WithoutFileCase> {};

TEST_P(AKillIntoADatabaseWithoutAFile, LeavesNoneOrAllOfTheImport) {
    ASSERT_TRUE(ScriptedEngine::Load());
    ScriptedEngine::KeepInFiles();
    CreateDirectoryA(kFolder.c_str(), nullptr);
    const Profiles imported = MakeProfiles(1, 40, 23);
    const std::string source = kFolder + "fresh.enc";
    const std::string a = kFolder + "fresh-a.qos", bad = kFolder + "fresh-bad.qos";
    ASSERT_TRUE(MakeContainer(source, imported, a));
    ASSERT_TRUE(storetest::MakeContainerThatFailsHalfWay(source, bad));
    std::string database;
    ASSERT_TRUE(CProfileDbController::GetITAdminDatabasePath(database));
    const std::string backup = database + DB_LIBRARY_BACKUP_SUFFIX;
    const storetest::Bytes backupBytes = storetest::LibraryBackupBeforeImports();
    if (GetParam().backupBeside) {
        ASSERT_TRUE(storetest::WriteBytes(backup, backupBytes));
    }
    const char* counterName = "ImportFreshProgress";
    SharedCounter progress(counterName);
    ASSERT_TRUE(progress.Ready());

    const unsigned seed = static_cast<unsigned>(GetTickCount64());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kKills = 60;
    unsigned long done = 0;
    int setAside = 0, withProfiles = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        progress.Set(done);
        ChildProcess worker;
        ASSERT_TRUE(worker.Start("import_worker.exe", std::string(GetParam().workerMode) + " " +
                                                          counterName + " " +
                                                          std::to_string(done) + " " +
                                                          Quoted(a) + " " + Quoted(bad)));
        KillAtRandomMoment(worker, progress, done, random, false, 150);
        ASSERT_EQ(worker.ExitCode(), 9u) << "the worker ended by itself";
        done = progress.Get();
        setAside += DatabaseFiles::Of(database).hasSetAside;

        std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
        ASSERT_EQ(controller->InitFromPath(database.c_str()), 0u);
        ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
        const Profiles found = ListAll(*controller);
        EXPECT_EQ(controller->Close(), 0);
        const DatabaseFiles files = DatabaseFiles::Of(database);
        ASSERT_FALSE(files.hasSetAside);
        ASSERT_TRUE(found.empty() || SameProfiles(found, imported))
            << found.size() << " of the " << imported.size() << " imported profiles";
        if (GetParam().backupBeside && found.empty()) {
            ASSERT_TRUE(files.hasBackup && files.backup == backupBytes)
                << "the library backup from before the import is lost";
        }
        withProfiles += !found.empty();
    }
    std::printf("%d kills, %lu rounds, %d with the database set aside, %d with the profiles\n",
                kKills, done, setAside, withProfiles);
    // The kills must have met imports half-way, or the test shows nothing.
    EXPECT_GT(setAside, kKills / 10);
}

const WithoutFileCase kWithoutFileCases[] = {
    {"NothingBeside", "fresh", false},
    {"ALibraryBackupBeside", "fresh-beside-backup", true},
};

INSTANTIATE_TEST_SUITE_P(ImportCrash, AKillIntoADatabaseWithoutAFile,
                         testing::ValuesIn(kWithoutFileCases),
                         [](const testing::TestParamInfo<WithoutFileCase>& info) {
                             return std::string(info.param.name);
                         });

// Imports into the two databases, and into one database from two processes, side by side: each
// gives what it would give alone.
TEST(ImportSideBySide, EachImportGivesItsOwnResult) {
    CreateDirectoryA(kFolder.c_str(), nullptr);
    struct Worker {
        const char* database;
        const char* container;
        unsigned firstId, count, seed;
    };
    const Worker workers[] = {
        {"user", "user.qos", 1, 15, 41},
        {"itadmin", "itadmin.qos", 50, 9, 42},
        {"user", "user2.qos", 3, 12, 44},
        {"itadmin", "itadmin2.qos", 200, 4, 43},
    };
    for (const Worker& w : workers) {
        ASSERT_TRUE(MakeContainer(kFolder + "source.enc", MakeProfiles(w.firstId, w.count, w.seed),
                                  kFolder + w.container));
    }
    // Into one database each, then two into each database.
    for (size_t processes : {size_t(2), size_t(4)}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        std::vector<std::unique_ptr<ChildProcess>> running;
        for (size_t n = 0; n < processes; ++n) {
            const Worker& w = workers[n];
            running.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(running.back()->Start(
                "import_worker.exe",
                std::string("repeat ") + w.database + " " + Quoted(kFolder + w.container) + " 40 " +
                    std::to_string(w.firstId) + " " + std::to_string(w.count) + " " +
                    std::to_string(w.seed)));
        }
        for (size_t n = 0; n < processes; ++n) {
            ASSERT_TRUE(running[n]->Wait(240000));
            EXPECT_EQ(running[n]->ExitCode(), 0u) << workers[n].container;
        }
    }
}

}  // namespace
