#include "suite/vaultrec/DurableFile.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "suite/vaultrec/EngineResults.h"
#include "suite/vaultrec/UniqueHandles.h"

namespace vaultrec {
namespace {

constexpr DWORD kReplaceFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
// The information class of NtSetInformationFile that adds a name (a hard link) to a file.
constexpr auto kFileLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);

int WriteAndFlush(const std::string& path, const std::vector<uint8_t>& bytes) {
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return kErrIo;
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return kErrIo;
        }
        done += written;
    }
    return FlushFileBuffers(file.get()) ? kOk : kErrIo;
}

enum class LinkResult { kLinked, kNoSource, kFailed };

// In one step, `link` becomes a second name of the file at `path`, replacing whatever had that
// name (the native link call with ReplaceIfExists; CreateHardLink cannot replace).
LinkResult LinkReplacing(const std::string& path, const std::string& link) {
    UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? LinkResult::kNoSource
                   : LinkResult::kFailed;
    }
    wchar_t wide[MAX_PATH];
    wchar_t full[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH)) {
        return LinkResult::kFailed;
    }
    const DWORD length = GetFullPathNameW(wide, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return LinkResult::kFailed;
    std::wstring name = full;
    if (name.compare(0, 4, L"\\\\?\\") == 0) {
        name = L"\\??\\" + name.substr(4);
    } else if (name.compare(0, 2, L"\\\\") == 0) {
        name = L"\\??\\UNC\\" + name.substr(2);
    } else {
        name = L"\\??\\" + name;
    }
    const ULONG nameBytes = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::vector<uint8_t> buffer(offsetof(FILE_LINK_INFORMATION, FileName) + nameBytes);
    auto* info = reinterpret_cast<FILE_LINK_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = nameBytes;
    memcpy(info->FileName, name.data(), nameBytes);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtSetInformationFile(file.get(), &status, info, ULONG(buffer.size()),
                                                 kFileLinkInformation);
    return result >= 0 ? LinkResult::kLinked : LinkResult::kFailed;
}

// The file at path becomes path + ".bak" as well, dropping the old backup in the same step; the
// file at path itself is not touched. Where the one-step link fails, a link (else a copy) made
// beside the backup is renamed over it. Best effort: the change goes ahead without it.
void KeepBackup(const std::string& path) {
    const std::string backup = path + ".bak";
    switch (LinkReplacing(path, backup)) {
        case LinkResult::kLinked:
        case LinkResult::kNoSource:
            return;
        case LinkResult::kFailed:
            break;
    }
    const std::string next = backup + ".new";
    DeleteFileA(next.c_str());
    if (!CreateHardLinkA(next.c_str(), path.c_str(), nullptr) &&
        !CopyFileA(path.c_str(), next.c_str(), FALSE)) {
        DeleteFileA(next.c_str());
        return;
    }
    if (!MoveFileExA(next.c_str(), backup.c_str(), kReplaceFlags)) DeleteFileA(next.c_str());
}

}  // namespace

int ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                  bool& missing) {
    bytes.clear();
    missing = false;
    // Others may rename or delete the file while it is read; they only ever replace it whole.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        missing = GetLastError() == ERROR_FILE_NOT_FOUND;
        return missing ? kOk : kErrIo;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return kErrIo;
    if (static_cast<unsigned long long>(size.QuadPart) > limit) return kErrTooLarge;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) {
            bytes.clear();
            return kErrIo;
        }
        done += read;
    }
    return kOk;
}

int ReplaceFileDurably(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string next = path + ".new";
    int result = WriteAndFlush(next, bytes);
    if (result != kOk) {
        DeleteFileA(next.c_str());
        return result;
    }
    KeepBackup(path);
    if (!MoveFileExA(next.c_str(), path.c_str(), kReplaceFlags)) {
        DeleteFileA(next.c_str());
        return kErrIo;
    }
    return kOk;
}

}  // namespace vaultrec
