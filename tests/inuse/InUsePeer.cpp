// Stands in for the suite's other processes: makes or opens the in-use table and records uses,
// then tells the test that it is done and stays, exits, or waits to be told to exit.
//   inuse_peer <event name> <step>...
// Steps, in the order given:
//   create            Create the table (or open it when it exists)
//   open              OpenExisting
//   lock:<profile>    LockProfile of the profile by this process
//   hold              take the table's mutex and keep it
// then the test's event <event name> is set, and a last step may follow:
//   stay              block until killed
//   until-go          exit once the event "<event name>.go" is set
// Without a last step the program exits at once. Exit codes: 0 done, 2 bad arguments,
// 3 a step failed; in both failures the event is never set.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "inuse/ProfileListLayout.h"
#include "inuse/ProfileListSharedMemory.h"

namespace {

bool SetNamedEvent(const std::string& name) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (!event) return false;
    BOOL set = SetEvent(event);
    CloseHandle(event);
    return set != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string eventName = argv[1];
    CQOSProfileListSharedMemory table;
    HANDLE heldMutex = nullptr;

    int step = 2;
    for (; step < argc; ++step) {
        const std::string arg = argv[step];
        if (arg == "create") {
            if (!table.Create()) return 3;
        } else if (arg == "open") {
            if (!table.OpenExisting()) return 3;
        } else if (arg.rfind("lock:", 0) == 0) {
            DWORD profile = std::strtoul(arg.c_str() + 5, nullptr, 10);
            if (!table.LockProfile(profile, static_cast<LONG>(GetCurrentProcessId()), 0)) return 3;
        } else if (arg == "hold") {
            heldMutex = OpenMutexA(SYNCHRONIZE, FALSE, QOS_PROFILE_LIST_MUTEX_NAME);
            if (!heldMutex || WaitForSingleObject(heldMutex, INFINITE) != WAIT_OBJECT_0) return 3;
        } else {
            break;
        }
    }
    // An unknown step must not be reported as done: the test would go on as if it had run.
    const std::string last = step < argc ? argv[step] : "";
    if (!last.empty() && ((last != "stay" && last != "until-go") || step + 1 < argc)) return 2;
    if (!SetNamedEvent(eventName)) return 3;

    if (last == "stay") {
        Sleep(INFINITE);
    } else if (last == "until-go") {
        HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (eventName + ".go").c_str());
        if (!go) return 3;
        WaitForSingleObject(go, INFINITE);
        CloseHandle(go);
    }
    if (heldMutex) {
        ReleaseMutex(heldMutex);
        CloseHandle(heldMutex);
    }
    return 0;
}
