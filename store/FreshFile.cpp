#include "store/FreshFile.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {

// A name left by a process that ended is passed over for the next sequence number.
constexpr unsigned kAttempts = 64;

// One sequence for every name this process makes.
std::atomic<unsigned long> g_sequence{0};

// The longest paths, terminator included: of the ANSI functions, and of the wide ones in the
// long form.
constexpr size_t kAnsiPathSize = MAX_PATH;
constexpr size_t kLongPathSize = 32767;

// Tries the fresh names in turn: make answers true when it made the name, false with taken set
// when the name was already there, false otherwise.
template <typename Char, typename Make>
bool MakeFresh(const std::basic_string<Char>& folder, const Char* stem, const Char* extension,
               size_t pathSize, std::basic_string<Char>& path, Make&& make) {
    path.clear();
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        char unique[40];
        const int length = std::snprintf(unique, sizeof(unique), ".%lx.%lx",
                                         GetCurrentProcessId(), g_sequence.fetch_add(1));
        std::basic_string<Char> candidate = folder + stem;
        // Dots and hexadecimal digits: the same characters in either width.
        candidate.append(unique, unique + length);
        candidate += extension;
        // Room for what the caller puts behind it is the caller's to test.
        if (candidate.size() >= pathSize) return false;
        bool taken = false;
        if (make(candidate, taken)) {
            path = std::move(candidate);
            return true;
        }
        if (!taken) return false;
    }
    return false;
}

bool AlreadyThere(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

}  // namespace

win32::UniqueFile CreateFreshFile(const std::wstring& folder, const wchar_t* stem,
                                  const wchar_t* extension, std::wstring& path) {
    win32::UniqueFile file;
    auto make = [&](const std::wstring& name, bool& taken) {
        file.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        taken = !file && AlreadyThere(GetLastError());
        return static_cast<bool>(file);
    };
    MakeFresh(folder, stem, extension, kLongPathSize, path, make);
    return file;
}

bool CreateFreshFolder(const std::string& parent, const char* stem, std::string& path) {
    auto make = [](const std::string& name, bool& taken) {
        const bool created = CreateDirectoryA(name.c_str(), nullptr) != 0;
        taken = !created && AlreadyThere(GetLastError());
        return created;
    };
    const bool made = MakeFresh(parent, stem, "", kAnsiPathSize, path, make);
    if (made) path += '\\';
    return made;
}

void RemoveFolderAndFiles(const std::string& folder) {
    WIN32_FIND_DATAA found;
    win32::UniqueFindHandle search(FindFirstFileA((folder + "*").c_str(), &found));
    if (search) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileA((folder + found.cFileName).c_str());
            }
        } while (FindNextFileA(search.get(), &found));
    }
    search.reset();
    RemoveDirectoryA(folder.c_str());
}
