// The database lock: an exclusive byte-range lock (LockFileEx) on the first byte of a lock file
// beside the database, the database path with ".lock" appended. The operating system owns the
// lock: it holds between processes and between handles, hence between engine objects of one
// process or thread, and a holder that dies releases it with its handles. There is no stale
// lock to clean up; the lock file itself stays on disk and locks nothing by being there.
// The database file and its backup are never held, so they can be renamed and deleted while
// the lock is held.
#pragma once

#include <windows.h>

#include <string>

#include "suite/vaultrec/UniqueHandles.h"

namespace vaultrec {

class DatabaseLock {
public:
    DatabaseLock() = default;
    ~DatabaseLock() { Release(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Waits up to timeoutMs (INFINITE: without limit) while another holder has the lock;
    // kErrLockTimeout after that, kErrIo when the lock file cannot be opened at all.
    int Acquire(const std::string& databasePath, DWORD timeoutMs);
    // Unlocks. The lock file stays open for the next Acquire of the same database, which then
    // costs one call; it is opened without delete sharing, so nobody removes it meanwhile.
    void Release();
    bool Held() const { return m_held; }

private:
    UniqueFile m_file;
    std::string m_lockPath;
    bool m_held = false;
};

}  // namespace vaultrec
