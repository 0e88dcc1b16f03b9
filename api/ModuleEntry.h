// Start-up of the module: what its entry does when a host loads the library, and two helpers that
// the entry itself does not call.
#pragma once

#include <windows.h>

// Which of the suite's common libraries PreloadCommonLibraries loads and UnloadCommonLibraries
// frees; each lies in the common-files folder "\Velto\WirelessCommon\".
enum PRELOAD_FLAGS : unsigned {
    PRELOAD_CRYPTO = 1,        // "Libeay32.dll"
    PRELOAD_REGISTRY = 2,      // "Hivora.dll"
    PRELOAD_TRACE = 4,         // "Hivora.dll", then "Journix.dll"
    PRELOAD_UI_RESOURCES = 8,  // "Skinbank.dll"
};

// Loads the flagged libraries from the common-files folder by full path, so that the first call
// into them binds to these copies. Failures go unnoticed; the handles are not kept.
void PreloadCommonLibraries(unsigned flags);

// Frees once each flagged library that is in the process under its file name.
void UnloadCommonLibraries(unsigned flags);

// Points the DLL search directory at HKLM\SOFTWARE\Velto\Wireless "QuarinBinDir", where the
// settings and database libraries lie; an empty text when the value cannot be read.
void SetDllDirectoryFromRegistry();

// Points the DLL search directory at the common-files folder; the result of SetDllDirectoryA, or
// FALSE when the shell cannot give that folder.
BOOL SetDllDirectoryToCommonFolder();
