// The module entry. It is built into Corvanel.dll alone: test programs that link the module's code
// start it up by calling the start-up functions themselves.
#include <windows.h>

#include "api/ModuleEntry.h"
#include "api/ModuleState.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // The registry and trace libraries come from the common-files folder; the settings and
        // database libraries are found later, at their first call, through the search directory.
        PreloadCommonLibraries(PRELOAD_REGISTRY | PRELOAD_TRACE);
        SetDllDirectoryFromRegistry();
        ClearModuleStateAtLoad();
        break;
    case DLL_PROCESS_DETACH:
        ReleaseModuleObjects();
        break;
    default:
        break;
    }
    // Never makes the load fail.
    return TRUE;
}
