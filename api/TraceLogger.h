// The module's trace logger: writes failures to the suite's trace library under one source name.
#pragma once

#include "api/ResultCodes.h"

constexpr char TRACE_SOURCE_NAME[] = "Corvanel";
constexpr unsigned long TRACE_LEVEL = 65;

class CEvQOSTraceLogger {
public:
    CEvQOSTraceLogger();
    virtual ~CEvQOSTraceLogger();
    CEvQOSTraceLogger(const CEvQOSTraceLogger&) = delete;
    CEvQOSTraceLogger& operator=(const CEvQOSTraceLogger&) = delete;

    // Registers the source once; true when registered (now or before).
    bool Register(const char* sourceName);

    // One event with the text as given: E_FAIL for a missing or empty text, 0 while unregistered,
    // else what the trace library answered.
    unsigned long Trace(ResultCode code, const char* text);
    // "first second": the two texts joined by one blank.
    unsigned long Trace(ResultCode code, const char* first, const char* second);
    // "text number", the number in unsigned decimal.
    unsigned long Trace(ResultCode code, const char* text, unsigned long number);

    unsigned long m_dwTraceHandle;  // from the trace library; 0 while unregistered

private:
    unsigned long WriteFormatted(ResultCode code, const char* format, const char* text,
                                 const char* second, unsigned long number, bool withNumber);
};

// Traces through the module's logger, when there is one.
void TraceError(ResultCode code, const char* text);
