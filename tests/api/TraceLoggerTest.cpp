/*
 * Checks the life of a trace logger: registering a source, writing plain and formatted events, and
 * ending the registration in the destructor. Events are read back through a TraceLog that is
 * created before the traces it should see. To reach failures that the real library does not give
 * on request, some tests swap this program's import slots for functions that fail or record, and
 * these functions share their state with the tests through globals. Those globals have to be reset
 * before each use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ModuleState.h"
#include "api/TraceLogger.h"
#include "suite/Journix.h"
#include "tests/support/ImportReplacement.h"
#include "tests/support/TraceLog.h"

using testsupport::ImportReplacement;
using testsupport::TraceEvent;
using testsupport::TraceLog;

// This program's slots of the trace library, bound at their first call.
extern "C" void* __imp_RegisterEvTrace;
extern "C" void* __imp_UnRegisterEvTrace;

namespace {

TEST(TraceLogger, WritesOneEventWithSourceLevelCodeAndText) {
    TraceLog log;
    CEvQOSTraceLogger logger;
    ASSERT_TRUE(logger.Register(TRACE_SOURCE_NAME));
    EXPECT_EQ(logger.Trace(PROFILE_E_NOT_FOUND, msg::kNotFound), 0u);

    auto events = log.Events();
    // Fatal, because events[0] is read next and would be out of bounds in an empty list.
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
    // An unregistered logger gives E_FAIL here too, so the text is checked before the
    // registration.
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
    // A second Register reports success but changes nothing: the handle stays the same, and the
    // event below still carries the first name, cut from 300 to 255 characters.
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
    // The two texts are joined by a space: 2000 + 1 + 2094 = 4095 characters, which with the
    // terminator make 4096 bytes. One character more is refused with E_FAIL and writes no event,
    // rather than being cut.
    const std::string fits(2094, 'b');
    const std::string tooLong(2095, 'c');

    EXPECT_EQ(logger.Trace(1, first.c_str(), fits.c_str()), 0u);
    EXPECT_EQ(logger.Trace(2, first.c_str(), tooLong.c_str()), E_FAIL);
    // The largest 32-bit value shows that the number is printed unsigned, as 4294967295 and not as
    // -1.
    EXPECT_EQ(logger.Trace(3, "count", 0xFFFFFFFFul), 0u);
    EXPECT_EQ(logger.Trace(4, "", ""), 0u);  // the formatting forms take empty texts
    EXPECT_EQ(logger.Trace(5, "a", static_cast<const char*>(nullptr)), E_FAIL);

    auto events = log.Events();
    // Calls 2 and 5 were refused, so the three events belong to calls 1, 3 and 4, and events[2]
    // carries the ID 4.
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
    // Cleared before the first assertion that could leave the test, because the global would
    // otherwise point to a logger that has been destroyed. Other tests also rely on finding it
    // null.
    g_pTraceLogger = nullptr;

    auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 0x80043312u);
    EXPECT_EQ(events[0].text, "One or more given parameters are invalid!");
}

// A registration that fails after the library wrote a handle into the logger: the handle of a
// live source, so that a logger which kept it would write, count as registered and end that
// source.
unsigned long g_leftInHandle = 0;
// Counts the attempts that reach the library, which shows whether a logger asked again or took
// itself for registered.
int g_registerCalls = 0;

int FailingRegisterEvTrace(unsigned long* handle, void*) {
    ++g_registerCalls;
    *handle = g_leftInHandle;
    return -1;
}

std::vector<unsigned long> g_unregistered;
// The library's own function, called without a null check by the recording function below, so it
// has to be set before a registered logger is destroyed under recording.
decltype(&UnRegisterEvTrace) g_unregister = nullptr;

int RecordingUnRegisterEvTrace(unsigned long handle) {
    g_unregistered.push_back(handle);
    return g_unregister(handle);
}

// Records the calls of UnRegisterEvTrace, passing them on, for as long as it lives.
class UnregisterRecording {
public:
    // The slot is replaced in the initializer, and the original is fetched only in the body, so no
    // logger may end its registration in between. A test must check Recording() first, since an
    // empty list proves nothing when the replacement did not take.
    UnregisterRecording()
        : m_replacement({&__imp_UnRegisterEvTrace}, "Journix.dll", "UnRegisterEvTrace",
                        reinterpret_cast<void*>(&RecordingUnRegisterEvTrace)) {
        g_unregistered.clear();
        g_unregister = m_replacement.Original<decltype(g_unregister)>();
    }
    bool Recording() const { return m_replacement.Replaced(); }

private:
    ImportReplacement m_replacement;
};

TEST(TraceLogger, FailedRegistrationLeavesTheLoggerUnregistered) {
    CEvQOSTraceLogger live;
    // Registered before the slots are replaced, so that it gets a real handle from the library for
    // the failing function to leave behind.
    ASSERT_TRUE(live.Register("Live"));
    g_leftInHandle = live.m_dwTraceHandle;
    g_registerCalls = 0;
    TraceLog log;
    {
        // Declared before the logger and so destroyed after it: the logger's destructor still runs
        // while calls are being recorded.
        UnregisterRecording unregistering;
        ASSERT_TRUE(unregistering.Recording());
        ImportReplacement failing({&__imp_RegisterEvTrace}, "Journix.dll", "RegisterEvTrace",
                                  reinterpret_cast<void*>(&FailingRegisterEvTrace));
        ASSERT_TRUE(failing.Replaced());
        CEvQOSTraceLogger logger;

        EXPECT_FALSE(logger.Register(TRACE_SOURCE_NAME));
        EXPECT_EQ(logger.m_dwTraceHandle, 0u);
        EXPECT_EQ(logger.Trace(PROFILE_E_NOT_FOUND, msg::kNotFound), 0u);
        EXPECT_EQ(logger.Trace(PROFILE_E_NOT_FOUND, "a", "b"), 0u);
        EXPECT_EQ(logger.Trace(PROFILE_E_NOT_FOUND, "a", 1ul), 0u);
        // Not registered, so the next registration asks the library again.
        EXPECT_FALSE(logger.Register(TRACE_SOURCE_NAME));
        // Both attempts reached the library. Had the first one left the handle set, the second
        // would have returned true without a call.
        EXPECT_EQ(g_registerCalls, 2);
    }
    EXPECT_TRUE(g_unregistered.empty()) << "the destructor ended a registration it never had";
    EXPECT_TRUE(log.Events().empty());
    // The live source still writes, so neither the failed logger's traces nor its destructor
    // touched the registration whose handle it was given.
    EXPECT_EQ(live.Trace(PROFILE_E_UNEXPECTED, "still registered"), 0u);
    EXPECT_EQ(log.Events().size(), 1u);

    // A name that the library itself refuses.
    CEvQOSTraceLogger refused;
    // The replacements are gone by now, so this refusal comes from the real library.
    EXPECT_FALSE(refused.Register(""));
    EXPECT_EQ(refused.m_dwTraceHandle, 0u);
}

TEST(TraceLogger, DestructorEndsTheRegistrationOfARegisteredLoggerOnly) {
    TraceLog log;
    unsigned long handle = 0;
    {
        UnregisterRecording unregistering;
        ASSERT_TRUE(unregistering.Recording());
        { CEvQOSTraceLogger neverRegistered; }
        EXPECT_TRUE(g_unregistered.empty());

        {
            CEvQOSTraceLogger registered;
            ASSERT_TRUE(registered.Register(TRACE_SOURCE_NAME));
            handle = registered.m_dwTraceHandle;
        }
        // Exactly one call with exactly this handle: the logger that never registered added none,
        // and the registered one did not end its source twice.
        EXPECT_EQ(g_unregistered, std::vector<unsigned long>{handle});
    }
    // The registration has ended: its handle writes nothing any more.
    EXPECT_NE(EvTraceString(handle, TRACE_LEVEL, PROFILE_E_UNEXPECTED, "after the end", nullptr,
                            nullptr, 0),
              0u);
    EXPECT_TRUE(log.Events().empty());
}

}  // namespace
