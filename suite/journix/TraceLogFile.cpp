/*
 * Finds the trace log through the registry and appends lines to it, opening and closing the file
 * for each line. Nothing is kept between calls, so a changed folder setting counts from the next
 * lookup.
 */
#include "suite/journix/TraceLogFile.h"

#include <windows.h>

#include "win32/UniqueHandle.h"

namespace journix {

std::string TraceLogPath() {
    char folder[MAX_PATH] = {};
    DWORD size = sizeof(folder) - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kTraceKey, kLogFolderValue, RRF_RT_REG_SZ, nullptr,
                     folder, &size) != ERROR_SUCCESS || folder[0] == '\0') {
        return std::string();
    }
    std::string path(folder);
    // "C:\Logs" and "C:\Logs\" thus lead to the same file.
    if (path.back() != '\\') path += '\\';
    return path + kLogFileName;
}

bool AppendTraceLine(const std::string& path, const std::string& line) {
    // With append access alone, the system puts each write at the current end of the file, even
    // when other processes have just added lines.
    win32::UniqueFile file(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return ok && written == line.size();
}

}  // namespace journix
