/*
 * Locates the two databases, resets the user one, and gives tests named events to start together.
 * Both paths end in the same file name, and DatabasePath picks between them by mode. Content turns
 * worker, thread and sequence into profile fields, and SameContent and Describe read those fields
 * back. A NamedEvent must still be alive when a child opens it by name, because the two functions
 * at the end open existing events and create none.
 */
#include "tests/entry/EntryTestSupport.h"

#include <shlobj.h>

#include <cstdio>

#include "tests/support/Installation.h"

namespace entrytest {

namespace {
constexpr char kDatabaseFileName[] = "ITQOSProfiles.enc";
}

const char* ModeName(Mode mode) { return mode == Mode::User ? "user" : "itadmin"; }

// Matches the exact lower-case words that ModeName gives; for other text, mode keeps its old
// value.
bool ParseMode(const std::string& text, Mode& mode) {
    if (text == "user") {
        mode = Mode::User;
    } else if (text == "itadmin") {
        mode = Mode::ITAdmin;
    } else {
        return false;
    }
    return true;
}

std::string UserDatabaseFolder() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder))) return {};
    return std::string(folder) + "\\Velto\\Wireless\\WLANProfiles\\";
}

std::string UserDatabasePath() { return UserDatabaseFolder() + kDatabaseFileName; }

std::string ITAdminDatabasePath() {
    return testsupport::MachineText("SOFTWARE\\Velto\\Wireless\\Settings", "0") + "\\It Admin\\" +
           kDatabaseFileName;
}

std::string DatabasePath(Mode mode) {
    return mode == Mode::User ? UserDatabasePath() : ITAdminDatabasePath();
}

bool RemoveUserDatabaseFiles(bool alsoFolders) {
    const std::string folder = UserDatabaseFolder();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    // A folder that is missing counts as already cleared, with or without alsoFolders.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ||
                                               GetLastError() == ERROR_PATH_NOT_FOUND;
    bool removed = true;
    do {
        // In a do-while, continue goes on to the FindNextFileA condition, so directories, "." and
        // ".." among them, are passed over without stalling the search.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string path = folder + found.cFileName;
        // DeleteFileA refuses read-only files, so the attributes are reset first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(path.c_str())) removed = false;
    } while (FindNextFileA(search, &found));
    // An open search handle would keep the folder from being removed below.
    FindClose(search);
    if (removed && alsoFolders) {
        // Without the trailing backslash, find_last_of below meets the separator before
        // WLANProfiles and so yields the Wireless folder.
        const std::string databaseFolder = folder.substr(0, folder.size() - 1);
        removed = RemoveDirectoryA(databaseFolder.c_str()) != FALSE;
        // The result is ignored, because a parent that still holds something else is meant to
        // stay.
        RemoveDirectoryA(databaseFolder.substr(0, databaseFolder.find_last_of('\\')).c_str());
    }
    return removed;
}

// Sequence 300 gives codec 3, rate 10, usage 0 and the bytes 44 and 1, since 300 is 256 + 44.
// ProfileID stays zero.
WLAN_VOIP_QOS_PROFILE Content(unsigned worker, unsigned thread, unsigned sequence) {
    WLAN_VOIP_QOS_PROFILE profile{};
    profile.Codec = sequence % 9;  // G711 to G722.1: frame rates 10, 20 and 30 are valid
    profile.FrameRate = 10 * (1 + (sequence / 9) % 3);
    profile.UsageModel = sequence % 5;
    profile.UseVpn = static_cast<unsigned char>(worker);
    profile.Reserved[0] = static_cast<unsigned char>(thread);
    profile.Reserved[1] = static_cast<unsigned char>(sequence);
    profile.Reserved[2] = static_cast<unsigned char>(sequence >> 8);
    return profile;
}

bool SameContent(const WLAN_VOIP_QOS_PROFILE& a, const WLAN_VOIP_QOS_PROFILE& b) {
    return a.Codec == b.Codec && a.FrameRate == b.FrameRate && a.UsageModel == b.UsageModel &&
           a.UseVpn == b.UseVpn && a.Reserved[0] == b.Reserved[0] &&
           a.Reserved[1] == b.Reserved[1] && a.Reserved[2] == b.Reserved[2];
}

std::string Describe(const WLAN_VOIP_QOS_PROFILE& profile) {
    char text[128];
    std::snprintf(text, sizeof(text), "{id %u codec %u rate %u usage %u vpn %u bytes %u %u %u}",
                  profile.ProfileID, profile.Codec, profile.FrameRate, profile.UsageModel,
                  profile.UseVpn, profile.Reserved[0], profile.Reserved[1], profile.Reserved[2]);
    return text;
}

NamedEvent::NamedEvent(const std::string& purpose) {
    static unsigned counter = 0;
    m_name = "corvanel-entry." + purpose + "." + std::to_string(GetCurrentProcessId()) + "." +
             std::to_string(++counter);
    // Manual reset keeps the event set, so one Set releases all waiting children and also one that
    // starts waiting later.
    m_event.reset(CreateEventA(nullptr, TRUE, FALSE, m_name.c_str()));
}

bool WaitForNamedEvent(const std::string& name, DWORD timeoutMs) {
    win32::UniqueKernelHandle event(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
    return event && WaitForSingleObject(event.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool SetNamedEvent(const std::string& name) {
    win32::UniqueKernelHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    return event && SetEvent(event.get());
}

}  // namespace entrytest
