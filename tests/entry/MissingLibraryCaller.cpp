// A program of the suite whose installation lacks one of the suite's libraries: it renames the
// library in the folder that "QuarinBinDir" names, then makes its first call.
//   entry_missing_library <library> <user|itadmin> <uncaught|caught>
// uncaught: the structured exception of the missing library is left to end the program, so its
// exit status is the exception code. caught: the exception is caught around the entry point, the
// library is given its name back, and a call from another thread must then complete.
// Exit codes besides the exception: 0 the other thread's call gave 0 and 28 profiles,
// 2 bad arguments or the library could not be renamed, 3 the call returned instead of raising,
// 4 another exception was raised, 5 the library could not be given back, 6 the other thread's
// call did not complete, 7 it gave a wrong answer.
#include <windows.h>
#include <excpt.h>

#include <cstdio>
#include <string>

#include "tests/entry/EntryTestSupport.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

constexpr DWORD kModuleNotFound = 0xC06D007E;  // the delay-load helper's code for a missing DLL

volatile DWORD g_caughtCode = 0;
volatile unsigned long g_result = 0;

extern "C" LONG EntryCatchStructured(EXCEPTION_POINTERS* pointers, void*) {
    g_caughtCode = pointers->ExceptionRecord->ExceptionCode;
    return EXCEPTION_EXECUTE_HANDLER;
}

// The first call, with a handler for structured exceptions around it. The handler resumes behind
// the guarded call in this frame, so nothing here may live in registers across it: the result
// goes through a volatile global.
__attribute__((noinline)) void CountCatchingStructured(const testsupport::CorvanelApi* api) {
    static unsigned long count = 0;
    __try1(EntryCatchStructured)
    asm volatile("" ::: "memory");
    g_result = api->Count(&count);
    asm volatile("" ::: "memory");
    __except1
}

DWORD WINAPI CountOnAnotherThread(void* context) {
    const auto* module = static_cast<const testsupport::CorvanelModule*>(context);
    unsigned long count = 0;
    const unsigned long result = module->Public().Count(&count);
    return result == 0 && count == 28 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    entrytest::Mode mode;
    const std::string how = argv[3];
    if (!entrytest::ParseMode(argv[2], mode) || (how != "uncaught" && how != "caught")) return 2;
    testsupport::LoadInstalledSuite();
    testsupport::CorvanelModule module;
    if (!module.Loaded()) return 2;
    const std::string library = testsupport::SuiteBinFolder() + "\\" + argv[1];
    const std::string away = library + ".away";
    if (!MoveFileA(library.c_str(), away.c_str())) return 2;
    const auto& api = mode == entrytest::Mode::User ? module.Public() : module.Internal();

    if (how == "uncaught") {
        unsigned long count = 0;
        std::fprintf(stderr, "entry_missing_library: the call returned 0x%08lx\n", api.Count(&count));
        return 3;
    }
    CountCatchingStructured(&api);
    if (g_caughtCode == 0) return 3;
    if (g_caughtCode != kModuleNotFound) return 4;
    if (!MoveFileA(away.c_str(), library.c_str())) return 5;

    // The module's call lock must have been released when the exception left the entry point:
    // a call from this thread would get in anyway, since the lock is recursive.
    HANDLE thread = CreateThread(nullptr, 0, &CountOnAnotherThread, &module, 0, nullptr);
    if (!thread) return 6;
    const bool completed = WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0;
    DWORD answer = 1;
    GetExitCodeThread(thread, &answer);
    if (!completed) return 6;  // the thread stays blocked; the process ends with it
    CloseHandle(thread);
    return answer == 0 ? 0 : 7;
}
