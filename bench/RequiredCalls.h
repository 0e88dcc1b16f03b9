// The floor of a public create, count and list: the system calls that any faithful build of them
// has to make, made here directly, without Corvanel.dll or the suite's libraries. Whatever a call
// costs beyond them is the library's own work: its decryption and encryption, its record
// handling, and the calls of its own choosing (see RequiredCalls.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class RequiredCalls {
public:
    // The database file is mirrored by floorPath, a file of its size that the floor reads and
    // rewrites; its lock file is floorPath + ".lock", and trace lines go to a file of their own
    // beside the trace log. All of them are removed at the end.
    RequiredCalls(const std::string& databasePath, const std::string& floorPath);
    ~RequiredCalls();
    RequiredCalls(const RequiredCalls&) = delete;
    RequiredCalls& operator=(const RequiredCalls&) = delete;

    void Create();
    void Count();
    void List();

private:
    // From the module's call lock to the database read, as every call begins.
    void Begin();
    // The database unlocked and the call lock let go.
    void End();
    void TraceLine();

    std::string m_floorPath;
    std::string m_lockPath;
    std::string m_tracePath;
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_readBuffer;
    HANDLE m_lockFile = INVALID_HANDLE_VALUE;
    CRITICAL_SECTION m_callLock;
};

}  // namespace bench
