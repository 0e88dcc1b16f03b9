// A build of the module state that a structured exception stops halfway: the database library is
// missing when the controller is made, after the trace logger was made and registered. The next
// build must not leave that logger behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <excpt.h>

#include <string>

#include "Corvanel.h"
#include "api/ModuleState.h"
#include "api/TraceLogger.h"
#include "suite/Journix.h"
#include "tests/support/Installation.h"

namespace {

volatile DWORD g_caughtCode = 0;

extern "C" LONG InterruptedBuildCatch(EXCEPTION_POINTERS* pointers, void*) {
    g_caughtCode = pointers->ExceptionRecord->ExceptionCode;
    return EXCEPTION_EXECUTE_HANDLER;
}

// The handler resumes behind the call in this frame: nothing may live in registers across it.
__attribute__((noinline)) void CountCatchingStructured() {
    static unsigned long count = 0;
    __try1(InterruptedBuildCatch)
    asm volatile("" ::: "memory");
    Wlan_VoIP_QueryNumQoSProfiles_Internal(&count);
    asm volatile("" ::: "memory");
    __except1
}

TEST(InterruptedBuild, TheNextBuildEndsWhatTheInterruptedOneLeft) {
    const std::string library = testsupport::SuiteBinFolder() + "\\Vaultrec.dll";
    const std::string away = library + ".away";
    ASSERT_TRUE(MoveFileA(library.c_str(), away.c_str()));
    CountCatchingStructured();
    ASSERT_EQ(g_caughtCode, 0xC06D007Eu);
    EXPECT_EQ(g_bInitialized, 0u);
    ASSERT_NE(g_pTraceLogger, nullptr) << "the interrupted build made no logger";
    const unsigned long leftHandle = g_pTraceLogger->m_dwTraceHandle;
    ASSERT_NE(leftHandle, 0u);

    ASSERT_TRUE(MoveFileA(away.c_str(), library.c_str()));
    unsigned long count = 0;
    ASSERT_EQ(Wlan_VoIP_QueryNumQoSProfiles_Internal(&count), 0u);
    EXPECT_EQ(g_bInitialized, 1u);
    EXPECT_NE(g_pTraceLogger->m_dwTraceHandle, leftHandle);
    EXPECT_NE(EvTraceString(leftHandle, TRACE_LEVEL, PROFILE_E_UNEXPECTED, "left over", nullptr,
                            nullptr, 0),
              0u)
        << "the interrupted build's registration is still alive";
}

}  // namespace
