#include "api/ModuleEntry.h"

#include <shlobj.h>

#include <cstring>

#include "win32/UniqueHandle.h"

namespace {

constexpr unsigned kPathSize = 260;  // at most 259 characters and the NUL
constexpr char kCommonSubfolder[] = "\\Velto\\WirelessCommon";
constexpr char kSuiteKey[] = "SOFTWARE\\Velto\\Wireless";
constexpr char kSuiteBinValue[] = "QuarinBinDir";

// The flagged libraries in the order in which they are loaded and freed. The registry library
// comes once, whether one or both of its flags are given.
template <typename Action>
void ForEachCommonLibrary(unsigned flags, Action action) {
    if (flags & PRELOAD_CRYPTO) action("Libeay32.dll");
    if (flags & (PRELOAD_REGISTRY | PRELOAD_TRACE)) action("Hivora.dll");
    if (flags & PRELOAD_TRACE) action("Journix.dll");
    if (flags & PRELOAD_UI_RESOURCES) action("Skinbank.dll");
}

// Appends text to the NUL-terminated path when the whole fits; false, with the path unchanged,
// when it does not.
bool AppendWhole(char (&path)[kPathSize], const char* text) {
    const size_t used = std::strlen(path);
    const size_t length = std::strlen(text);
    if (used + length >= kPathSize) return false;
    std::memcpy(path + used, text, length + 1);
    return true;
}

// The common program files folder with the suite's subfolder appended (and a trailing backslash
// when asked); false when the shell cannot give the folder or the whole does not fit.
bool CommonSuiteFolder(char (&folder)[kPathSize], bool trailingBackslash) {
    char shellFolder[kPathSize] = {};
    if (!SHGetSpecialFolderPathA(nullptr, shellFolder, CSIDL_PROGRAM_FILES_COMMON, FALSE)) {
        return false;
    }
    std::memset(folder, 0, sizeof(folder));
    return AppendWhole(folder, shellFolder) && AppendWhole(folder, kCommonSubfolder) &&
           (!trailingBackslash || AppendWhole(folder, "\\"));
}

}  // namespace

void PreloadCommonLibraries(unsigned flags) {
    char folder[kPathSize];
    if (!CommonSuiteFolder(folder, true)) return;
    ForEachCommonLibrary(flags, [&folder](const char* fileName) {
        char path[kPathSize] = {};
        // A path cut short would name another file: such a library is not loaded.
        if (AppendWhole(path, folder) && AppendWhole(path, fileName)) LoadLibraryA(path);
    });
}

void UnloadCommonLibraries(unsigned flags) {
    ForEachCommonLibrary(flags, [](const char* fileName) {
        char name[kPathSize] = {};
        AppendWhole(name, fileName);
        if (HMODULE loaded = GetModuleHandleA(name)) FreeLibrary(loaded);
    });
}

void SetDllDirectoryFromRegistry() {
    char folder[kPathSize] = {};
    win32::UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
        // One byte short of the buffer: a value that fills the query without a NUL is still
        // ended by the last byte.
        DWORD size = kPathSize - 1;
        if (RegQueryValueExA(key.get(), kSuiteBinValue, nullptr, nullptr,
                             reinterpret_cast<BYTE*>(folder), &size) != ERROR_SUCCESS) {
            folder[0] = '\0';
        }
    }
    key.reset();
    // Also when empty: that takes the current folder out of the search order.
    SetDllDirectoryA(folder);
}

BOOL SetDllDirectoryToCommonFolder() {
    char folder[kPathSize];
    if (!CommonSuiteFolder(folder, false)) return FALSE;
    return SetDllDirectoryA(folder);
}
