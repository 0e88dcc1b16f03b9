/*
 * Reads back the part of the trace log written after a mark. The mark is the file's size in bytes,
 * taken at construction or by Mark; Events opens the file afresh, seeks there and parses line by
 * line, leaving the mark in place.
 */
#include "tests/support/TraceLog.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "suite/journix/TraceLogFile.h"

namespace testsupport {
namespace {

unsigned long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A log that does not exist yet counts as empty, so everything later written to it is seen.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Splits at the first five tabs and ignores the first field. Fields "x", "42", "src", "3", "1F",
// "hi" give process 42, level 3, event 31 (hexadecimal) and text "hi"; further tabs stay in the
// text.
bool ParseLine(const std::string& line, TraceEvent& event) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        size_t tab = line.find('\t', start);
        if (tab == std::string::npos) return false;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    event.processId = std::strtoul(fields[1].c_str(), nullptr, 10);
    event.source = fields[2];
    event.level = std::strtoul(fields[3].c_str(), nullptr, 10);
    event.eventId = std::strtoul(fields[4].c_str(), nullptr, 16);
    event.text = line.substr(start);
    return true;
}

}  // namespace

TraceLog::TraceLog() : m_path(journix::TraceLogPath()), m_start(FileSize(m_path)) {}

void TraceLog::Mark() { m_start = FileSize(m_path); }

std::vector<TraceEvent> TraceLog::Events(bool allProcesses) const {
    std::vector<TraceEvent> events;
    // Binary mode keeps offsets equal to file bytes, as the mark requires, but leaves the carriage
    // returns to be stripped below.
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return events;
    in.seekg(static_cast<std::streamoff>(m_start));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TraceEvent event;
        if (!ParseLine(line, event)) continue;
        if (!allProcesses && event.processId != GetCurrentProcessId()) continue;
        events.push_back(event);
    }
    return events;
}

}  // namespace testsupport
