/*
 * Takes the lock by trying without blocking and sleeping between tries, which is how the timeout
 * is kept. Acquire first gives up a lock it still holds and reopens the lock file only for a
 * different path. m_held ties the two methods together: Release does nothing unless Acquire
 * succeeded.
 */
#include "suite/vaultrec/DatabaseLock.h"

#include "suite/vaultrec/EngineResults.h"

namespace vaultrec {
namespace {

bool TryLock(HANDLE file) {
    // Zeroed, it means offset 0. A range past the end of a file can be locked, so an empty lock
    // file will do.
    OVERLAPPED at{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
           FALSE;
}

}  // namespace

int DatabaseLock::Acquire(const std::string& databasePath, DWORD timeoutMs) {
    Release();
    const std::string lockPath = databasePath + ".lock";
    if (!m_file || lockPath != m_lockPath) {
        m_file.reset(CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!m_file) {
            m_lockPath.clear();
            return kErrIo;
        }
        m_lockPath = lockPath;
    }
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 1;
    for (;;) {
        // Tried before the clock is checked, so a timeout of 0 still gets one attempt.
        if (TryLock(m_file.get())) {
            m_held = true;
            return kOk;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) return kErrIo;
        const ULONGLONG waited = GetTickCount64() - start;
        if (timeoutMs != INFINITE && waited >= timeoutMs) return kErrLockTimeout;
        DWORD sleep = pause;
        // Cuts the last sleep to the time left: with a timeout of 100, 98 waited and a pause of 5,
        // it sleeps 2.
        if (timeoutMs != INFINITE && waited + sleep > timeoutMs) sleep = DWORD(timeoutMs - waited);
        Sleep(sleep);
        // Short polls first, since most holders let go within a call; then gentler ones.
        if (waited > 50) pause = 5;
    }
}

void DatabaseLock::Release() {
    if (!m_held) return;
    OVERLAPPED at{};
    UnlockFileEx(m_file.get(), 0, 1, 0, &at);
    m_held = false;
}

}  // namespace vaultrec
