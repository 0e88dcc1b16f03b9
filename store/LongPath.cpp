#include "store/LongPath.h"

#include <windows.h>

namespace {

const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kLongUncPrefix = L"\\\\?\\UNC\\";
const std::wstring kDevicePrefix = L"\\\\.\\";
const std::wstring kUncPrefix = L"\\\\";

bool StartsWith(const std::wstring& text, const std::wstring& start) {
    return text.compare(0, start.size(), start) == 0;
}

// As the ANSI file functions read it, so that a double-byte character is never split.
std::wstring Widened(const char* path) {
    const int size = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (size <= 1) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], size) != size) return {};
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
    // The long form is taken literally: there is nothing to resolve.
    if (wide.empty() || StartsWith(wide, kLongPrefix)) return wide;
    const std::wstring full = FullPath(wide);
    if (full.empty()) return {};
    if (StartsWith(full, kLongPrefix)) return full;
    // "\\.\" names the same objects as "\\?\", with the limit.
    if (StartsWith(full, kDevicePrefix)) return kLongPrefix + full.substr(kDevicePrefix.size());
    if (StartsWith(full, kUncPrefix)) return kLongUncPrefix + full.substr(kUncPrefix.size());
    return kLongPrefix + full;
}
