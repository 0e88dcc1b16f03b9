// Drives an inuse_peer process: starts it with its steps and waits until it has done them.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/ChildProcess.h"

namespace inusetest {

class PeerProcess {
public:
    PeerProcess();
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts the peer with the steps (see InUsePeer.cpp) and waits until it has done them;
    // false when it could not be started or ended before that.
    bool Run(const std::string& steps);
    // Lets a peer that runs "until-go" exit, and waits for its end.
    bool Go();
    // Waits for the end of a peer that exits by itself.
    bool Wait() { return m_process.Wait(kTimeoutMs); }
    // Ends the peer at once, wherever it is.
    void Kill() { m_process.Kill(); }
    // After the end: drops the last handle to the peer and waits until it cannot be opened.
    bool ReleaseWhenGone() { return m_process.ReleaseWhenGone(kTimeoutMs); }

    LONG Id() const { return static_cast<LONG>(m_process.Id()); }
    DWORD ExitCode() const { return m_process.ExitCode(); }

private:
    static constexpr DWORD kTimeoutMs = 10000;

    testsupport::ChildProcess m_process;
    std::string m_eventName;
    HANDLE m_ready;
    HANDLE m_go;
};

}  // namespace inusetest
