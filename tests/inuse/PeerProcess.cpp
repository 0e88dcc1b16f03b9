/*
 * Starts a peer process and steers it through two uniquely named events: one reports its steps
 * done, the other lets it exit.
 */
#include "tests/inuse/PeerProcess.h"

namespace inusetest {

PeerProcess::PeerProcess() {
    static unsigned counter = 0;
    m_eventName = "inuse_peer." + std::to_string(GetCurrentProcessId()) + "." +
                  std::to_string(++counter);
    m_ready = CreateEventA(nullptr, TRUE, FALSE, m_eventName.c_str());
    m_go = CreateEventA(nullptr, TRUE, FALSE, (m_eventName + ".go").c_str());
}

PeerProcess::~PeerProcess() {
    m_process.Kill();
    if (m_ready) CloseHandle(m_ready);
    if (m_go) CloseHandle(m_go);
}

bool PeerProcess::Run(const std::string& steps) {
    if (!m_ready || !m_go) return false;
    if (!m_process.Start("inuse_peer.exe", m_eventName + " " + steps)) return false;
    HANDLE waits[2] = {m_ready, m_process.Handle()};
    // If both handles are signalled the lower index wins, so a peer that finishes its steps and
    // exits at once still counts as done.
    return WaitForMultipleObjects(2, waits, FALSE, kTimeoutMs) == WAIT_OBJECT_0;
}

bool PeerProcess::Go() {
    return SetEvent(m_go) && m_process.Wait(kTimeoutMs);
}

}  // namespace inusetest
