// The engine between processes: the database lock, and a writer killed at random moments.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "suite/vaultrec/EngineResults.h"
#include "tests/suite/CrashSequence.h"
#include "tests/support/ChildProcess.h"

using namespace vaultrectest;
using testsupport::ChildProcess;

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A holder process with the database open (signalled through a named event).
class HolderTest : public testing::Test {
protected:
    void SetUp() override {
        path = FreshFolder("vaultrec") + "db.enc";
        ready = CreateEventA(nullptr, TRUE, FALSE, kReadyEvent);
        ASSERT_NE(ready, nullptr);
    }
    void TearDown() override {
        if (ready) CloseHandle(ready);
    }

    void StartHolder(DWORD holdMs) {
        ASSERT_TRUE(holder.Start("vaultrec_holder.exe",
                                 Quoted(path) + " " + kReadyEvent + " " + std::to_string(holdMs)));
        HANDLE waits[] = {ready, holder.Handle()};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 20000), WAIT_OBJECT_0)
            << "the holder did not open the database; exit code " << holder.ExitCode();
    }

    static constexpr const char* kReadyEvent = "VaultrecHolderReady";
    std::string path;
    HANDLE ready = nullptr;
    ChildProcess holder;
};

TEST_F(HolderTest, OpenWaitsOutItsTimeoutAndSucceedsOnceTheHolderIsKilled) {
    StartHolder(0);
    TestEngine engine;
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), vaultrec::kErrLockTimeout);
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 2900u);
    EXPECT_LT(waited, 4500u);

    holder.Kill();  // a holder that dies releases the database; nothing is left to clean up
    start = GetTickCount64();
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    EXPECT_LT(GetTickCount64() - start, 1500u);
    EXPECT_EQ(engine.GetRecordCount(kTable), 0u);
    EXPECT_EQ(engine.Close(), 0);
}

TEST_F(HolderTest, WaitingOpenSucceedsWhenTheHolderClosesWithinTheTimeout) {
    StartHolder(800);
    TestEngine engine;
    const ULONGLONG start = GetTickCount64();
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 10000), 0);
    EXPECT_LT(GetTickCount64() - start, 8000u);
    EXPECT_TRUE(holder.Wait(10000));
    EXPECT_EQ(holder.ExitCode(), 0u);
    EXPECT_EQ(engine.Close(), 0);
}

// A writer applies the crash sequence and is killed at random moments; each time the database
// must open and hold the records from just before or just after the change in flight.
TEST(CrashSafety, EveryKillLeavesTheDatabaseBeforeOrAfterTheChangeInFlight) {
    const std::string path = FreshFolder("vaultrec") + "db.enc";
    const char* progressName = "VaultrecCrashProgress";
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(LONG), progressName);
    ASSERT_NE(mapping, nullptr);
    auto* progress =
        static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    ASSERT_NE(progress, nullptr);

    const unsigned seed = static_cast<unsigned>(GetTickCount64());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kRounds = 120;
    const ULONGLONG testStart = GetTickCount64();

    Listing model;      // the database after `done` steps
    unsigned done = 0;  // steps that are in the file for certain
    int killedMidWay = 0;
    TestEngine verifier;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        *progress = LONG(done);
        const unsigned roundStart = done;
        const bool reopen = round % 3 == 2;
        ChildProcess writer;
        ASSERT_TRUE(writer.Start("vaultrec_crash_writer.exe", Quoted(path) + " " + progressName +
                                                                  " " + std::to_string(done + 1) +
                                                                  (reopen ? " reopen" : " hold")));
        if (round % 5 == 4) {
            Sleep(random() % 120);  // any moment, start-up and Open included
        } else {
            // Once the writer is under way, a moment within its stream of changes.
            const ULONGLONG start = GetTickCount64();
            while (*progress == LONG(done) && GetTickCount64() - start < 20000 &&
                   WaitForSingleObject(writer.Handle(), 1) == WAIT_TIMEOUT) {
            }
            Sleep(random() % 30);
        }
        writer.Kill();
        ASSERT_EQ(writer.ExitCode(), 9u) << "the writer ended by itself";

        const unsigned published = static_cast<unsigned>(*progress);
        ASSERT_GE(published, done);
        Listing before = model;
        for (unsigned step = done + 1; step <= published; ++step) ApplyCrashStep(before, step);
        Listing after = before;
        ApplyCrashStep(after, published + 1);

        ASSERT_EQ(verifier.Open(kOpenCode, path.c_str(), 3000), 0);
        const Listing found = ListRecords(verifier);
        ASSERT_EQ(verifier.Close(), 0);
        if (found == before) {
            done = published;
            model = std::move(before);
        } else {
            ASSERT_EQ(found, after)
                << "neither the database before nor after step " << published + 1;
            done = published + 1;
            model = std::move(after);
        }
        if (published > roundStart) ++killedMidWay;
    }
    UnmapViewOfFile(const_cast<LONG*>(progress));
    CloseHandle(mapping);
    EXPECT_GT(done, unsigned(kRounds));  // the writer got well into its sequence
    RecordProperty("steps", int(done));
    RecordProperty("seconds", int((GetTickCount64() - testStart) / 1000));
    std::printf("%d rounds, %u steps, %d kills after a change of the round, %llu ms\n", kRounds,
                done, killedMidWay, GetTickCount64() - testStart);
}

}  // namespace
