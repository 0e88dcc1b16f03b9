// The older container writer: a preamble that names the size of the caller's data, then the bytes
// of "temp.enc", with no header. Its files "temp.txt" and "temp.enc" lie in the current folder.
#include <windows.h>

#include "store/ExportContainer.h"
#include "store/FileIo.h"
#include "store/ITProfileDbController.h"
#include "store/StagedFile.h"
#include "win32/UniqueHandle.h"

namespace {

constexpr char kTempText[] = "temp.txt";
constexpr char kTempDatabase[] = "temp.enc";

}  // namespace

ResultCode CITProfileDbController::WriteExportFromTempFile(const char* path, const void* data,
                                                           unsigned long size) {
    {
        win32::UniqueFile text(CreateFileA(kTempText, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!text) return PROFILE_E_TEMP_CREATE_FAILED;
        if ((!data && size) || !WriteWhole(text.get(), data, size)) {
            return PROFILE_E_TEMP_WRITE_FAILED;
        }
    }

    // As the export: the target takes its name only once it is whole.
    StagedFile target;
    if (!target.Create(path)) return E_FAIL;
    win32::UniqueFile source(CreateFileA(kTempDatabase, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source) return E_FAIL;
    const QOS_EXPORT_PREAMBLE preamble = {EXPORT_FORMAT_VERSION, static_cast<std::uint32_t>(size)};
    if (!WriteWhole(target.Handle(), &preamble, sizeof(preamble))) return E_FAIL;

    char piece[EXPORT_TEMP_PIECE_SIZE];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source.get(), piece, sizeof(piece), &read, nullptr)) return E_FAIL;
        if (!WriteWhole(target.Handle(), piece, read)) return E_FAIL;
        if (read < sizeof(piece)) break;
    }
    source.reset();
    if (!target.Commit()) return E_FAIL;
    DeleteFileA(kTempText);
    DeleteFileA(kTempDatabase);
    return 0;
}
