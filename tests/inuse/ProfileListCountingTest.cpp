// How lock and unlock change the shared bytes, read back through the mapping's name and offsets.
#include <gtest/gtest.h>

#include <memory>

#include "inuse/ProfileListSharedMemory.h"
#include "tests/inuse/RawTable.h"

using inusetest::RawTable;

namespace {

// Pairs the table under test with a raw view of the same shared bytes, so that expectations do not
// depend on the class's own reading of them.
class ProfileListCounting : public testing::Test {
protected:
    // The table must exist before RawTable looks for the mapping. A failed assertion in SetUp also
    // keeps the test body from running, so the bodies can use raw without a check.
    void SetUp() override {
        ASSERT_TRUE(table.Create());
        raw = std::make_unique<RawTable>();
        ASSERT_TRUE(raw->Mapped());
    }

    // An entry has eight slots; this looks at slots 1 to 7 and leaves slot 0 to the caller.
    void ExpectOnlyUsedSlotIsSlot0(unsigned entry) {
        for (unsigned slot = 1; slot < 8; ++slot) {
            EXPECT_EQ(raw->ProcessId(entry, slot), 0) << "entry " << entry << " slot " << slot;
            EXPECT_EQ(raw->RefCount(entry, slot), 0u) << "entry " << entry << " slot " << slot;
        }
    }

    // Declared before raw and so destroyed after it: the raw view goes first.
    CQOSProfileListSharedMemory table;
    std::unique_ptr<RawTable> raw;
};

TEST_F(ProfileListCounting, NewTableIsZeroFilled) {
    EXPECT_EQ(raw->Bytes(), std::vector<std::uint8_t>(inusetest::kTableSize, 0));
}

// Pair 5/100 takes entry 0 and counts to 2 there, 5/200 takes entry 1 although entry 0 has free
// slots, and 7/100 takes entry 2.
TEST_F(ProfileListCounting, EachPairTakesSlot0OfAFreeEntryOfItsOwn) {
    EXPECT_TRUE(table.LockProfile(5, 100, 0));
    EXPECT_EQ(raw->ProfileId(0), 5u);
    EXPECT_EQ(raw->ProcessId(0, 0), 100);
    EXPECT_EQ(raw->RefCount(0, 0), 1u);

    EXPECT_TRUE(table.LockProfile(5, 100, 0));
    EXPECT_EQ(raw->RefCount(0, 0), 2u);
    EXPECT_EQ(raw->ProfileId(1), 0u);

    // A second process of the same profile does not join entry 0.
    EXPECT_TRUE(table.LockProfile(5, 200, 0));
    EXPECT_EQ(raw->ProfileId(1), 5u);
    EXPECT_EQ(raw->ProcessId(1, 0), 200);
    EXPECT_EQ(raw->RefCount(1, 0), 1u);
    ExpectOnlyUsedSlotIsSlot0(0);
    ExpectOnlyUsedSlotIsSlot0(1);

    EXPECT_TRUE(table.LockProfile(7, 100, 0));
    EXPECT_EQ(raw->ProfileId(2), 7u);
    EXPECT_EQ(raw->ProcessId(2, 0), 100);
    for (unsigned entry = 3; entry < 20; ++entry) EXPECT_EQ(raw->ProfileId(entry), 0u);
}

TEST_F(ProfileListCounting, ReservedBytesAreNeitherReadNorWritten) {
    // Marks the two words at offsets 0 and 4, ahead of the entries. Lock, unlock and check must
    // all work with the marks in place and leave them as they are.
    for (size_t offset = 0; offset < 8; offset += 4) raw->Write(offset, 0xA5A5A5A5u);
    EXPECT_TRUE(table.LockProfile(5, 100, 0));
    EXPECT_TRUE(table.UnlockProfile(5, 100, 0));
    BOOL inUse = TRUE;
    EXPECT_TRUE(table.IsProfileInUse(5, &inUse));
    EXPECT_EQ(raw->U32(0), 0xA5A5A5A5u);
    EXPECT_EQ(raw->U32(4), 0xA5A5A5A5u);
    EXPECT_EQ(raw->ProfileId(0), 0u);
}

TEST_F(ProfileListCounting, UnlockTakesOneUseAndFreesSlotAndEntryAtZero) {
    ASSERT_TRUE(table.LockProfile(5, 100, 0));
    ASSERT_TRUE(table.LockProfile(5, 100, 0));
    ASSERT_TRUE(table.LockProfile(5, 200, 0));

    EXPECT_TRUE(table.UnlockProfile(5, 100, 0));
    EXPECT_EQ(raw->ProfileId(0), 5u);
    EXPECT_EQ(raw->ProcessId(0, 0), 100);
    EXPECT_EQ(raw->RefCount(0, 0), 1u);

    EXPECT_TRUE(table.UnlockProfile(5, 100, 0));
    EXPECT_EQ(raw->ProcessId(0, 0), 0);
    EXPECT_EQ(raw->RefCount(0, 0), 0u);
    EXPECT_EQ(raw->ProfileId(0), 0u);
    // Unlock matches the process as well as the profile, so the use of process 200 survives the
    // release of entry 0.
    EXPECT_EQ(raw->ProfileId(1), 5u) << "the other process's entry stays";
    EXPECT_EQ(raw->RefCount(1, 0), 1u);

    // The freed entry is the first free one again.
    EXPECT_TRUE(table.LockProfile(9, 300, 0));
    EXPECT_EQ(raw->ProfileId(0), 9u);
}

// Process 999 has no use to give back, yet the call succeeds. On its way it clears entry 3, which
// names profile 5 but has no used slot, and it leaves entry 0 alone because process 100 still
// holds it.
TEST_F(ProfileListCounting, UnlockOfAnUnrecordedPairSucceedsAndSweepsEmptyEntries) {
    ASSERT_TRUE(table.LockProfile(5, 100, 0));
    raw->Write(RawTable::ProfileIdAt(3), 5);  // an entry of profile 5 without a used slot
    raw->Write(RawTable::ProfileIdAt(4), 6);
    auto before = raw->Bytes();

    EXPECT_TRUE(table.UnlockProfile(5, 999, 0));
    EXPECT_EQ(raw->ProfileId(0), 5u);
    EXPECT_EQ(raw->RefCount(0, 0), 1u);
    EXPECT_EQ(raw->ProfileId(3), 0u);
    EXPECT_EQ(raw->ProfileId(4), 6u) << "entries of other profiles are not swept";
    // Patching one byte of the snapshot is enough: the ID 5 is stored little-endian, so its other
    // three bytes are already 0.
    before[RawTable::ProfileIdAt(3)] = 0;
    EXPECT_EQ(raw->Bytes(), before);
}

TEST_F(ProfileListCounting, UnlockStopsAtTheEntryWhereItFoundTheProcess) {
    // Two entries of one pair cannot arise from lock, but a foreign writer may leave them.
    raw->Put(0, 5, 0, 100, 1);
    // Both entries hold one use of the same pair; a single unlock must take just the first.
    raw->Put(1, 5, 0, 100, 1);
    EXPECT_TRUE(table.UnlockProfile(5, 100, 0));
    EXPECT_EQ(raw->ProfileId(0), 0u);
    EXPECT_EQ(raw->ProfileId(1), 5u);
    EXPECT_EQ(raw->RefCount(1, 0), 1u);
}

TEST_F(ProfileListCounting, FullTableRefusesANewPairButCountsARecordedOne) {
    for (DWORD profile = 1; profile <= 20; ++profile) {
        ASSERT_TRUE(table.LockProfile(profile, 100, 0)) << profile;
    }
    auto full = raw->Bytes();
    // Both refused calls need a free entry, the first for a new profile, the second for a new
    // process of a known profile. The unchanged bytes show that a refusal leaves nothing half
    // written.
    EXPECT_FALSE(table.LockProfile(21, 100, 0));
    EXPECT_FALSE(table.LockProfile(1, 200, 0));
    EXPECT_EQ(raw->Bytes(), full);

    // Pair 20/100 already sits in entry 19, so its count rises from 1 to 2 without a free entry.
    EXPECT_TRUE(table.LockProfile(20, 100, 0));
    EXPECT_EQ(raw->RefCount(19, 0), 2u);
}

TEST_F(ProfileListCounting, LockIgnoresFreeSlotsOfUsedEntries) {
    // Entries 0..18 used, each with slot 0 only; entry 19 free: the new pair goes to entry 19.
    for (DWORD profile = 1; profile <= 19; ++profile) ASSERT_TRUE(table.LockProfile(profile, 100, 0));
    // Slot 1 of entry 0 is free and belongs to the same profile, but the pair still takes the last
    // free entry.
    EXPECT_TRUE(table.LockProfile(1, 200, 0));
    EXPECT_EQ(raw->ProfileId(19), 1u);
    EXPECT_EQ(raw->ProcessId(19, 0), 200);
    EXPECT_EQ(raw->ProcessId(0, 1), 0);
}

// Both objects map the same named memory. A count of 2 after the second object's lock shows that
// its Create neither cleared the table nor made a separate one.
TEST_F(ProfileListCounting, CreateOnAnExistingTableKeepsWhatItHolds) {
    ASSERT_TRUE(table.LockProfile(5, 100, 0));
    CQOSProfileListSharedMemory second;
    ASSERT_TRUE(second.Create());
    EXPECT_TRUE(second.LockProfile(5, 100, 0));
    EXPECT_EQ(raw->RefCount(0, 0), 2u);
}

}  // namespace
