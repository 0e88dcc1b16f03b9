// The trace library stand-in: what a registration's handle writes while it lasts and after it
// has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/Journix.h"
#include "tests/support/TraceLog.h"

using testsupport::TraceLog;

namespace {

constexpr unsigned long kLevel = 65;

unsigned long Write(unsigned long handle, unsigned long eventId, const char* text) {
    return EvTraceString(handle, kLevel, eventId, text, nullptr, nullptr, 0);
}

unsigned long Registered(const char* name) {
    char registration[JOURNIX_REGISTRATION_SIZE] = {};
    std::string(name).copy(registration, JOURNIX_SOURCE_NAME_SIZE - 1);
    unsigned long handle = 0;
    return RegisterEvTrace(&handle, registration) >= 0 ? handle : 0;
}

TEST(Journix, EndedRegistrationWritesNothingEvenOnceOthersFollow) {
    TraceLog log;
    const unsigned long ended = Registered("Ended");
    ASSERT_NE(ended, 0u);
    EXPECT_EQ(Write(ended, 1, "while registered"), 0u);
    EXPECT_EQ(UnRegisterEvTrace(ended), 0);

    EXPECT_NE(Write(ended, 2, "after the end"), 0u);
    // A later registration, of the same name or another, gives the old handle no life again.
    const unsigned long same = Registered("Ended");
    const unsigned long other = Registered("Other");
    ASSERT_NE(same, 0u);
    ASSERT_NE(other, 0u);
    EXPECT_NE(same, ended);
    EXPECT_NE(other, ended);
    EXPECT_NE(Write(ended, 3, "after new registrations"), 0u);
    EXPECT_EQ(Write(same, 4, "new"), 0u);
    EXPECT_NE(UnRegisterEvTrace(ended), 0) << "ended twice";
    UnRegisterEvTrace(same);
    UnRegisterEvTrace(other);

    const auto events = log.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].eventId, 1u);
    EXPECT_EQ(events[0].text, "while registered");
    EXPECT_EQ(events[1].eventId, 4u);
    EXPECT_EQ(events[1].source, "Ended");
}

}  // namespace
