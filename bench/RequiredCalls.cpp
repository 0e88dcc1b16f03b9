// What every public call must do at the system's level, in the library's order:
//   the module's call lock, entered by the entry point and again by its twin;
//   the availability item, one registry read;
//   the feature sets: their key opened, both words read, the key closed;
//   the installation: the install folder item read, Corvanel.dll's attributes queried;
//   the database lock: LockFileEx on the lock file, which stays open between calls (the library
//     opens it once and keeps it, so a per-call open and close would be no floor);
//   the two probes for the set-aside files of an import that did not finish, which every open
//     must make before the database is read;
//   the database read: open, size, read whole, close;
//   for a create, the durable write: a file of the database's size written beside, flushed and
//     renamed over the old one;
//   for a list, the one trace line its end writes: the log folder read from the registry, the
//     local time, the log opened for appending, one write, closed;
//   UnlockFileEx, and the call lock let go.
// Left out as the library's own choices: decryption and encryption and the random nonce, and the
// backup link that the database library makes at every change.
#include "bench/RequiredCalls.h"

#include <cstdio>

#include "ConforaSettings.h"
#include "api/TraceLogger.h"
#include "bench/BenchSupport.h"
#include "suite/journix/TraceLogFile.h"
#include "win32/UniqueHandle.h"

namespace bench {
namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Velto\\Wireless\\Settings";
constexpr char kFeatureSetKey[] = "SOFTWARE\\VELTO\\Wireless\\GUIConfiguration";
constexpr char kModuleFileName[] = "Corvanel.dll";
constexpr char kFloorTraceFile[] = "Journix.floor.log";

std::string ItemName(VELTO_SETTING item) { return std::to_string(static_cast<int>(item)); }

// Every read must succeed: a floor that skipped a failed one would be cheaper than the call.
void Require(bool done, const char* what) {
    if (!done) Fail(what);
}

void ReadDword(HKEY key, const char* subKey, const char* name, const char* what) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    Require(RegGetValueA(key, subKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                ERROR_SUCCESS,
            what);
}

std::string ReadText(const char* subKey, const char* name, const char* what) {
    char text[MAX_PATH] = {};
    DWORD size = sizeof(text) - 1;
    Require(RegGetValueA(HKEY_LOCAL_MACHINE, subKey, name, RRF_RT_REG_SZ, nullptr, text, &size) ==
                    ERROR_SUCCESS &&
                text[0] != '\0',
            what);
    return text;
}

std::string WithBackslash(std::string folder) {
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

// Where the floor's trace lines go: a file of its own in the folder of the trace log.
std::string FloorTracePath() {
    return WithBackslash(ReadText(journix::kTraceKey, journix::kLogFolderValue,
                                  "floor log folder read")) +
           kFloorTraceFile;
}

}  // namespace

RequiredCalls::RequiredCalls(const std::string& databasePath, const std::string& floorPath)
    : m_floorPath(floorPath),
      m_lockPath(floorPath + ".lock"),
      m_tracePath(FloorTracePath()),
      m_bytes(FileSize(databasePath), 0xA5),
      m_readBuffer(m_bytes.size()) {
    InitializeCriticalSection(&m_callLock);
    FloorChange(m_floorPath, m_bytes);
    m_lockFile = CreateFileA(m_lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(m_lockFile != INVALID_HANDLE_VALUE, "floor lock file");
}

RequiredCalls::~RequiredCalls() {
    CloseHandle(m_lockFile);
    DeleteFileA(m_lockPath.c_str());
    DeleteFileA(m_floorPath.c_str());
    DeleteFileA(m_tracePath.c_str());
    DeleteCriticalSection(&m_callLock);
}

void RequiredCalls::Begin() {
    EnterCriticalSection(&m_callLock);
    ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey,
              ItemName(VELTO_SETTING_PUBLIC_API_AVAILABILITY).c_str(), "floor availability read");
    EnterCriticalSection(&m_callLock);

    {
        win32::UniqueRegKey features;
        Require(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFeatureSetKey, 0, KEY_ALL_ACCESS,
                              features.put()) == ERROR_SUCCESS,
                "floor feature set key");
        ReadDword(features.get(), nullptr, "FeatureSet1", "floor feature set read");
        ReadDword(features.get(), nullptr, "FeatureSet2", "floor feature set read");
    }
    const std::string module =
        WithBackslash(ReadText(kSettingsKey, ItemName(VELTO_SETTING_INSTALL_FOLDER).c_str(),
                               "floor install folder read")) +
        kModuleFileName;
    Require(GetFileAttributesA(module.c_str()) != INVALID_FILE_ATTRIBUTES, "floor module query");

    OVERLAPPED at{};
    Require(LockFileEx(m_lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &at) != FALSE,
            "floor lock");
    for (const char* setAside : {".tit", ".bak.tit"}) {
        Require(GetFileAttributesA((m_floorPath + setAside).c_str()) == INVALID_FILE_ATTRIBUTES,
                "floor probe for set-aside files");
    }
    win32::UniqueFile file(CreateFileA(m_floorPath.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    DWORD read = 0;
    Require(file && GetFileSizeEx(file.get(), &size) &&
                ReadFile(file.get(), m_readBuffer.data(), DWORD(size.QuadPart), &read, nullptr) &&
                read == m_readBuffer.size(),
            "floor database read");
}

void RequiredCalls::End() {
    OVERLAPPED at{};
    UnlockFileEx(m_lockFile, 0, 1, 0, &at);
    LeaveCriticalSection(&m_callLock);
    LeaveCriticalSection(&m_callLock);
}

void RequiredCalls::TraceLine() {
    // The log's folder is read at every event, as the trace library does.
    const std::string path = FloorTracePath();
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[160];
    const int length = std::snprintf(
        line, sizeof(line), "%04u-%02u-%02u %02u:%02u:%02u.%03u\t%lu\t%s\t%lu\t%08lX\t%s\r\n",
        now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
        GetCurrentProcessId(), TRACE_SOURCE_NAME, TRACE_LEVEL,
        static_cast<unsigned long>(PROFILE_E_NO_MORE_RECORDS), msg::kNoMoreRecords);
    win32::UniqueFile log(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    Require(log && WriteFile(log.get(), line, DWORD(length), &written, nullptr), "floor trace");
}

void RequiredCalls::Create() {
    Begin();
    FloorChange(m_floorPath, m_bytes);
    End();
}

void RequiredCalls::Count() {
    Begin();
    End();
}

void RequiredCalls::List() {
    Begin();
    TraceLine();
    End();
}

}  // namespace bench
