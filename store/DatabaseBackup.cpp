/*
 * Renames a database and its library backup out of the way, and later deletes or restores them.
 * BackupDatabaseFiles builds the names afresh on each call and picks the step by mode, so which
 * files exist on disk is the only state carried between calls, and a restore can run in a later
 * process. Name must succeed first, since the other methods work on the paths it stores.
 */
#include "store/DatabaseBackup.h"

#include <windows.h>

#include "store/ITProfileDbController.h"
#include "win32/UniqueHandle.h"

namespace {

bool IsThere(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Renames that reach the disk before they return; a set-aside never replaces anything.
bool MoveAside(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

// One atomic step, so that no instant lacks the file at `to`.
bool MoveBack(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Takes the error of the call that just failed, so GetLastError has to be read before another API
// call can change it.
bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A new file of no bytes, on the disk before this returns; false when one is there already.
bool CreateEmptyFile(const std::string& path) {
    win32::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (FlushFileBuffers(file.get())) return true;
    // The handle shares nothing, so it must be closed before the file can be deleted.
    file.reset();
    DeleteFileA(path.c_str());
    return false;
}

}  // namespace

bool DatabaseBackupFiles::Name(const char* path) {
    if (!path || !*path) return false;
    m_database = path;
    m_backup = m_database + DB_LIBRARY_BACKUP_SUFFIX;
    m_setAsideDatabase = m_database + DB_SET_ASIDE_SUFFIX;
    m_setAsideBackup = m_backup + DB_SET_ASIDE_SUFFIX;
    // This is the longest of the four names, so one test covers them all: a path of 251 characters
    // gives 251 + 4 + 4 = 259 and passes, 252 gives 260 and fails.
    return m_setAsideBackup.size() < MAX_PATH;
}

bool DatabaseBackupFiles::UnfinishedImportLeft() const {
    return IsThere(m_setAsideDatabase) || IsThere(m_setAsideBackup);
}

ResultCode DatabaseBackupFiles::SetAside() {
    if (UnfinishedImportLeft()) return E_FAIL;
    const bool backupSetAside = MoveAside(m_backup, m_setAsideBackup);
    if (!backupSetAside && !Missing(GetLastError())) return E_FAIL;
    if (MoveAside(m_database, m_setAsideDatabase)) return 0;
    if (Missing(GetLastError()) && CreateEmptyFile(m_setAsideDatabase)) return 0;
    if (backupSetAside) MoveBack(m_setAsideBackup, m_backup);
    return E_FAIL;
}

ResultCode DatabaseBackupFiles::Discard() {
    if (!IsThere(m_database)) return PutBack();
    DeleteFileA(m_setAsideBackup.c_str());
    if (!DeleteFileA(m_setAsideDatabase.c_str()) && !Missing(GetLastError())) return E_FAIL;
    return 0;
}

ResultCode DatabaseBackupFiles::PutBack() {
    // Tested first, because the move below would put the empty mark at the database's name as if
    // it were a database.
    if (SetAsideMarksNoDatabase()) return PutBackNoDatabase();
    bool databasePutBack = false;
    if (IsThere(m_setAsideDatabase)) {
        if (!MoveBack(m_setAsideDatabase, m_database)) return E_FAIL;
        databasePutBack = true;
    }
    return PutBackLibraryBackup(databasePutBack);
}

bool DatabaseBackupFiles::SetAsideMarksNoDatabase() const {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    // Both size halves count: a file of exactly 4 GiB has a low half of 0 but a high half of 1,
    // and is no mark.
    return GetFileAttributesExA(m_setAsideDatabase.c_str(), GetFileExInfoStandard, &attributes) &&
           !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           attributes.nFileSizeHigh == 0 && attributes.nFileSizeLow == 0;
}

ResultCode DatabaseBackupFiles::PutBackNoDatabase() {
    // The mark goes last: a put-back that is cut short is found and done again at the next open.
    if (!DeleteFileA(m_database.c_str()) && !Missing(GetLastError())) return E_FAIL;
    if (PutBackLibraryBackup(true) != 0) return E_FAIL;
    if (!DeleteFileA(m_setAsideDatabase.c_str()) && !Missing(GetLastError())) return E_FAIL;
    return 0;
}

ResultCode DatabaseBackupFiles::PutBackLibraryBackup(bool databasePutBack) {
    if (IsThere(m_setAsideBackup)) return MoveBack(m_setAsideBackup, m_backup) ? 0 : E_FAIL;
    // With no set-aside database found, a lone backup is kept, as nothing shows that the import
    // made it.
    if (databasePutBack) DeleteFileA(m_backup.c_str());
    return 0;
}

ResultCode CITProfileDbController::BackupDatabaseFiles(const char* path, unsigned long mode) {
    DatabaseBackupFiles files;
    if (!files.Name(path)) return E_FAIL;
    switch (mode) {
        case DB_BACKUP_CREATE:
            return files.SetAside();
        case DB_BACKUP_DISCARD:
            return files.Discard();
        case DB_BACKUP_RESTORE:
            return files.PutBack();
        default:
            return 0;
    }
}
