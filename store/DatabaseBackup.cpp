#include "store/DatabaseBackup.h"

#include <windows.h>

#include "store/ITProfileDbController.h"
#include "win32/UniqueHandle.h"

namespace {

DatabaseBackupStepHook g_stepHook = nullptr;

// Every change of a file passes here with its outcome, which the hook leaves as it was.
bool Stepped(bool done) {
    if (g_stepHook) {
        const DWORD error = GetLastError();
        g_stepHook();
        SetLastError(error);
    }
    return done;
}

bool IsThere(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Takes the error of the call that just failed, so GetLastError has to be read before another API
// call can change it.
bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A file, not a folder, is at path; its size goes to size.
bool FileSize(const std::string& path, ULONGLONG& size) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    size = (ULONGLONG(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    return true;
}

// An empty file under a set-aside name stands for a file that was not there.
bool IsNoFileMark(const std::string& path) {
    ULONGLONG size = 0;
    return FileSize(path, size) && size == 0;
}

bool HoldsAFile(const std::string& setAside) {
    ULONGLONG size = 0;
    return FileSize(setAside, size) && size != 0;
}

// Renames that reach the disk before they return; a set-aside never replaces anything.
bool MoveAside(const std::string& from, const std::string& to) {
    return Stepped(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0);
}

// One atomic step, so that no instant lacks the file at `to`.
bool MoveBack(const std::string& from, const std::string& to) {
    return Stepped(MoveFileExA(from.c_str(), to.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
}

// True when the file is gone, also when it was never there.
bool Remove(const std::string& path) {
    return Stepped(DeleteFileA(path.c_str()) != 0) || Missing(GetLastError());
}

// A new file of no bytes, on the disk before this returns; false when one is there already.
bool CreateNoFileMark(const std::string& path) {
    bool made = false;
    {
        win32::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        made = file && FlushFileBuffers(file.get());
        if (file && !made) {
            file.reset();
            DeleteFileA(path.c_str());
        }
    }
    return Stepped(made);
}

// The file moved to its set-aside name, or a mark there when it is not there.
bool SetAsideOne(const std::string& file, const std::string& setAside) {
    if (MoveAside(file, setAside)) return true;
    return Missing(GetLastError()) && CreateNoFileMark(setAside);
}

// The file as it was when it was set aside; the mark goes last, so that a step cut short is
// done again by the next open.
bool PutBackOne(const std::string& file, const std::string& setAside) {
    if (IsNoFileMark(setAside)) return Remove(file) && Remove(setAside);
    return MoveBack(setAside, file);
}

}  // namespace

void SetDatabaseBackupStepHook(DatabaseBackupStepHook hook) { g_stepHook = hook; }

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

bool DatabaseBackupFiles::DatabaseThere() const {
    // An import moves P to P.tit in one step, and deletes P.tit or moves it back only once P is
    // there again: at every instant one of them holds the database. P is looked at once more in
    // case an import ended between the first two looks.
    return IsThere(m_database) || HoldsAFile(m_setAsideDatabase) || IsThere(m_database);
}

bool DatabaseThereAt(const char* path) {
    DatabaseBackupFiles files;
    // A path whose set-aside names do not fit is never set aside.
    if (!files.Name(path)) return path && IsThere(path);
    return files.DatabaseThere();
}

ResultCode DatabaseBackupFiles::SetAside() {
    if (UnfinishedImportLeft()) return E_FAIL;
    // A database that cannot be moved (held open, access denied) stops the import here: only a
    // database that is not there is marked as none.
    if (!SetAsideOne(m_database, m_setAsideDatabase)) return E_FAIL;
    if (SetAsideOne(m_backup, m_setAsideBackup)) return 0;
    PutBackOne(m_database, m_setAsideDatabase);
    return E_FAIL;
}

ResultCode DatabaseBackupFiles::Discard() {
    if (!IsThere(m_database)) return PutBack();
    if (!Remove(m_setAsideDatabase)) return E_FAIL;
    // When this fails, the next open deletes it.
    Remove(m_setAsideBackup);
    return 0;
}

ResultCode DatabaseBackupFiles::PutBack() {
    if (!IsThere(m_setAsideDatabase)) return Remove(m_setAsideBackup) ? 0 : E_FAIL;
    if (IsThere(m_setAsideBackup) && !PutBackOne(m_backup, m_setAsideBackup)) return E_FAIL;
    return PutBackOne(m_database, m_setAsideDatabase) ? 0 : E_FAIL;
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
