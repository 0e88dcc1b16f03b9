// Imports killed at random moments, and imports running side by side in other processes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/DefaultProfiles.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ChildProcess.h"

using storetest::DatabaseFiles;
using storetest::kAllUsersDatabase;
using storetest::ListAll;
using storetest::MakeContainer;
using storetest::MakeProfiles;
using storetest::Profile;
using storetest::Profiles;
using storetest::SameProfiles;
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

Profiles DefaultProfiles() {
    Profiles profiles;
    for (const WLAN_VOIP_QOS_PROFILE* row = g_DefaultProfiles; row->ProfileID != 0; ++row) {
        profiles.push_back(*row);
    }
    return profiles;
}

// A worker imports A, a container that fails half-way (a duplicate ID in its add phase), B and
// the failing one again, round after round, and is killed at random moments. Each time, the
// database must open and hold the profiles from just before or just after the import in flight.
TEST(ImportCrash, EveryKillLeavesTheProfilesFromBeforeOrAfterTheImportInFlight) {
    CreateDirectoryA(kFolder.c_str(), nullptr);
    const Profiles a = MakeProfiles(1, 12, 31);
    const Profiles b = MakeProfiles(5, 20, 32);
    const std::vector<std::string> containers = {kFolder + "a.qos", kFolder + "bad.qos",
                                                 kFolder + "b.qos", kFolder + "bad.qos"};
    ASSERT_TRUE(MakeContainer(kFolder + "source.enc", a, containers[0]));
    ASSERT_TRUE(MakeContainer(kFolder + "source.enc", b, containers[2]));
    ASSERT_TRUE(MakeContainer(kFolder + "source.enc", {Profile(100), Profile(101), Profile(100)},
                              containers[1], {"100", "101", "102"}));
    // The profiles after `rounds` rounds: a failing import changes nothing.
    auto after = [&](unsigned long rounds) -> const Profiles& {
        if (rounds == 0) return a;
        return (rounds - 1) % 4 < 2 ? a : b;
    };
    {
        std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
        unsigned long exists = 1;
        ASSERT_EQ(controller->InitDefault(&exists), 0u);
        ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
        ASSERT_EQ(controller->ImportDatabase(containers[0].c_str(), 0), 0u);
        ASSERT_EQ(controller->Close(), 0);
    }

    const char* progressName = "ImportCrashProgress";
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(LONG), progressName);
    ASSERT_NE(mapping, nullptr);
    auto* progress =
        static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    ASSERT_NE(progress, nullptr);

    const unsigned seed = static_cast<unsigned>(GetTickCount64());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kRounds = 220;
    const Profiles defaults = DefaultProfiles();
    const ULONGLONG start = GetTickCount64();
    unsigned long done = 0;  // rounds whose effect is in the database for certain
    int setAside = 0, databaseMissing = 0;
    for (int kill = 0; kill < kRounds; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        *progress = LONG(done);
        std::string arguments = std::string("crash ") + progressName + " " + std::to_string(done);
        for (const std::string& container : containers) arguments += " " + Quoted(container);
        ChildProcess worker;
        ASSERT_TRUE(worker.Start("import_worker.exe", arguments));
        if (kill % 5 == 4) {
            Sleep(random() % 250);  // any moment, start-up and the first open included
        } else {
            const ULONGLONG begin = GetTickCount64();
            while (*progress == LONG(done) && GetTickCount64() - begin < 20000 &&
                   WaitForSingleObject(worker.Handle(), 1) == WAIT_TIMEOUT) {
            }
            Sleep(random() % 120);
        }
        worker.Kill();
        ASSERT_EQ(worker.ExitCode(), 9u) << "the worker ended by itself";

        const DatabaseFiles files = DatabaseFiles::Of(kAllUsersDatabase);
        setAside += files.hasSetAside;
        databaseMissing += !files.hasDatabase;
        const unsigned long published = static_cast<unsigned long>(*progress);
        ASSERT_GE(published, done);
        Profiles found;
        ASSERT_TRUE(OpenAsTheModuleDoes(found)) << "the database was taken for a new one";
        ASSERT_FALSE(SameProfiles(found, defaults));
        ASSERT_FALSE(DatabaseFiles::Of(kAllUsersDatabase).hasSetAside);
        if (SameProfiles(found, after(published))) {
            done = published;
        } else {
            ASSERT_TRUE(SameProfiles(found, after(published + 1)))
                << "neither the profiles before nor after round " << published << " ("
                << found.size() << " profiles)";
            done = published + 1;
        }
    }
    UnmapViewOfFile(const_cast<LONG*>(progress));
    CloseHandle(mapping);
    EXPECT_GT(done, unsigned(kRounds));
    std::printf("%d kills, %lu rounds, %d with the database set aside, %d of them without a "
                "database file, %llu ms\n",
                kRounds, done, setAside, databaseMissing, GetTickCount64() - start);
    // The kills must have met imports half-way, or the test shows nothing.
    EXPECT_GT(setAside, kRounds / 10);
}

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
