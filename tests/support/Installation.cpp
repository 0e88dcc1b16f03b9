/*
 * Answers where the installed suite and its data lie, from registry values, shell folders and the
 * running program's own path, and prepares the process to load the suite's libraries. The registry
 * and shell folder lookups give an empty text on failure.
 */
#include "tests/support/Installation.h"

#include <shlobj.h>

#include "store/ProfileDbController.h"

namespace testsupport {

std::string MachineText(const char* key, const char* value) {
    char text[MAX_PATH] = {};
    DWORD size = sizeof(text) - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return std::string();
    }
    return text;
}

std::string InstallFolder() { return MachineText("SOFTWARE\\Velto\\Wireless\\Settings", "1"); }
std::string SuiteBinFolder() { return MachineText("SOFTWARE\\Velto\\Wireless", "QuarinBinDir"); }

std::string CommonFolder() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, folder))) {
        return std::string();
    }
    return std::string(folder) + "\\Velto\\WirelessCommon";
}

std::string ThisProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path);
    // Without a backslash, npos + 1 wraps to 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string AllUsersDatabasePath() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder))) {
        return std::string();
    }
    // No separator is added before the subfolder constant, so it has to begin with its own.
    return std::string(folder) + QOS_ALL_USERS_SUBFOLDER + "\\" + QOS_DB_FILE_NAME;
}

void LoadInstalledSuite() {
    // The handles are not kept: both libraries stay loaded until the process ends.
    LoadLibraryA((CommonFolder() + "\\Hivora.dll").c_str());
    LoadLibraryA((CommonFolder() + "\\Journix.dll").c_str());
    SetDllDirectoryA(SuiteBinFolder().c_str());
}

}  // namespace testsupport
