// A trace source of the test process, registered with the trace library as a host of the table
// would register its own.
#pragma once

#include <cstring>

#include "suite/Journix.h"

namespace inusetest {

constexpr char kTraceSourceName[] = "InUseTableTest";

class TraceSource {
public:
    TraceSource() {
        char registration[JOURNIX_REGISTRATION_SIZE] = {};
        std::strcpy(registration, kTraceSourceName);
        if (RegisterEvTrace(&m_handle, registration) < 0) m_handle = 0;
    }
    ~TraceSource() {
        if (m_handle) UnRegisterEvTrace(m_handle);
    }
    TraceSource(const TraceSource&) = delete;
    TraceSource& operator=(const TraceSource&) = delete;

    unsigned long Handle() const { return m_handle; }

private:
    unsigned long m_handle = 0;
};

}  // namespace inusetest
