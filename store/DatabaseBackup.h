// The files of one database that an import sets aside, and putting them back.
//
//   P           the database file
//   P.bak       the secure database library's own backup of it (the module only moves it)
//   P.tit       the database file, set aside while an import runs
//   P.bak.tit   the library's backup, set aside while an import runs
//
// Outside an import, a P.tit or P.bak.tit belongs to an import that did not finish (its process
// was killed, the machine stopped): P.tit is then the whole database from before that import and
// P may be missing or half imported. Such files are never deleted or written over: they are put
// back, with the database lock held, before the database is read (CITProfileDbController::Open).
//
// A database that has no file yet (the library may write it only at the first change) is set
// aside as a P.tit of no bytes: putting that back removes what the import wrote at P, so a
// database that had no file has none again. A database file of no bytes holds no database
// either, so it too is put back as none.
//
// The order of the steps keeps that rule true at every instant: setting aside moves P.bak before
// P, so P.tit appears last; discarding deletes P.bak.tit before P.tit, so P.tit goes last and its
// deletion is the moment the import takes effect; putting back moves P.tit over P in one step
// before P.bak.tit over P.bak.
#pragma once

#include <string>

#include "api/ResultCodes.h"

enum DB_BACKUP_MODE : unsigned long {
    DB_BACKUP_CREATE = 1,   // set the database and its library backup aside
    DB_BACKUP_DISCARD = 2,  // the import took effect: delete what was set aside
    DB_BACKUP_RESTORE = 3,  // put back what was set aside, in place of what the import left
};

constexpr char DB_LIBRARY_BACKUP_SUFFIX[] = ".bak";
constexpr char DB_SET_ASIDE_SUFFIX[] = ".tit";

class DatabaseBackupFiles {
public:
    // The four names of the database at path; false for a missing path or when a name would not
    // fit in MAX_PATH - 1 characters (names are never cut: a cut name could be another file's).
    bool Name(const char* path);

    // An unfinished import's files lie beside the database.
    bool UnfinishedImportLeft() const;

    // 0 with P (and P.bak, when there is one) set aside, or with an empty P.tit for a P that is
    // not there; E_FAIL, with nothing set aside, when an unfinished import's files are there or a
    // move fails.
    ResultCode SetAside();
    // 0 when the import has taken effect. An import that changed nothing leaves no file at P (the
    // library writes only changes): the set-aside files are then the database after it, and are
    // put back. E_FAIL when P.tit cannot be deleted; the caller then puts it back.
    ResultCode Discard();
    // 0 when P.tit (if any) is back at P and P.bak.tit (if any) at P.bak; a P.bak that the import
    // made beside a database that had none goes. E_FAIL when a move fails; what is left is found
    // again by the next open.
    ResultCode PutBack();

private:
    // An empty P.tit stands for a database that had no file.
    bool SetAsideMarksNoDatabase() const;
    ResultCode PutBackNoDatabase();
    // P.bak.tit back at P.bak; without one, when the database was put back, a P.bak that the
    // import made goes.
    ResultCode PutBackLibraryBackup(bool databasePutBack);

    std::string m_database;
    std::string m_backup;
    std::string m_setAsideDatabase;
    std::string m_setAsideBackup;
};
