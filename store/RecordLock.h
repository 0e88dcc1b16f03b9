// The engine's lock on one record, held from a successful LockRecord until it is released.
#pragma once

#include "suite/Vaultrec.h"

class RecordLock {
public:
    // The key must outlive the lock.
    RecordLock(CSecureDbEngine& engine, const char* key, unsigned short table)
        : m_engine(engine), m_key(key), m_table(table),
          m_held(engine.LockRecord(key, table) == 0) {}
    ~RecordLock() { Unlock(); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    bool Held() const { return m_held; }

    // The engine's answer to the unlock tells nothing the caller could act on.
    void Unlock() {
        if (m_held) m_engine.UnlockRecord(m_key, m_table);
        m_held = false;
    }
    // For a lock that the engine has already dropped, as it does with a deleted record.
    void Forget() { m_held = false; }

private:
    CSecureDbEngine& m_engine;
    const char* m_key;
    unsigned short m_table;
    bool m_held;
};
