// Stand-in of the suite's trace library: registered sources write events to a shared log file.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "suite/Journix.h"
#include "suite/journix/TraceLogFile.h"

namespace {

constexpr unsigned long kTraceFailed = 0x80004005u;

// Guards the handle counter and the source map: exclusive to register or unregister, shared to
// look a source up.
SRWLOCK g_lock = SRWLOCK_INIT;
// Counts up and takes no number back on unregistering, so an old handle finds nothing rather than
// a newer source, as long as the counter does not wrap.
unsigned long g_nextHandle = 1;
std::map<unsigned long, std::string>& Sources() {
    static std::map<unsigned long, std::string> sources;
    return sources;
}

class SharedLock {
public:
    explicit SharedLock(bool exclusive) : m_exclusive(exclusive) {
        if (m_exclusive) AcquireSRWLockExclusive(&g_lock); else AcquireSRWLockShared(&g_lock);
    }
    ~SharedLock() {
        if (m_exclusive) ReleaseSRWLockExclusive(&g_lock); else ReleaseSRWLockShared(&g_lock);
    }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;
private:
    // An SRW lock must be released in the mode it was acquired in, so the destructor needs to know
    // which one that was.
    bool m_exclusive;
};

std::string FormatLine(const std::string& source, unsigned long level, unsigned long eventId,
                       const char* text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[128];
    std::snprintf(head, sizeof(head), "%04u-%02u-%02u %02u:%02u:%02u.%03u\t%lu\t",
                  now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds, GetCurrentProcessId());
    char tail[48];
    // Level 4 and event 0x1A give "4", a tab and "0000001A", with a tab on either side.
    std::snprintf(tail, sizeof(tail), "\t%lu\t%08lX\t", level, eventId);
    std::string line = head + source + tail;
    // Each CR or LF becomes its own blank, so CR LF leaves two; without this, one event could look
    // like several lines.
    for (const char* p = text; *p; ++p) line += (*p == '\r' || *p == '\n') ? ' ' : *p;
    line += "\r\n";
    return line;
}

}  // namespace

extern "C" int RegisterEvTrace(unsigned long* handle, void* registration) {
    if (!handle || !registration) return -1;
    const char* name = static_cast<const char*>(registration);
    // The NUL must lie within the name field before the text is copied as a C string, or the copy
    // would read on past the field. An empty name is refused too.
    if (memchr(name, '\0', JOURNIX_SOURCE_NAME_SIZE) == nullptr || name[0] == '\0') return -1;
    SharedLock lock(true);
    unsigned long assigned = g_nextHandle++;
    // Names are not compared, so registering one name twice gives two independent handles.
    Sources()[assigned] = name;
    *handle = assigned;
    return 0;
}

extern "C" unsigned long EvTraceString(unsigned long handle, unsigned long level,
                                       unsigned long eventId, const char* text, void*, void*,
                                       unsigned char) {
    if (!text) return kTraceFailed;
    std::string source;
    {
        // The name is copied out under the lock and the file is written after it is released, so
        // slow disk work holds up no registration. A source unregistered in between still gets
        // this line.
        SharedLock lock(false);
        auto found = Sources().find(handle);
        if (found == Sources().end()) return kTraceFailed;
        source = found->second;
    }
    std::string path = journix::TraceLogPath();
    if (path.empty()) return kTraceFailed;
    return journix::AppendTraceLine(path, FormatLine(source, level, eventId, text)) ? 0 : kTraceFailed;
}

extern "C" int UnRegisterEvTrace(unsigned long handle) {
    SharedLock lock(true);
    // erase returns how many entries went, so an unknown handle or a second call gives -1.
    return Sources().erase(handle) ? 0 : -1;
}
