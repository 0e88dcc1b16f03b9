#include "api/PathChecks.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "win32/UniqueHandle.h"

namespace {

// Each of folder, name and extension fits a part buffer of 256 bytes with its terminator.
constexpr size_t kPartMaxLength = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path: drive ("C:"), folder (up to and including the last separator), name,
// extension (from the last dot behind the folder). All empty when a part is too long.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string extension;

    explicit PathParts(const char* path) {
        const char* rest = path;
        // A lead byte's partner is never a colon, so the second byte decides.
        if (path[0] && !IsDBCSLeadByte(static_cast<BYTE>(path[0])) && path[1] == ':') {
            drive.assign(path, 2);
            rest = path + 2;
        }
        // Walked by characters, so that the trail byte of a double-byte character is never
        // taken for a separator or a dot.
        const char* nameStart = rest;
        const char* lastDot = nullptr;
        const char* end = rest;
        for (; *end; end = CharNextA(end)) {
            if (IsSeparator(*end)) {
                nameStart = end + 1;
                lastDot = nullptr;  // a dot before the last separator belongs to the folder
            } else if (*end == '.') {
                lastDot = end;
            }
        }
        const char* nameEnd = lastDot ? lastDot : end;
        folder.assign(rest, nameStart);
        name.assign(nameStart, nameEnd);
        extension.assign(nameEnd, end);
        if (folder.size() > kPartMaxLength || name.size() > kPartMaxLength ||
            extension.size() > kPartMaxLength) {
            drive.clear();
            folder.clear();
            name.clear();
            extension.clear();
        }
    }
};

}  // namespace

int FileExists(const char* path) {
    if (!path) return 0;
    WIN32_FIND_DATAA found;
    win32::UniqueFindHandle search(FindFirstFileA(path, &found));
    return search ? 1 : 0;
}

int ValidateFilePath(const char* path, int forWrite) {
    if (!path) return 0;
    if (!forWrite) return FileExists(path);

    const PathParts parts(path);
    // A non-empty folder ends with its separator already.
    const std::string location = parts.drive + parts.folder;
    if (location.empty() || parts.name.empty()) return 0;
    return GetFileAttributesA(location.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
