#include <gtest/gtest.h>

#include <string>

#include "api/ModuleState.h"
#include "api/TraceLogger.h"
#include "tests/support/TraceLog.h"

using testsupport::TraceEvent;
using testsupport::TraceLog;

namespace {

TEST(TraceLogger, WritesOneEventWithSourceLevelCodeAndText) {
    TraceLog log;
    CEvQOSTraceLogger logger;
    ASSERT_TRUE(logger.Register(TRACE_SOURCE_NAME));
    EXPECT_EQ(logger.Trace(PROFILE_E_NOT_FOUND, msg::kNotFound), 0u);

    auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "Corvanel");
    EXPECT_EQ(events[0].level, 65u);
    EXPECT_EQ(events[0].eventId, 0x800432FCu);
    EXPECT_EQ(events[0].text, "Unable to locate the specified profile!");
}

TEST(TraceLogger, RefusesMissingOrEmptyTextAndWritesNothing) {
    TraceLog log;
    CEvQOSTraceLogger registered;
    ASSERT_TRUE(registered.Register(TRACE_SOURCE_NAME));
    CEvQOSTraceLogger unregistered;

    EXPECT_EQ(registered.Trace(PROFILE_E_NOT_FOUND, ""), E_FAIL);
    EXPECT_EQ(registered.Trace(PROFILE_E_NOT_FOUND, static_cast<const char*>(nullptr)), E_FAIL);
    EXPECT_EQ(unregistered.Trace(PROFILE_E_NOT_FOUND, static_cast<const char*>(nullptr)), E_FAIL);
    // Unregistered: a text is still required, then nothing is written and the answer is 0.
    EXPECT_EQ(unregistered.Trace(PROFILE_E_NOT_FOUND, "text"), 0u);
    EXPECT_EQ(unregistered.Trace(PROFILE_E_NOT_FOUND, "a", "b"), 0u);
    EXPECT_EQ(unregistered.Trace(PROFILE_E_NOT_FOUND, "a", 1ul), 0u);
    EXPECT_TRUE(log.Events().empty());
}

TEST(TraceLogger, RegistersOnceAndCutsLongNames) {
    TraceLog log;
    CEvQOSTraceLogger logger;
    const std::string longName(300, 'n');
    ASSERT_TRUE(logger.Register(longName.c_str()));
    unsigned long handle = logger.m_dwTraceHandle;
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(logger.Register("Other"));
    EXPECT_EQ(logger.m_dwTraceHandle, handle);

    logger.Trace(PROFILE_E_UNEXPECTED, "x");
    auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, std::string(255, 'n'));
}

TEST(TraceLogger, FormattedFormsFitTheirBufferOrRefuse) {
    TraceLog log;
    CEvQOSTraceLogger logger;
    ASSERT_TRUE(logger.Register(TRACE_SOURCE_NAME));
    const std::string first(2000, 'a');
    const std::string fits(2094, 'b');
    const std::string tooLong(2095, 'c');

    EXPECT_EQ(logger.Trace(1, first.c_str(), fits.c_str()), 0u);
    EXPECT_EQ(logger.Trace(2, first.c_str(), tooLong.c_str()), E_FAIL);
    EXPECT_EQ(logger.Trace(3, "count", 0xFFFFFFFFul), 0u);
    EXPECT_EQ(logger.Trace(4, "", ""), 0u);  // the formatting forms take empty texts
    EXPECT_EQ(logger.Trace(5, "a", static_cast<const char*>(nullptr)), E_FAIL);

    auto events = log.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text.size(), 4095u);
    EXPECT_EQ(events[0].text, first + " " + fits);
    EXPECT_EQ(events[1].text, "count 4294967295");
    EXPECT_EQ(events[2].eventId, 4u);
    EXPECT_EQ(events[2].text, " ");
}

TEST(TraceLogger, TraceErrorWritesOnlyWhileTheModuleHasALogger) {
    TraceLog log;
    ASSERT_EQ(g_pTraceLogger, nullptr);
    TraceError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    EXPECT_TRUE(log.Events().empty());

    CEvQOSTraceLogger logger;
    ASSERT_TRUE(logger.Register(TRACE_SOURCE_NAME));
    g_pTraceLogger = &logger;
    TraceError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    g_pTraceLogger = nullptr;

    auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 0x80043312u);
    EXPECT_EQ(events[0].text, "One or more given parameters are invalid!");
}

}  // namespace
