// The trace log of Journix.dll: one line per event, appended by every process of the suite.
//
// Line format (fields separated by one tab, line ended by CR LF):
//   local time "YYYY-MM-DD hh:mm:ss.mmm", process id (decimal), source name, level (decimal),
//   event id (8 upper-case hex digits), text (CR and LF replaced by blanks).
// The log lies in the folder that HKLM\SOFTWARE\Velto\Wireless\Trace "LogFolder" names.
#pragma once

#include <string>

namespace journix {

constexpr char kTraceKey[] = "SOFTWARE\\Velto\\Wireless\\Trace";
constexpr char kLogFolderValue[] = "LogFolder";
constexpr char kLogFileName[] = "Journix.log";

// Full path of the log, or an empty text when the installation names no folder.
std::string TraceLogPath();

// Appends one whole line with a single write, so that lines of several processes never mix.
bool AppendTraceLine(const std::string& path, const std::string& line);

}  // namespace journix
