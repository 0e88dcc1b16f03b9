// The profile database controller: one secure database engine, the location of one database file
// and its open code, with keyed record operations that turn the engine's answers into the module's
// result codes and trace every failure that has a message.
#pragma once

#include <memory>
#include <string>

#include "Corvanel.h"
#include "api/ResultCodes.h"
#include "suite/Vaultrec.h"

class CEvQOSTraceLogger;

constexpr unsigned short PROFILE_TABLE = 1;            // the table that holds the profiles
constexpr char PROFILE_RECORD_VERSION[] = "10.0.0.0";  // version text of every new record
constexpr char QOS_DB_FILE_NAME[] = "ITQOSProfiles.enc";
// The all-users database folder, under the common application data folder.
constexpr char QOS_ALL_USERS_SUBFOLDER[] = "\\Velto\\Wireless\\WLANProfiles";
constexpr unsigned long DB_OPEN_TIMEOUT_MS = 3000;     // every open of a database waits this long

// Key buffers hold at most PROFILE_KEY_MAX_LENGTH characters and the NUL: the engine lists keys
// into buffers of this size. A longer key is refused, never cut, so every operation sees the
// same key.
constexpr unsigned PROFILE_KEY_BUFFER_SIZE = 256;
constexpr unsigned PROFILE_KEY_MAX_LENGTH = PROFILE_KEY_BUFFER_SIZE - 1;

constexpr unsigned DB_PATH_SIZE = 260;       // folder and database path fields
constexpr unsigned DB_OPEN_CODE_SIZE = 65;   // open code field
constexpr unsigned DB_OPEN_CODE_MAX_LENGTH = 63;

class CProfileDbController {
public:
    virtual ~CProfileDbController();
    CProfileDbController(const CProfileDbController&) = delete;
    CProfileDbController& operator=(const CProfileDbController&) = delete;

    // Sets all 20 bytes of the record to 0; returns 0.
    virtual int ClearProfile(WLAN_VOIP_QOS_PROFILE* record);
    // Prepares the database folder in m_szFolder; non-zero when it is ready.
    virtual int GetDatabaseFolder();

    // The open is the database lock between processes; the controller never opens or closes on
    // its own. Both give the engine's answer unchanged, 0 for success.
    int OpenDatabase(unsigned long timeoutMs);
    int CloseDatabase();
    void SetTimeout(unsigned long timeoutMs) { m_dwTimeout = timeoutMs; }

    // -1 while not set up.
    int GetRecordCount(unsigned short table);

    // Traces the code and text when there is a logger; returns the code.
    ResultCode ReportError(ResultCode code, const char* text);

    // Record operations. Each refuses with PROFILE_E_INVALID_PARAMETER (traced) while the
    // controller is not set up, for a missing argument and for a key longer than
    // PROFILE_KEY_MAX_LENGTH; the engine always receives a lower-cased copy of the key.

    // PROFILE_E_ALREADY_EXISTS or PROFILE_E_NOT_FOUND, untraced: answers, not failures.
    ResultCode RecordExists(const char* key, unsigned short table);
    // As RecordExists; when the record exists, the caller's key is lower-cased in place as well.
    ResultCode RecordExistsLowerKey(char* key, unsigned short table);
    ResultCode RecordExistsChecked(const char* key, unsigned short table);

    // The caller's record is written only when the read succeeds.
    ResultCode GetProfile(const char* key, WLAN_VOIP_QOS_PROFILE* record, unsigned short table);
    ResultCode GetRecord(const char* key, void* buffer, unsigned long size, unsigned short table);
    // As GetProfile without the set-up test; the enumeration reads through it.
    ResultCode GetProfileUnchecked(const char* key, WLAN_VOIP_QOS_PROFILE* record,
                                   unsigned short table);

    ResultCode SaveProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record,
                           unsigned short table);
    ResultCode SaveRecord(const char* key, const void* buffer, unsigned long size,
                          unsigned short table);
    // Refuses a record that another user holds locked, then holds the record lock around the
    // update.
    ResultCode UpdateProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record,
                             unsigned short table);
    ResultCode UpdateRecord(const char* key, const void* buffer, unsigned long size,
                            unsigned short table);
    // Takes the record lock, deletes; unlocks only after a failed delete (a deleted record has
    // no lock left to release).
    ResultCode DeleteRecord(const char* key, unsigned short table);

    ResultCode GetFirstRecord(void* buffer, unsigned long size, unsigned short table);
    ResultCode GetNextRecord(void* buffer, unsigned long size, unsigned short table);

    // Copies every record of the table, in the engine's listing order, into the records that
    // the first elements of the array point to; at most capacity of them. *delivered (when
    // given) receives how many were written. Results: 0 for an empty table,
    // PROFILE_E_NO_MORE_RECORDS after a complete listing or a full array, and
    // PROFILE_E_INVALID_PARAMETER before set-up or without an array. A listed record that cannot
    // be read raises PROFILE_E_NOT_FOUND as a RaisedCode; the records copied before stay copied.
    ResultCode EnumProfiles(WLAN_VOIP_QOS_PROFILE** records, unsigned long capacity,
                            unsigned short table, unsigned long* delivered = nullptr);

    // The record as one line of XML, cut to fit the output; always 0.
    int ProfileToXml(const WLAN_VOIP_QOS_PROFILE* record, char* output, unsigned long size);

    // Set-up. Each refuses with PROFILE_E_INVALID_PARAMETER (traced), changing nothing, when an
    // argument, the open code or the module's database passphrase is missing, or a text is too
    // long for its field.

    // The database file fileName in the all-users folder, which is created where missing. When
    // no file exists at the database path, *exists is set to 0; otherwise it is not written.
    ResultCode InitDefault(unsigned long* exists, const char* fileName, const char* openCode);
    // The database file at path (at most DB_PATH_SIZE - 1 characters); creates nothing.
    ResultCode InitFromPath(const char* path, const char* openCode);

    // The all-users database folder, created level by level and hidden, with a trailing
    // backslash. The output holds size + 1 bytes: the folder text may use size bytes with its
    // NUL, and the backslash takes one more. Non-zero when the folder is ready.
    int BuildDatabaseFolder(char* output, unsigned long size);
    // 1 when the folder exists at the end; every missing level below the root is created.
    static int CreateDirectoryTree(const char* path);
    // Non-zero when the folder exists at the end.
    static int EnsureDirectory(const char* path);
    // The IT administrator database path: "It Admin" under the folder of settings item 0, else
    // "Velto\Wireless\IT Admin" under the program files folder. The last level of the folder is
    // created where missing. Non-zero with the path in path; 0 when the folder cannot be made, path
    // then holding the folder without the file name (or nothing when no folder could be named).
    static int GetITAdminDatabasePath(std::string& path);

    // What set-up left, for callers that report or test it.
    const char* DatabaseFolder() const { return m_szFolder; }
    const char* DatabasePath() const { return m_szDbPath; }
    bool IsInitialized() const { return m_bInitialized != 0; }
    const char* Name() const { return m_pszName.get(); }

protected:
    // A controller is always one of its derived kinds.
    CProfileDbController(CEvQOSTraceLogger* logger, const char* name);

    CSecureDbEngine m_engine;
    char m_szFolder[DB_PATH_SIZE];
    char m_szDbPath[DB_PATH_SIZE];
    char m_szOpenCode[DB_OPEN_CODE_SIZE];
    unsigned long m_dwTimeout;  // kept for callers that set it; the open takes its own timeout
    unsigned char m_bInitialized;
    char m_szVersion[20];       // never filled; only the XML form shows it
    CEvQOSTraceLogger* m_pTraceLogger;  // not owned; may be null
    std::unique_ptr<char[]> m_pszName;  // copy of the constructor's name; may be null

private:
    ResultCode LockedUpdate(const char* key, const void* data, unsigned long size,
                            unsigned short table);
    ResultCode StoreNew(const char* key, const void* data, unsigned long size,
                        unsigned short table);
    ResultCode ReadInto(const char* key, void* buffer, unsigned long size, unsigned short table);
};
