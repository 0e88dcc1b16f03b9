// The events that lock and unlock write through their caller's trace handle.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "inuse/ProfileListSharedMemory.h"
#include "tests/inuse/TraceSource.h"
#include "tests/support/TraceLog.h"

using inusetest::TraceSource;
using testsupport::TraceLog;

namespace {

// One row serves both parameterized tests below. The operation runs with a live handle in the
// first and with 0 in the second; result must hold in both, while eventId and text apply only to
// the run with the handle.
struct TraceCase {
    const char* name;
    // Brings the table into the state of the case; then the operation runs once with the handle.
    std::function<void(CQOSProfileListSharedMemory&)> prepare;
    std::function<BOOL(CQOSProfileListSharedMemory&, unsigned long)> operation;
    BOOL result;
    unsigned long eventId;
    const char* text;
};

// Locks twenty different profiles for one process, which uses up the table: RawTable.h puts
// entries 68 bytes apart from offset 8, and 8 + 68 * 20 = 1368, the whole table. Profile 21 then
// finds no free entry. Handle 0 keeps these locks out of the trace.
void FillTable(CQOSProfileListSharedMemory& table) {
    for (DWORD profile = 1; profile <= 20; ++profile) table.LockProfile(profile, 100, 0);
}

// Success and failure of a lock differ in the top bit of the code, 0x000443C8 against 0x800443C8,
// and in the spaces before the bracket: two on success, one on failure. Unlocking a profile that
// was not recorded counts as a success.
const TraceCase kTraceCases[] = {
    {"LockRecorded", [](CQOSProfileListSharedMemory&) {},
     [](CQOSProfileListSharedMemory& t, unsigned long h) { return t.LockProfile(5, 100, h); },
     TRUE, 0x000443C8u, "VoIP Profile locked success : Profile ID =  [5]."},
    {"LockRecordedAgain",
     [](CQOSProfileListSharedMemory& t) { t.LockProfile(123456, 100, 0); },
     [](CQOSProfileListSharedMemory& t, unsigned long h) { return t.LockProfile(123456, 100, h); },
     TRUE, 0x000443C8u, "VoIP Profile locked success : Profile ID =  [123456]."},
    {"LockOnAFullTable", FillTable,
     [](CQOSProfileListSharedMemory& t, unsigned long h) { return t.LockProfile(21, 100, h); },
     FALSE, 0x800443C8u, "VoIP Profile locked failed : Profile ID = [21]."},
    {"UnlockRecorded", [](CQOSProfileListSharedMemory& t) { t.LockProfile(5, 100, 0); },
     [](CQOSProfileListSharedMemory& t, unsigned long h) { return t.UnlockProfile(5, 100, h); },
     TRUE, 0x000443C9u, "VoIP Profile unlock success : Profile ID =  [5]."},
    {"UnlockNotRecorded", [](CQOSProfileListSharedMemory&) {},
     [](CQOSProfileListSharedMemory& t, unsigned long h) { return t.UnlockProfile(77, 100, h); },
     TRUE, 0x000443C9u, "VoIP Profile unlock success : Profile ID =  [77]."},
};

// GoogleTest finds this by argument type and prints the case's name when a test fails.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class ProfileListTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(ProfileListTrace, WritesOneEventWithItsCodeAndText) {
    const TraceCase& c = GetParam();
    TraceSource source;
    ASSERT_NE(source.Handle(), 0u);
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    c.prepare(table);

    TraceLog log;
    EXPECT_EQ(c.operation(table, source.Handle()), c.result);
    auto events = log.Events();
    // Must be an ASSERT: with no event written, going on would index an empty vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, inusetest::kTraceSourceName);
    EXPECT_EQ(events[0].level, 65u);
    EXPECT_EQ(events[0].eventId, c.eventId);
    EXPECT_EQ(events[0].text, c.text);
}

TEST_P(ProfileListTrace, WritesNothingWithoutAHandle) {
    const TraceCase& c = GetParam();
    TraceSource source;  // registered, but not passed
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    c.prepare(table);

    TraceLog log;
    // The result must match the traced run, so the missing handle silences the event without
    // changing what the operation does.
    EXPECT_EQ(c.operation(table, 0), c.result);
    EXPECT_TRUE(log.Events().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileListTrace, testing::ValuesIn(kTraceCases),
                         [](const testing::TestParamInfo<TraceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProfileListTraceOnce, CheckWritesNothing) {
    TraceSource source;
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    // Gives the check a recorded profile to look at; handle 0 keeps this lock itself untraced.
    table.LockProfile(5, -4, 0);
    TraceLog log;
    BOOL inUse = TRUE;
    EXPECT_TRUE(table.IsProfileInUse(5, &inUse));
    EXPECT_TRUE(log.Events().empty());
}

}  // namespace
