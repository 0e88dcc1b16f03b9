#include "store/LongPath.h"

#include <windows.h>

#include <string_view>

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kNtPrefix = L"\\??\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPrefix = L"\\\\";

// The ANSI file functions read a path into room for MAX_PATH characters and refuse a longer one
// (ERROR_FILENAME_EXCED_RANGE), so that they open nothing for it.
constexpr size_t kAnsiPathLength = MAX_PATH;

bool StartsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\.\" or "\\?\", either separator in each place: a path that names a device or a file below
// one, and keeps that form in its full path.
bool IsDeviceForm(std::wstring_view path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
           (path[2] == L'.' || path[2] == L'?') && IsSeparator(path[3]);
}

// text with its first `length` characters replaced by prefix.
std::wstring Prefixed(std::wstring_view prefix, std::wstring_view text, size_t length = 0) {
    std::wstring result(prefix);
    result += text.substr(length);
    return result;
}

// As the ANSI file functions read it now: in the code page that the process set them to
// (SetFileApisToOEM), and so that a double-byte character is never split.
std::wstring Widened(const char* path) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int size = MultiByteToWideChar(codePage, 0, path, -1, nullptr, 0);
    if (size <= 1) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, 0, path, -1, &wide[0], size) != size) return {};
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

// What the file functions open for path: relative parts resolved, slashes turned into
// backslashes, trailing dots and spaces of the last part dropped.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    return full;
}

}  // namespace

std::wstring LongPathOf(const char* path) {
    if (!path) return {};
    const std::wstring wide = Widened(path);
    if (wide.size() > kAnsiPathLength) return {};
    // The file functions hand both "\\?\" and "\??\" to the system as they stand, with nothing
    // resolved; "\??\" is the system's own name for the same prefix.
    if (wide.empty() || StartsWith(wide, kLongPrefix)) return wide;
    if (StartsWith(wide, kNtPrefix)) return Prefixed(kLongPrefix, wide, kNtPrefix.size());
    const std::wstring full = FullPath(wide);
    if (full.empty()) return {};
    // A DOS device name ("C:\folder\nul.qos" is "\\.\nul") names no file in its folder and has
    // no long form with a folder to stage in: the text is used as the file functions read it.
    if (StartsWith(full, kDevicePrefix) && !IsDeviceForm(wide)) return wide;
    if (StartsWith(full, kLongPrefix)) return full;
    // "\\.\" names the same objects as "\\?\"; only the latter is free of the length limit.
    if (StartsWith(full, kDevicePrefix)) return Prefixed(kLongPrefix, full, kDevicePrefix.size());
    if (StartsWith(full, kUncPrefix)) return Prefixed(kLongUncPrefix, full, kUncPrefix.size());
    return Prefixed(kLongPrefix, full);
}
