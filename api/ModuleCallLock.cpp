#include "api/ModuleCallLock.h"

#include <windows.h>

#include "win32/UniqueHandle.h"

namespace {

class RecursiveLock {
public:
    RecursiveLock() { InitializeCriticalSection(&m_section); }
    ~RecursiveLock() { DeleteCriticalSection(&m_section); }
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }
    bool TryEnter() { return TryEnterCriticalSection(&m_section) != 0; }

private:
    CRITICAL_SECTION m_section;
};

RecursiveLock g_moduleCallLock;

}  // namespace

// GCC runs no C++ cleanup when a structured exception unwinds a frame, so a lock guard object
// would stay locked. The call therefore goes through a small assembly frame that carries a
// termination handler in its unwind data (what __finally gives with other compilers): the system
// calls it while it unwinds the frame, and it releases the lock.
extern "C" ResultCode CorvanelCallWithUnwindRelease(ModuleCallBody body, void* context);
extern "C" void CorvanelReleaseModuleCallLockOnUnwind(BOOLEAN, ULONG64) { g_moduleCallLock.Leave(); }

asm(R"(
    .text
    .globl CorvanelCallWithUnwindRelease
    .def CorvanelCallWithUnwindRelease; .scl 2; .type 32; .endef
    .seh_proc CorvanelCallWithUnwindRelease
CorvanelCallWithUnwindRelease:
    pushq %rbp
    .seh_pushreg %rbp
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler __C_specific_handler, @unwind, @except
    .seh_handlerdata
    .long 1
    .rva .Lcorvanel_guarded_start, .Lcorvanel_guarded_end, CorvanelReleaseModuleCallLockOnUnwind
    .long 0
    .text
    movq %rcx, %rax
    movq %rdx, %rcx
.Lcorvanel_guarded_start:
    callq *%rax
    nop
.Lcorvanel_guarded_end:
    addq $32, %rsp
    popq %rbp
    ret
    .seh_endproc
)");

ResultCode RunHoldingModuleCallLock(ModuleCallBody body, void* context) {
    g_moduleCallLock.Enter();
    const ResultCode result = CorvanelCallWithUnwindRelease(body, context);
    g_moduleCallLock.Leave();
    return result;
}

bool ModuleCallLockIsFree() {
    // A thread of its own, since the lock is recursive for the thread that holds it.
    struct Probe {
        static DWORD WINAPI Run(void*) {
            if (!g_moduleCallLock.TryEnter()) return 0;
            g_moduleCallLock.Leave();
            return 1;
        }
    };
    win32::UniqueKernelHandle thread(CreateThread(nullptr, 0, &Probe::Run, nullptr, 0, nullptr));
    if (!thread) return false;
    WaitForSingleObject(thread.get(), INFINITE);
    DWORD free = 0;
    GetExitCodeThread(thread.get(), &free);
    return free == 1;
}
