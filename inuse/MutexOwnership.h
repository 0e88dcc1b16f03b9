// Waits, without time limit, for a mutex and owns it until the scope ends. Only WAIT_OBJECT_0
// counts as owned: a mutex abandoned by an ended owner is handed back at once, since the data
// it guards may be half written.
#pragma once

#include <windows.h>

namespace inuse {

class MutexOwnership {
public:
    explicit MutexOwnership(HANDLE mutex) : m_mutex(mutex) {
        DWORD wait = WaitForSingleObject(mutex, INFINITE);
        if (wait == WAIT_OBJECT_0) {
            m_owned = true;
        } else if (wait == WAIT_ABANDONED) {
            ReleaseMutex(mutex);
        }
    }
    ~MutexOwnership() { Release(); }
    MutexOwnership(const MutexOwnership&) = delete;
    MutexOwnership& operator=(const MutexOwnership&) = delete;

    bool Owned() const { return m_owned; }

    void Release() {
        if (m_owned) ReleaseMutex(m_mutex);
        m_owned = false;
    }

private:
    HANDLE m_mutex;
    bool m_owned = false;
};

}  // namespace inuse
