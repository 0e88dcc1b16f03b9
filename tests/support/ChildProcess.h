// A second process for tests that need one: started from a command line, killed if still running
// when the object goes.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts "<this program's folder><program> <arguments>"; false when it cannot be started.
    bool Start(const std::string& program, const std::string& arguments = std::string());

    // Waits for the end; true when it ended within the timeout.
    bool Wait(DWORD timeoutMs);
    void Kill();  // ends it at once, as a crash would, and waits for the end
    DWORD ExitCode() const;

    // Once the process has ended (waiting up to timeoutMs for that), closes this object's handles
    // to it and waits until the process can no longer be opened, which happens only after its
    // last handle is closed. True when it is gone within the timeout. Id() stays valid.
    bool ReleaseWhenGone(DWORD timeoutMs);
    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }

private:
    PROCESS_INFORMATION m_info{};
};

}  // namespace testsupport
