// The profile database controller that the module uses: every record operation on the profile
// table, the module's own open code and passphrase, and the profile-level operations of the entry
// points.
#pragma once

#include "store/ProfileDbController.h"

// Open's answer when an unfinished import's files could not be put back.
constexpr int DB_OPEN_IMPORT_NOT_ROLLED_BACK = -1;

class CITProfileDbController : public CProfileDbController {
public:
    CITProfileDbController(CEvQOSTraceLogger* logger, const char* name);
    ~CITProfileDbController() override;

    // Set-up with the module's open code and passphrase from the installation's settings;
    // refused with PROFILE_E_INVALID_PARAMETER (traced) while either is missing.
    ResultCode InitDefault(unsigned long* exists);
    // E_FAIL, untraced, for a missing path.
    ResultCode InitFromPath(const char* path);

    // The database lock: the engine's open of the database, 0 when open. When an import that did
    // not finish has left its set-aside files beside the database (see store/DatabaseBackup.h),
    // they are settled while the lock is held and the engine reads the database again, so that
    // every holder of the lock sees the database from before that import, or from after it when
    // it had taken effect. DB_OPEN_IMPORT_NOT_ROLLED_BACK, with the database closed, when they
    // cannot be settled.
    int Open(unsigned long timeoutMs);
    int Close() { return CloseDatabase(); }
    int GetProfileCount() { return GetRecordCount(PROFILE_TABLE); }
    // As EnumProfiles on the profile table, with its raised PROFILE_E_NOT_FOUND.
    ResultCode GetAllProfiles(WLAN_VOIP_QOS_PROFILE** records, unsigned long capacity,
                              unsigned long* delivered = nullptr) {
        return EnumProfiles(records, capacity, PROFILE_TABLE, delivered);
    }
    // PROFILE_E_ALREADY_EXISTS when present, PROFILE_E_NOT_FOUND when absent.
    ResultCode ProfileExists(const char* key) { return RecordExists(key, PROFILE_TABLE); }

    ResultCode AddProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record);
    // Every failure of the update itself becomes PROFILE_E_UPDATE_FAILED.
    ResultCode ModifyProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record);
    ResultCode DeleteProfile(const char* key);
    ResultCode GetProfile(const char* key, WLAN_VOIP_QOS_PROFILE* record);

    // The first ID from 1 upward that names no stored profile: PROFILE_E_NOT_FOUND with *id set
    // to it; PROFILE_E_NO_FREE_ID when every ID below 0x7FFFFFFF is taken; any other answer of
    // the existence test ends the search with that answer.
    ResultCode FindFreeProfileId(unsigned long* id);

    // Export and import. The caller holds the database open (the lock) for the whole call.

    // Writes the export container of the database to path. A file already at path is replaced
    // only by a complete container; after a failure it is as it was, and no partial container
    // is left. PROFILE_E_INVALID_PARAMETER (traced) without a path, E_FAIL when the container
    // cannot be written, else what WriteDatabaseBytes gives.
    ResultCode ExportDatabase(const char* path);
    // The older writer: a preamble naming size, then the bytes of "temp.enc" of the current
    // folder, after data has been written to "temp.txt" there. Both are deleted on success.
    ResultCode WriteExportFromTempFile(const char* path, const void* data, unsigned long size);

    // Replaces every profile of the database by those of the container at path; itAdmin non-zero
    // points the controller at the IT administrator database again first, else at the all-users
    // one. The database files are set aside first and put back after any failure, so a failed
    // import leaves them byte for byte as they were; the open database itself then no longer
    // matches its file and is only to be closed.
    ResultCode ImportDatabase(const char* path, int itAdmin);
    // The exchange: file is the container, positioned behind its header.
    ResultCode ImportProfilesFromFile(const QOS_EXPORT_HEADER* header, HANDLE file);
    // Applies a DB_BACKUP_MODE to the files of the database at path (store/DatabaseBackup.h).
    static ResultCode BackupDatabaseFiles(const char* path, unsigned long mode);
    // Set-up on the temporary database of an import; E_FAIL, untraced, for a missing path.
    ResultCode InitFromExportHeader(const char* path, const QOS_EXPORT_HEADER* header);

    // 1 when the file search finds the path (a folder only with acceptDirectory), else 0.
    int FileExists(const char* path, int acceptDirectory);

    int RefreshProfileCount();
    const char* GetDatabasePath() const { return m_szDbPath; }
    int ReturnsZero() { return 0; }

protected:
    unsigned long m_nProfileCount;        // written by RefreshProfileCount only
    CEvQOSTraceLogger* m_pITTraceLogger;  // not owned; handed on to helper controllers
};
