// The check against live processes: real peer processes record uses, then stay, exit or are
// killed.
#include <gtest/gtest.h>

#include "inuse/ProfileListSharedMemory.h"
#include "tests/inuse/PeerProcess.h"
#include "tests/inuse/RawTable.h"
#include "tests/support/ImportReplacement.h"

using inusetest::PeerProcess;
using inusetest::RawTable;
using testsupport::ImportReplacement;

namespace {

// A process id that no process has: Wine hands out small multiples of 4.
constexpr LONG kUnusedProcessId = 0x3FFFFFF0;

struct Check {
    BOOL result;
    BOOL inUse;
};

// inUse starts at 2, neither TRUE nor FALSE, so a comparison with 0 or 1 also fails when the call
// leaves the output unwritten.
Check CheckProfile(CQOSProfileListSharedMemory& table, DWORD profile) {
    Check check{FALSE, 2};
    check.result = table.IsProfileInUse(profile, &check.inUse);
    return check;
}

TEST(ProfileInUseCheck, LiveHolderKeepsTheProfileInUseAndTheTableUnchanged) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Run("create lock:5 lock:5 stay"));
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.OpenExisting());
    RawTable raw;
    ASSERT_TRUE(raw.Mapped());
    ASSERT_EQ(raw.ProcessId(0, 0), peer.Id());
    auto before = raw.Bytes();

    // Three rounds outnumber the two recorded uses. If a check took uses from a live holder, the
    // entry would be gone by the end and the byte comparison would fail.
    for (int round = 0; round < 3; ++round) {
        Check check = CheckProfile(table, 5);
        EXPECT_TRUE(check.result);
        EXPECT_EQ(check.inUse, 1);
    }
    Check other = CheckProfile(table, 6);
    EXPECT_TRUE(other.result);
    EXPECT_EQ(other.inUse, 0);
    EXPECT_EQ(raw.Bytes(), before);
}

TEST(ProfileInUseCheck, EndedHolderLosesOneUsePerCheckUntilSlotAndEntryGo) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Run("create lock:5 lock:5 until-go"));
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.OpenExisting());  // keeps the table after its creator has gone
    ASSERT_TRUE(peer.Go());
    EXPECT_EQ(peer.ExitCode(), 0u);
    // Windows keeps an ended process's object, and with it the ID, while a handle is open. The
    // test drops its own handle so that the check can no longer open the peer.
    ASSERT_TRUE(peer.ReleaseWhenGone());
    RawTable raw;
    ASSERT_TRUE(raw.Mapped());
    ASSERT_EQ(raw.RefCount(0, 0), 2u);

    // The profile is already reported as not in use here, although its entry remains: the count
    // goes from 2 to 1 and the slot keeps the process ID.
    Check first = CheckProfile(table, 5);
    EXPECT_TRUE(first.result);
    EXPECT_EQ(first.inUse, 0);
    EXPECT_EQ(raw.ProfileId(0), 5u);
    EXPECT_EQ(raw.ProcessId(0, 0), peer.Id());
    EXPECT_EQ(raw.RefCount(0, 0), 1u);

    // The count goes from 1 to 0, which clears the slot; as no other slot is used, the entry's
    // profile ID is cleared too.
    Check second = CheckProfile(table, 5);
    EXPECT_TRUE(second.result);
    EXPECT_EQ(second.inUse, 0);
    EXPECT_EQ(raw.ProcessId(0, 0), 0);
    EXPECT_EQ(raw.RefCount(0, 0), 0u);
    EXPECT_EQ(raw.ProfileId(0), 0u);
}

TEST(ProfileInUseCheck, KilledHolderCountsAsGone) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Run("create lock:5 stay"));
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.OpenExisting());
    // A killed peer cannot unlock anything, so its use is still in the table when the check runs.
    // With a single use, one check is enough to free the entry.
    peer.Kill();
    ASSERT_TRUE(peer.ReleaseWhenGone());

    Check check = CheckProfile(table, 5);
    EXPECT_TRUE(check.result);
    EXPECT_EQ(check.inUse, 0);
    RawTable raw;
    EXPECT_EQ(raw.ProfileId(0), 0u);
}

// The start order fixes the layout: the live peer creates the table and takes entry 0, then the
// second opens it and takes entry 1 with two uses. The first check lowers entry 1 from 2 to 1, the
// second frees it, and the third frees entry 0 once the live peer is killed.
TEST(ProfileInUseCheck, EveryEntryOfTheProfileIsTreated) {
    PeerProcess live;
    ASSERT_TRUE(live.Run("create lock:5 stay"));
    PeerProcess ended;
    ASSERT_TRUE(ended.Run("open lock:5 lock:5 until-go"));
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.OpenExisting());
    RawTable raw;
    ASSERT_EQ(raw.ProcessId(0, 0), live.Id());
    ASSERT_EQ(raw.ProcessId(1, 0), ended.Id());
    ASSERT_TRUE(ended.Go());
    ASSERT_TRUE(ended.ReleaseWhenGone());

    // The live entry comes first; the check still goes on to the ended one.
    Check first = CheckProfile(table, 5);
    EXPECT_TRUE(first.result);
    EXPECT_EQ(first.inUse, 1);
    EXPECT_EQ(raw.RefCount(0, 0), 1u);
    EXPECT_EQ(raw.RefCount(1, 0), 1u);

    Check second = CheckProfile(table, 5);
    EXPECT_EQ(second.inUse, 1);
    EXPECT_EQ(raw.ProfileId(1), 0u);
    EXPECT_EQ(raw.ProfileId(0), 5u);

    live.Kill();
    ASSERT_TRUE(live.ReleaseWhenGone());
    Check third = CheckProfile(table, 5);
    EXPECT_TRUE(third.result);
    EXPECT_EQ(third.inUse, 0);
    EXPECT_EQ(raw.ProfileId(0), 0u);
}

TEST(ProfileInUseCheck, NegativeProcessIdIsNeverProbedNorFreedAndKeepsItsEntry) {
    // Confirms the premise first: if this ID could be opened, the slot written below would not
    // stand for a gone process.
    HANDLE probe = OpenProcess(PROCESS_ALL_ACCESS, FALSE, kUnusedProcessId);
    ASSERT_EQ(probe, nullptr) << "the unused process id is in use";

    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    RawTable raw;
    ASSERT_TRUE(table.LockProfile(5, -8, 0));
    ASSERT_TRUE(table.LockProfile(5, -8, 0));
    // Written directly because LockProfile gives a new pair slot 0 of a free entry and so would
    // not put a second process into slot 1 of this one.
    raw.Put(0, 5, 1, kUnusedProcessId, 1);  // a gone process beside it in the same entry

    // Again more rounds than the two uses of -8, so a count still at 2 shows that none was taken.
    // The gone process loses its single use in the first round, but the entry must stay because
    // slot 0 is still occupied.
    for (int round = 0; round < 3; ++round) {
        Check check = CheckProfile(table, 5);
        EXPECT_TRUE(check.result);
        EXPECT_EQ(check.inUse, 0) << "a negative id never counts as live";
    }
    EXPECT_EQ(raw.ProfileId(0), 5u);
    EXPECT_EQ(raw.ProcessId(0, 0), -8);
    EXPECT_EQ(raw.RefCount(0, 0), 2u);
    EXPECT_EQ(raw.ProcessId(0, 1), 0);
}

// The counts are unsigned, so taking one from 0 would give 0xFFFFFFFF and the slot would stay
// occupied almost forever.
TEST(ProfileInUseCheck, GoneProcessWithACountOfZeroIsFreedNotWrapped) {
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    RawTable raw;
    raw.Put(0, 5, 0, kUnusedProcessId, 0);  // damaged: never written by the suite

    Check check = CheckProfile(table, 5);
    EXPECT_TRUE(check.result);
    EXPECT_EQ(check.inUse, 0);
    EXPECT_EQ(raw.ProcessId(0, 0), 0);
    EXPECT_EQ(raw.RefCount(0, 0), 0u);
    EXPECT_EQ(raw.ProfileId(0), 0u);
}

struct OpenProcessCall {
    int count = 0;
    DWORD access = 0;
    // Starts as TRUE so that the later comparison with FALSE proves the value came from a call.
    BOOL inherit = TRUE;
    DWORD processId = 0;
};
// Global because the replacement has the plain OpenProcess signature, with no parameter through
// which a test could pass its own state.
OpenProcessCall g_openProcessCall;

// Returning null makes the probed process look gone, whatever process really has that ID.
HANDLE WINAPI RecordingOpenProcess(DWORD access, BOOL inherit, DWORD processId) {
    ++g_openProcessCall.count;
    g_openProcessCall.access = access;
    g_openProcessCall.inherit = inherit;
    g_openProcessCall.processId = processId;
    return nullptr;
}

TEST(ProfileInUseCheck, ProbesWithTheFullAccessMaskOfTheSuite) {
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    ASSERT_TRUE(table.LockProfile(5, 1234, 0));
    BOOL inUse = TRUE;
    {
        // The block limits the replacement's lifetime to the one check under test; the recorded
        // values are compared after it.
        ImportReplacement replacement(nullptr, "kernel32.dll", "OpenProcess",
                                      reinterpret_cast<void*>(&RecordingOpenProcess));
        ASSERT_TRUE(replacement.Replaced());
        EXPECT_TRUE(table.IsProfileInUse(5, &inUse));
    }
    EXPECT_EQ(inUse, FALSE);
    EXPECT_EQ(g_openProcessCall.count, 1);
    // The mask that every process of the suite asks for, whatever the headers of this build say.
    EXPECT_EQ(g_openProcessCall.access, 0x001F0FFFu);
    EXPECT_EQ(g_openProcessCall.inherit, FALSE);
    EXPECT_EQ(g_openProcessCall.processId, 1234u);
}

// The peer's own guard: a misspelt step must fail Run, or a test would check a table that the
// peer never touched.
TEST(InUsePeer, UnknownStepIsNeverReportedAsDone) {
    // The three cases are a misspelt step, a step after the last one, and two last steps. In each
    // the peer performs create and then exits with code 2 before it sets its event.
    for (const char* steps : {"create lokc:5", "create stay lock:5", "create lock:5 stay until-go"}) {
        SCOPED_TRACE(steps);
        PeerProcess peer;
        // The wait inside Run also watches the process, so the early exit ends it with false
        // instead of using up the timeout.
        EXPECT_FALSE(peer.Run(steps));
        EXPECT_TRUE(peer.Wait());
        EXPECT_EQ(peer.ExitCode(), 2u);
    }
}

// Here the checking side calls Create rather than OpenExisting; it must join the peer's table, not
// start an empty one.
TEST(ProfileInUseCheck, CreateByTheCheckingProcessSeesThePeersUses) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Run("create lock:5 stay"));
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    Check check = CheckProfile(table, 5);
    EXPECT_TRUE(check.result);
    EXPECT_EQ(check.inUse, 1);
}

}  // namespace
