// Reads the events that this test program wrote to the suite's trace log.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct TraceEvent {
    unsigned long processId;
    std::string source;
    unsigned long level;
    unsigned long eventId;
    std::string text;
};

class TraceLog {
public:
    // Marks the end of the log: Events() sees only what is written after this.
    TraceLog();

    // Events written since the mark, in log order; by this process only, unless allProcesses.
    std::vector<TraceEvent> Events(bool allProcesses = false) const;

    // Moves the mark to the current end of the log.
    void Mark();

private:
    std::string m_path;
    unsigned long long m_start;
};

}  // namespace testsupport
