// Exports into long folders: targets that the export's path test takes and that a plain
// CreateFileA reaches (up to 259 characters), in folders where a staged file beside the target
// has a longer name than that. Shared by the controller's tests and the entry points' tests.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

namespace storetest {

struct LongFolderCase {
    const char* name;
    size_t folderLength;  // drive and separators included
    size_t targetLength;
};

inline void PrintTo(const LongFolderCase& c, std::ostream* os) { *os << c.name; }

// Up to the longest folder that the path test takes: 255 characters behind the drive.
inline const LongFolderCase kLongFolderCases[] = {
    {"Folder240Target259", 240, 259}, {"Folder244Target259", 244, 259},
    {"Folder250Target252", 250, 252}, {"Folder250Target259", 250, 259},
    {"Folder254Target259", 254, 259}, {"Folder257Target258", 257, 258},
    {"Folder257Target259", 257, 259},
};

// "C:\exchange\fff...\" of length characters, made when it is not there.
inline std::string MakeLongFolder(size_t length) {
    const std::string parent = "C:\\exchange\\";
    CreateDirectoryA(parent.c_str(), nullptr);
    const std::string folder = parent + std::string(length - parent.size() - 1, 'f') + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The path of length characters in folder: "nnn.qos", or only fill characters when shorter.
inline std::string TargetOfLength(const std::string& folder, size_t length, char fill = 'n') {
    const size_t name = length - folder.size();
    return folder + (name > 4 ? std::string(name - 4, fill) + ".qos" : std::string(name, fill));
}

}  // namespace storetest
