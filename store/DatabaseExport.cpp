// Writing the export container of a controller's database.
#include <windows.h>

#include <cstring>
#include <string>

#include "api/ModuleConfig.h"
#include "store/ExportContainer.h"
#include "store/FileIo.h"
#include "store/ITProfileDbController.h"
#include "store/StagedFile.h"

void CProfileDbController::GetExportKey(std::string& key) {
    const char* passphrase = QosDbPassphrase();
    key = passphrase ? passphrase : "";
}

ResultCode CProfileDbController::BuildExportHeader(QOS_EXPORT_HEADER* header) {
    if (!header) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    header->HashAlg = DBE_HASH_ALG;
    header->EncryptAlg = DBE_ENCRYPT_ALG;
    std::string key;
    GetExportKey(key);
    std::memset(header->Key, 0, sizeof(header->Key));
    std::strncpy(header->Key, key.c_str(), sizeof(header->Key) - 1);
    if (!key.empty()) SecureZeroMemory(&key[0], key.size());
    return 0;
}

ResultCode CProfileDbController::GetDatabaseFileSize(unsigned long* size) {
    if (!size) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    *size = m_engine.GetDatabaseFileSize();
    return 0;
}

ResultCode CProfileDbController::WriteDatabaseBytes(HANDLE file) {
    if (!m_bInitialized || file == INVALID_HANDLE_VALUE || !file) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    unsigned char buffer[EXPORT_COPY_BUFFER_SIZE];
    int cursor = DBE_READ_START_CURSOR;
    for (;;) {
        unsigned long count = 0;
        const int answer = m_engine.GetDatabaseBytes(cursor, buffer, sizeof(buffer), count);
        if (answer != 0 && answer != DBE_LAST_CHUNK) {
            return ReportError(PROFILE_E_READ_FAILED, msg::kReadFailed);
        }
        // The engine never hands out more than the buffer; a count beyond it is a failed read.
        if (count > sizeof(buffer)) return ReportError(PROFILE_E_READ_FAILED, msg::kReadFailed);
        if (!WriteWhole(file, buffer, count)) {
            return ReportError(PROFILE_E_WRITE_FAILED, msg::kWriteFailed);
        }
        if (answer == DBE_LAST_CHUNK) return 0;
        cursor = DBE_READ_NEXT_CURSOR;
    }
}

ResultCode CITProfileDbController::ExportDatabase(const char* path) {
    if (!path) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);

    QOS_EXPORT_HEADER header;
    std::memset(&header, 0, sizeof(header));
    BuildExportHeader(&header);
    unsigned long databaseSize = 0;
    GetDatabaseFileSize(&databaseSize);
    header.DatabaseFileSize = databaseSize;
    const QOS_EXPORT_PREAMBLE preamble = {EXPORT_FORMAT_VERSION, EXPORT_HEADER_SIZE};

    // The container is written beside the target and takes its name only when it is complete:
    // a failed export leaves a file that was at the path as it was, and no partial container.
    StagedFile container;
    if (!container.Create(path)) return E_FAIL;
    if (!WriteWhole(container.Handle(), &preamble, sizeof(preamble))) return E_FAIL;
    if (!WriteWhole(container.Handle(), &header, sizeof(header))) return E_FAIL;
    const ResultCode result = WriteDatabaseBytes(container.Handle());
    if (result != 0) return result;
    return container.Commit() ? 0 : E_FAIL;
}
