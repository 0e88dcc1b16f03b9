// The files of one database that an import sets aside, and putting them back.
//
//   P           the database file
//   P.bak       the secure database library's own backup of it (the module only moves it)
//   P.tit       the database file, set aside while an import runs
//   P.bak.tit   the library's backup, set aside while an import runs
//
// Outside an import, a P.tit or P.bak.tit belongs to an import that did not finish (its process
// was killed, the machine stopped). Such files are never deleted or written over before the next
// open has settled them, with the database lock held and before the database is read
// (CITProfileDbController::Open, through PutBack).
//
// A file that is not there is set aside as an empty file under its set-aside name: putting that
// back removes what the import wrote there, so a database that had no file, or no library backup,
// has none again. A file of no bytes holds no database or backup either, so it too is put back
// as none.
//
// So a database is there while P or a P.tit that holds bytes is: the first-use build, which gives
// a new database its default profiles, asks DatabaseThere, so that an import that runs or was
// cut never makes a database look new.
//
// The order of the steps lets the files left at any instant tell the next open what to do:
//   setting aside   P, then P.bak          so a P.tit alone means a P.bak as before the import
//   putting back    P.bak, then P          the same
//   discarding      deletes P.tit, then P.bak.tit
// Deleting P.tit is the moment an import takes effect: a P.bak.tit alone is the rest of a discard
// and is deleted, never put back. Every other leftover is put back, which brings P and P.bak back
// exactly as they were before the import.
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
    // The database is there: at P, or set aside by an import that runs or was cut (a P.tit that
    // holds it, not the mark of a database that had no file).
    bool DatabaseThere() const;

    // 0 with P and P.bak set aside (each moved, or marked as not there); E_FAIL, with nothing set
    // aside, when an unfinished import's files are there or a move fails.
    ResultCode SetAside();
    // 0 when the import has taken effect. An import that changed nothing leaves no file at P (the
    // library writes only changes): the set-aside files are then the database after it, and are
    // put back. E_FAIL when P.tit cannot be deleted; the caller then puts it back.
    ResultCode Discard();
    // 0 when P and P.bak are as they were before the import, or, for a discard that had taken
    // effect, when its P.bak.tit is gone. E_FAIL when a step fails; what is left is found again
    // by the next open.
    ResultCode PutBack();

private:
    std::string m_database;
    std::string m_backup;
    std::string m_setAsideDatabase;
    std::string m_setAsideBackup;
};

// The database at path is there, in place or set aside by an import (see DatabaseThere).
bool DatabaseThereAt(const char* path);

// For tests: called after every step of the above that changes a file, so that a test can stop
// an operation there, as a crash would, by throwing from it. Null outside tests.
using DatabaseBackupStepHook = void (*)();
void SetDatabaseBackupStepHook(DatabaseBackupStepHook hook);
