/*
 * Runs a helper program beside the test program and follows it to its end through one
 * PROCESS_INFORMATION. Start fills that structure, Wait, Kill and ExitCode work on its process
 * handle, and ReleaseWhenGone gives up both handles but keeps the process id. A null process
 * handle means nothing is held, so Start is accepted again after a successful release.
 */
#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <vector>

#include "tests/support/Installation.h"

namespace testsupport {
namespace {

constexpr int kStartAttempts = 3;

}  // namespace

ChildProcess::~ChildProcess() {
    if (!m_info.hProcess) return;
    // A zero timeout only asks whether the process still runs; one that has ended is not
    // terminated.
    if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) Kill();
    CloseHandle(m_info.hThread);
    CloseHandle(m_info.hProcess);
}

bool ChildProcess::Start(const std::string& program, const std::string& arguments) {
    if (m_info.hProcess) return false;
    std::string path = ThisProgramFolder() + program;
    std::string command = "\"" + path + "\"";
    if (!arguments.empty()) command += " " + arguments;
    // CreateProcessA wants a writable command line, so the text goes into a buffer with its own
    // terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // On a loaded machine a start under Wine fails now and then; the next try goes through.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &m_info)) {
            return true;
        }
        // Clears the structure so that a failed start leaves no handle for the destructor to
        // close.
        m_info = PROCESS_INFORMATION{};
        std::fprintf(stderr, "%s did not start (error %lu), attempt %d\n", program.c_str(),
                     GetLastError(), attempt);
        if (attempt == kStartAttempts) return false;
        Sleep(200);
    }
}

bool ChildProcess::Wait(DWORD timeoutMs) {
    return m_info.hProcess && WaitForSingleObject(m_info.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

void ChildProcess::Kill() {
    if (!m_info.hProcess) return;
    TerminateProcess(m_info.hProcess, 9);
    WaitForSingleObject(m_info.hProcess, INFINITE);
}

bool ChildProcess::ReleaseWhenGone(DWORD timeoutMs) {
    if (m_info.hProcess) {
        if (WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
        m_info.hThread = nullptr;
        m_info.hProcess = nullptr;
    }
    // A zero id means no process was ever started.
    if (m_info.dwProcessId == 0) return false;
    // Polling gets its own timeoutMs after the wait above, so a call with 1000 can last about 2000
    // ms.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HANDLE probe = OpenProcess(PROCESS_ALL_ACCESS, FALSE, m_info.dwProcessId);
        if (!probe) return true;
        CloseHandle(probe);
        if (GetTickCount64() >= deadline) return false;
        Sleep(10);
    }
}

DWORD ChildProcess::ExitCode() const {
    // STILL_ACTIVE is also the answer when no handle is held, before Start or after
    // ReleaseWhenGone.
    DWORD code = STILL_ACTIVE;
    if (m_info.hProcess) GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

}  // namespace testsupport
