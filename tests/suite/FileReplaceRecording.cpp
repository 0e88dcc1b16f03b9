/*
 * Puts recording functions in place of the FlushFileBuffers and MoveFileExA imports of
 * Vaultrec.dll. Each one notes its call as text and then passes it on to the original, except that
 * a flush set to fail returns an error without reaching the system. The list, the failure switch
 * and the original pointers are globals, because a Win32 replacement gets no object pointer; so
 * use one recording at a time. The list outlives the object until the next construction clears it.
 */
#include "tests/suite/FileReplaceRecording.h"

#include <windows.h>

#include <cctype>

namespace vaultrectest {
namespace {

std::vector<std::string> g_calls;
bool g_failFlushes = false;
decltype(&FlushFileBuffers) g_flush = nullptr;
decltype(&MoveFileExA) g_move = nullptr;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A path that cannot be resolved or does not fit is used as given. Lower-casing lets entries from
// differently spelled names compare equal.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return Lower(length && length < MAX_PATH ? full : path);
}

// The name of the file behind the handle, as a full path without the "\\?\" prefix.
std::string NameOf(HANDLE file) {
    char name[MAX_PATH + 8] = {};
    const DWORD length = GetFinalPathNameByHandleA(file, name, sizeof(name), VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof(name)) return "<unnamed>";
    std::string text = name;
    if (text.compare(0, 4, "\\\\?\\") == 0) text.erase(0, 4);
    return Lower(text);
}

BOOL WINAPI RecordingFlushFileBuffers(HANDLE file) {
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    // The size is taken at the time of the flush, so data written later shows as a smaller number
    // here.
    g_calls.push_back(FileReplaceRecording::FlushEntry(NameOf(file), size_t(size.QuadPart)));
    if (g_failFlushes) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return g_flush(file);
}

BOOL WINAPI RecordingMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    g_calls.push_back(FileReplaceRecording::MoveEntry(from, to));
    return g_move(from, to, flags);
}

HMODULE Engine() { return GetModuleHandleA("Vaultrec.dll"); }

}  // namespace

FileReplaceRecording::FileReplaceRecording()
    : m_flush(Engine(), "kernel32.dll", "FlushFileBuffers",
              reinterpret_cast<void*>(&RecordingFlushFileBuffers)),
      m_move(Engine(), "kernel32.dll", "MoveFileExA", reinterpret_cast<void*>(&RecordingMoveFileExA)) {
    g_calls.clear();
    g_failFlushes = false;
    g_flush = m_flush.Original<decltype(g_flush)>();
    g_move = m_move.Original<decltype(g_move)>();
}

// The switch is global, so it is turned off here lest it reach a later recording's flushes.
FileReplaceRecording::~FileReplaceRecording() { g_failFlushes = false; }

const std::vector<std::string>& FileReplaceRecording::Calls() { return g_calls; }

void FileReplaceRecording::FailFlushes(bool fail) { g_failFlushes = fail; }

std::string FileReplaceRecording::FlushEntry(const std::string& path, size_t size) {
    return "Flush(" + FullPath(path) + "," + std::to_string(size) + ")";
}

std::string FileReplaceRecording::MoveEntry(const std::string& from, const std::string& to) {
    return "Move(" + FullPath(from) + "," + FullPath(to) + ")";
}

}  // namespace vaultrectest
