// Helper program of the crash test: applies the crash sequence from a given step on, one change
// per step, until it is killed, and publishes the last step whose call has returned.
//   vaultrec_crash_writer <database path> <progress mapping name> <first step> hold|reopen
// "hold" keeps the database open across the steps; "reopen" opens and closes it around each.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "tests/suite/CrashSequence.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
    if (argc != 5) return 1;
    testsupport::LoadInstalledSuite();
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[2]);
    if (!mapping) return 2;
    auto* progress =
        static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    if (!progress) return 2;
    const unsigned first = strtoul(argv[3], nullptr, 10);
    const bool reopen = strcmp(argv[4], "reopen") == 0;

    vaultrectest::TestEngine engine;
    if (!reopen && engine.Open(vaultrectest::kOpenCode, argv[1], 3000) != 0) return 3;
    for (unsigned step = first; step < first + 100000; ++step) {
        if (reopen && engine.Open(vaultrectest::kOpenCode, argv[1], 3000) != 0) return 3;
        if (vaultrectest::ApplyCrashStep(engine, step) != 0) return 4;
        InterlockedExchange(const_cast<LONG*>(progress), LONG(step));
        if (reopen && engine.Close() != 0) return 5;
    }
    return 0;
}
