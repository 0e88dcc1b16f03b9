/*
 * Redirects the common application data folder by writing its path under two Explorer keys of
 * HKEY_LOCAL_MACHINE, after creating the folders if asked.
 */
#include "tests/support/ShellFolders.h"

#include <windows.h>

namespace testsupport {
namespace {

bool SetShellFolderValue(const char* subkey, const std::string& path) {
    const std::string key =
        std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\") + subkey;
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG rc = RegSetValueExA(handle, "Common AppData", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1));
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

}  // namespace

bool SetCommonAppDataFolder(const std::string& path) {
    return SetShellFolderValue("User Shell Folders", path) &&
           SetShellFolderValue("Shell Folders", path);
}

bool MoveCommonAppData(const std::string& path) {
    // Starting at 3 skips the root: "C:\a\b" creates "C:\a", then at npos the whole path. Levels
    // that already exist make CreateDirectoryA fail, which does no harm here.
    for (size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos) break;
    }
    return SetCommonAppDataFolder(path);
}

}  // namespace testsupport
