// Exports into long folders: targets that the export's path test takes and that a plain
// CreateFileA reaches (up to 259 characters), in folders where a staged file beside the target
// has a longer name than that. Shared by the controller's tests and the entry points' tests.
#pragma once

#include <gtest/gtest.h>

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

// Makes folder "C:\exchange\fff...\" of length characters when it is not there, and fails unless
// it then is a folder: a folder that is missing would pass for one refused for its length.
inline testing::AssertionResult MakeLongFolder(size_t length, std::string& folder) {
    const std::string parent = "C:\\exchange\\";
    folder = parent + std::string(length - parent.size() - 1, 'f') + "\\";
    for (const std::string& path : {parent, folder}) {
        if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return testing::AssertionFailure()
                   << "cannot make " << path << ": error " << GetLastError();
        }
        // Seen through the long form, whatever the ANSI functions take.
        const std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return testing::AssertionFailure() << "no folder at " << path;
        }
    }
    return testing::AssertionSuccess();
}

// The path of length characters in folder: "nnn.qos", or only fill characters when shorter.
inline std::string TargetOfLength(const std::string& folder, size_t length, char fill = 'n') {
    const size_t name = length - folder.size();
    return folder + (name > 4 ? std::string(name - 4, fill) + ".qos" : std::string(name, fill));
}

}  // namespace storetest
