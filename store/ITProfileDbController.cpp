/*
 * Narrows the base controller's record operations to PROFILE_TABLE, adding null-key checks and,
 * before an add or a modify, an existence test. InitDefault or InitFromPath comes first, since the
 * record operations refuse until set-up has succeeded. Open then takes the database lock and
 * undoes what an unfinished import left, so profiles are meant to be read and written between Open
 * and Close.
 */
#include "store/ITProfileDbController.h"

#include <windows.h>

#include "api/ModuleConfig.h"
#include "store/DatabaseBackup.h"
#include "store/ProfileKey.h"
#include "win32/UniqueHandle.h"

namespace {

constexpr unsigned long kFirstIdOutOfRange = 0x7FFFFFFF;

}  // namespace

CITProfileDbController::CITProfileDbController(CEvQOSTraceLogger* logger, const char* name)
    : CProfileDbController(logger, name), m_nProfileCount(0), m_pITTraceLogger(logger) {}

CITProfileDbController::~CITProfileDbController() = default;

ResultCode CITProfileDbController::InitDefault(unsigned long* exists) {
    return CProfileDbController::InitDefault(exists, QOS_DB_FILE_NAME, QosDbOpenCode());
}

ResultCode CITProfileDbController::InitFromPath(const char* path) {
    if (!path) return E_FAIL;
    return CProfileDbController::InitFromPath(path, QosDbOpenCode());
}

ResultCode CITProfileDbController::AddProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record) {
    if (!key) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    // Any answer but PROFILE_E_ALREADY_EXISTS goes on to SaveProfile, which makes the set-up and
    // key tests again: a key that is too long is refused there, and traced twice.
    if (ProfileExists(key) == PROFILE_E_ALREADY_EXISTS) {
        return ReportError(PROFILE_E_ALREADY_EXISTS, msg::kAlreadyExists);
    }
    return SaveProfile(key, record, PROFILE_TABLE);
}

ResultCode CITProfileDbController::ModifyProfile(const char* key,
                                                 const WLAN_VOIP_QOS_PROFILE* record) {
    if (!key) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    if (ProfileExists(key) != PROFILE_E_ALREADY_EXISTS) {
        return ReportError(PROFILE_E_NOT_FOUND, msg::kNotFound);
    }
    // The trace then holds two entries, the specific cause from UpdateProfile and this general
    // code; the caller sees only the general one.
    if (UpdateProfile(key, record, PROFILE_TABLE) != 0) {
        return ReportError(PROFILE_E_UPDATE_FAILED, msg::kUpdateFailed);
    }
    return 0;
}

ResultCode CITProfileDbController::DeleteProfile(const char* key) {
    if (!key) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    return DeleteRecord(key, PROFILE_TABLE);
}

ResultCode CITProfileDbController::GetProfile(const char* key, WLAN_VOIP_QOS_PROFILE* record) {
    if (!key) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    return CProfileDbController::GetProfile(key, record, PROFILE_TABLE);
}

ResultCode CITProfileDbController::FindFreeProfileId(unsigned long* id) {
    if (!id) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    *id = 1;
    // With 1, 2 and 4 stored, the loop tests 1 and 2 and stops at 3 with PROFILE_E_NOT_FOUND,
    // which here means success.
    for (;;) {
        char key[PROFILE_KEY_TEXT_SIZE];
        FormatProfileKey(*id, key);
        const ResultCode result = RecordExistsLowerKey(key, PROFILE_TABLE);
        if (result == PROFILE_E_NOT_FOUND) return result;  // the ID names no profile: use it
        // The last ID tested is 0x7FFFFFFE; the increment after it reaches the limit and ends the
        // search.
        if (++*id == kFirstIdOutOfRange) return PROFILE_E_NO_FREE_ID;
        if (result != PROFILE_E_ALREADY_EXISTS) return result;
    }
}

int CITProfileDbController::Open(unsigned long timeoutMs) {
    int opened = OpenDatabase(timeoutMs);
    DatabaseBackupFiles files;
    // Another import may end the same way while the lock is let go for the reread.
    while (opened == 0 && files.Name(m_szDbPath) && files.UnfinishedImportLeft()) {
        // The files are put back while this open still holds the lock. The close comes before the
        // failure return, so that answer finds the database closed.
        const bool putBack = files.PutBack() == 0;
        // The engine read the file at the path as it found it, or made a new one there.
        CloseDatabase();
        if (!putBack) return DB_OPEN_IMPORT_NOT_ROLLED_BACK;
        opened = OpenDatabase(timeoutMs);
    }
    return opened;
}

int CITProfileDbController::FileExists(const char* path, int acceptDirectory) {
    if (!path) {
        ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
        return 0;
    }
    WIN32_FIND_DATAA found;
    // A path with wildcards is judged by its first match only.
    win32::UniqueFindHandle search(FindFirstFileA(path, &found));
    if (!search) return 0;
    if (acceptDirectory) return 1;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

int CITProfileDbController::RefreshProfileCount() {
    const int count = GetRecordCount(PROFILE_TABLE);
    m_nProfileCount = static_cast<unsigned long>(count);
    return count;
}
