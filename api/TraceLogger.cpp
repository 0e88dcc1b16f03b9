#include "api/TraceLogger.h"

#include <cstdio>
#include <cstring>

#include "api/ModuleState.h"
#include "suite/Journix.h"

namespace {
constexpr unsigned kFormattedEventSize = 4096;
}

CEvQOSTraceLogger::CEvQOSTraceLogger() : m_dwTraceHandle(0) {}

CEvQOSTraceLogger::~CEvQOSTraceLogger() {
    if (m_dwTraceHandle != 0) UnRegisterEvTrace(m_dwTraceHandle);
}

bool CEvQOSTraceLogger::Register(const char* sourceName) {
    if (m_dwTraceHandle != 0) return true;
    if (!sourceName) return false;
    try {
        char registration[JOURNIX_REGISTRATION_SIZE] = {};
        // The name field holds at most 255 bytes and its NUL; a longer name is cut.
        std::strncpy(registration, sourceName, JOURNIX_SOURCE_NAME_SIZE - 1);
        if (RegisterEvTrace(&m_dwTraceHandle, registration) >= 0) return true;
    } catch (...) {
    }
    // Whatever the library left in the handle of a failed registration is no registration: kept,
    // it would write events, count as registered and be ended by the destructor.
    m_dwTraceHandle = 0;
    return false;
}

unsigned long CEvQOSTraceLogger::Trace(ResultCode code, const char* text) {
    if (!text || text[0] == '\0') return E_FAIL;
    if (m_dwTraceHandle == 0) return 0;
    return EvTraceString(m_dwTraceHandle, TRACE_LEVEL, code, text, nullptr, nullptr, 0);
}

unsigned long CEvQOSTraceLogger::Trace(ResultCode code, const char* first, const char* second) {
    if (!first || !second) return E_FAIL;
    return WriteFormatted(code, "%s %s", first, second, 0, false);
}

unsigned long CEvQOSTraceLogger::Trace(ResultCode code, const char* text, unsigned long number) {
    if (!text) return E_FAIL;
    return WriteFormatted(code, "%s %lu", text, nullptr, number, true);
}

unsigned long CEvQOSTraceLogger::WriteFormatted(ResultCode code, const char* format,
                                                const char* text, const char* second,
                                                unsigned long number, bool withNumber) {
    if (m_dwTraceHandle == 0) return 0;
    char event[kFormattedEventSize];
    int length = withNumber ? std::snprintf(event, sizeof(event), format, text, number)
                            : std::snprintf(event, sizeof(event), format, text, second);
    // A text that would not fit with its NUL is refused, not cut.
    if (length < 0 || static_cast<unsigned>(length) >= sizeof(event)) return E_FAIL;
    return EvTraceString(m_dwTraceHandle, TRACE_LEVEL, code, event, nullptr, nullptr, 0);
}

void TraceError(ResultCode code, const char* text) {
    if (g_pTraceLogger) g_pTraceLogger->Trace(code, text);
}
