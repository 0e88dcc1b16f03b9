// Helper program: holds a database open for the lock tests.
//   vaultrec_holder <database path> <ready event name> <hold ms, 0: until killed>
// Signals the event once the database is open; exits 0 after closing it, 2 when Open fails.
#include <windows.h>

#include <cstdlib>

#include "tests/suite/VaultrecTestSupport.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    testsupport::LoadInstalledSuite();
    vaultrectest::TestEngine engine;
    if (engine.Open(vaultrectest::kOpenCode, argv[1], 3000) != 0) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!ready || !SetEvent(ready)) return 3;
    CloseHandle(ready);
    const DWORD holdMs = strtoul(argv[3], nullptr, 10);
    Sleep(holdMs ? holdMs : INFINITE);
    return engine.Close() == 0 ? 0 : 4;
}
