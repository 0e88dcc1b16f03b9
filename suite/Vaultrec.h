// The suite's secure database library Vaultrec.dll: an encrypted, authenticated record store in
// one file, as its callers see it.
//
// Results are 0 for success unless a member says otherwise. Record calls take a key (a NUL-terminated
// text, compared byte for byte) and a table number.
#pragma once

#ifdef VAULTREC_BUILD
#define VAULTREC_API __declspec(dllexport)
#else
#define VAULTREC_API __declspec(dllimport)
#endif

constexpr unsigned long DBE_HASH_ALG = 1;     // SHA-256 key derivation
constexpr unsigned long DBE_ENCRYPT_ALG = 3;  // AES-256-GCM
constexpr int DBE_READ_START_CURSOR = 0;      // GetDatabaseBytes: the first chunk
constexpr int DBE_READ_NEXT_CURSOR = 1;       // GetDatabaseBytes: the chunk after the last one
constexpr int DBE_LAST_CHUNK = 37;            // GetDatabaseBytes: this chunk is the last one

class VAULTREC_API CSecureDbEngine {
public:
    CSecureDbEngine();
    virtual ~CSecureDbEngine();

    // Passphrase and algorithms of the databases this object opens from now on.
    int EnableEncryption(const char* passphrase, unsigned long hashAlg, unsigned long encryptAlg);

    // Opens the database at path and holds it until Close: the lock between processes and between
    // engine objects. Waits up to timeoutMs while another holder has it open. A missing file
    // opens as a new, empty database, and the file exists afterwards.
    int Open(const char* openCode, const char* path, unsigned long timeoutMs);
    int Close();

    unsigned long GetRecordCount(unsigned short table);
    int GetFirstRecordID(char* key, unsigned long size, unsigned short table);
    int GetNextRecordID(char* key, unsigned long size, unsigned short table);
    int GetFirstRecord(void* buffer, unsigned long size, unsigned short table);
    int GetNextRecord(void* buffer, unsigned long size, unsigned short table);

    int Exists(const char* key, unsigned short table);  // 1 when present
    int Get(const char* key, void* buffer, unsigned long size, unsigned short table);
    int Save(const char* key, const char* version, const void* data, unsigned long size,
             unsigned short table);
    int Update(const char* key, const void* data, unsigned long size, unsigned short table);
    int Delete(const char* key, unsigned short table);

    int LockRecord(const char* key, unsigned short table);
    int UnlockRecord(const char* key, unsigned short table);
    int IsLockedByAnotherUser(const char* key, unsigned short table);  // 1 when another holds it

    unsigned long GetDatabaseFileSize();
    // The database file's bytes in chunks of at most size bytes: 0 while more follow,
    // DBE_LAST_CHUNK with the last one (count may be 0), anything else on failure.
    int GetDatabaseBytes(int cursor, void* buffer, unsigned long size, unsigned long& count);

    CSecureDbEngine(const CSecureDbEngine&) = delete;
    CSecureDbEngine& operator=(const CSecureDbEngine&) = delete;

private:
    struct State;
    State* m_state;  // everything else lives behind this, so the object's layout stays fixed
};
