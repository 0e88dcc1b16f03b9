// CSecureDbEngine: the record store behind Vaultrec.dll.
//
// FILE FORMAT. One file per database; all integers little-endian:
//   offset  size  field
//        0     4  magic "VRDB"
//        4     4  format version, 1
//        8     4  key-derivation hash: 1 = SHA-256 (DBE_HASH_ALG)
//       12     4  cipher: 3 = AES-256-GCM (DBE_ENCRYPT_ALG)
//       16     4  key-derivation iterations (20,000 when written; refused above 1,000,000)
//       20    16  salt, random, made with the file and kept by every rewrite
//       36    12  GCM nonce, random, new for every rewrite
//       48     4  n, the size of the sealed record set
//       52     n  the record set, AES-256-GCM ciphertext
//     52+n    16  GCM tag over the ciphertext, with the 52 header bytes as additional data
// The file is exactly 68 + n bytes; anything else, an unknown magic, version or algorithm, or a
// tag that does not match (a wrong passphrase or open code, or any altered byte) makes Open fail
// and leaves the file as it was. The key is PBKDF2-HMAC-SHA-256 (our own, over CNG's HMAC) of
// "vaultrec key v1", NUL, then the passphrase and the open code each behind its u32 length, with
// the file's salt and iteration count. An engine object keeps up to four derived keys, by secret,
// salt and cost, so reopening a database costs no second derivation.
// The record set, once decrypted: u32 count, then per record, in listing order, u16 table,
// u16 key length, u16 version length, u32 data length, key, version text, data; texts without
// terminator. A record set that is not exactly that (or holds a key twice) is refused too.
//
// ORDER. Records are listed per table in the order in which they were first saved; an update
// keeps a record's place, a delete ends it (saving the key again puts it last). The file keeps
// that order, so it survives Close and Open. Enumeration cursors (one for keys, one for records)
// stay valid while records change.
//
// LOCKING. Open takes the database lock: an exclusive LockFileEx lock on byte 0 of the lock
// file, the database path with ".lock" appended (created when missing), held until Close, the
// engine object's end or the process's end. Byte-range locks belong to a handle, so the lock
// excludes other processes and other engine objects alike, also on one thread; Open polls it
// (1 ms, later 5 ms) until its timeout. The system drops it with the holder's handles, so a
// crashed holder leaves no stale lock; the lock file stays on disk, locks nothing by itself, and
// stays open (unlocked, without delete sharing) in the engine object between its opens of the
// same database. Record locks belong to the engine object that took them; since the open is
// exclusive, no other user can hold one (IsLockedByAnotherUser answers 0).
//
// CHANGES. The database file is never held open: Open reads it whole (a missing file in an
// existing folder becomes a new, empty database, written at once); each Save, Update or Delete
// writes the whole database to path + ".new", flushes it, makes the current file also the backup
// path + ".bak" (a hard link put in place of the old backup in one step; a copy where links
// fail), and renames the new file over the path (MoveFileEx, REPLACE_EXISTING | WRITE_THROUGH:
// atomic). A crash at any instant leaves the old or the new file whole at the path, never none;
// a left-over ".new" is simply written over next time. A change whose write fails is undone in
// memory too. Because the path is written by name, the database file and its backup may be
// renamed away or deleted while the database is open: the next change writes a new file with the
// whole record set at the path (and, with nothing at the path, makes no backup). Close writes
// nothing; the next Open reads whatever file is then at the path.
//
// Answers: see EngineResults.h. Get and GetFirstRecord/GetNextRecord fail with
// kErrBufferTooSmall, copying nothing and leaving the cursor, when the data does not fit; a
// larger buffer keeps its bytes beyond the data. Key buffers receive at most size - 1
// characters and a NUL (a longer key is cut). GetDatabaseBytes reads the file as it is on disk
// at cursor 0 and hands it out from that snapshot, in chunks of the caller's size; the last chunk
// (answer 37) is the one that reaches the end, and asking on past the end gives 37 with no bytes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "suite/Vaultrec.h"
#include "suite/vaultrec/DatabaseImage.h"
#include "suite/vaultrec/DatabaseKeyCache.h"
#include "suite/vaultrec/DatabaseLock.h"
#include "suite/vaultrec/DurableFile.h"
#include "suite/vaultrec/EngineResults.h"
#include "suite/vaultrec/KeyDerivation.h"
#include "suite/vaultrec/RecordSet.h"
#include "suite/vaultrec/SecretBytes.h"

using namespace vaultrec;

namespace {

// Nothing thrown inside the library leaves it: only allocations can throw here.
template <typename Body>
int Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return kErrNoMemory;
    }
}

// The length of a key the store can hold; 0 for none.
size_t KeyLength(const char* key) {
    if (!key) return 0;
    const size_t length = strnlen(key, kMaxKeyLength + 1);
    return length <= kMaxKeyLength ? length : 0;
}

int CopyKey(const RecordSet::View& record, char* key, unsigned long size) {
    const size_t length = std::min<size_t>(record.keySize, size - 1);
    memcpy(key, record.key, length);
    key[length] = '\0';
    return kOk;
}

int CopyData(const RecordSet::View& record, void* buffer, unsigned long size) {
    if (record.dataSize > size) return kErrBufferTooSmall;
    if (record.dataSize) {
        if (!buffer) return kErrInvalidArgument;
        memcpy(buffer, record.data, record.dataSize);
    }
    return kOk;
}

}  // namespace

struct CSecureDbEngine::State {
    // Settings for the databases opened from now on.
    bool encryptionEnabled = false;
    std::string passphrase;
    unsigned long hashAlg = 0;
    unsigned long cipherAlg = 0;
    DatabaseKeyCache keys;

    // The open database.
    bool open = false;
    std::string path;
    DatabaseLock lock;
    ImageHeader header;
    std::shared_ptr<const AesGcmKey> key;
    RecordSet records;
    std::set<std::pair<unsigned short, std::string>> recordLocks;
    RecordSet::Cursor keyCursor;
    RecordSet::Cursor recordCursor;
    std::vector<uint8_t> outgoing;  // GetDatabaseBytes: the file as read at cursor 0
    size_t outgoingOffset = 0;
    bool outgoingActive = false;

    ~State() {
        CloseDatabase();
        WipeSecret(passphrase);
    }

    void CloseDatabase() {
        records.Clear();
        recordLocks.clear();
        keyCursor = RecordSet::Cursor();
        recordCursor = RecordSet::Cursor();
        outgoing.clear();
        outgoingOffset = 0;
        outgoingActive = false;
        key.reset();
        path.clear();
        open = false;
        lock.Release();
    }

    // Writes the records in memory as the database file.
    int Commit() {
        return Guarded([&] {
            SecretBytes plaintext = records.Serialize();
            std::vector<uint8_t> image;
            int result = SealImage(header, *key, plaintext, image);
            if (result == kOk) result = ReplaceFileDurably(path, image);
            if (result == kOk) records.Rebase(std::move(plaintext));
            return result;
        });
    }

    // With the lock held: reads the database at databasePath, or makes a new one there.
    int Load(const char* databasePath, const char* openCode) {
        std::vector<uint8_t> image;
        bool missing = false;
        int result = ReadWholeFile(databasePath, kMaxImageSize, image, missing);
        if (result != kOk) return result;

        std::string secret = KeyMaterial(passphrase.c_str(), openCode);
        path = databasePath;
        if (missing) {
            header = ImageHeader();
            header.hashAlg = hashAlg;
            header.cipherAlg = cipherAlg;
            result = RandomBytes(header.salt, sizeof(header.salt));
            if (result == kOk) result = keys.Get(secret, header.salt, header.iterations, key);
            WipeSecret(secret);
            records.Clear();
            if (result == kOk) result = Commit();
            return result;
        }

        result = ParseImageHeader(image, header);
        if (result == kOk && (header.hashAlg != hashAlg || header.cipherAlg != cipherAlg)) {
            result = kErrBadFile;
        }
        if (result == kOk) result = keys.Get(secret, header.salt, header.iterations, key);
        WipeSecret(secret);
        if (result != kOk) return result;
        SecretBytes plaintext;
        result = OpenImage(image, header, *key, plaintext);
        if (result == kOk) result = RecordSet::Parse(std::move(plaintext), records);
        return result;
    }

    // Hands out the record after the cursor; the cursor moves only when it was handed out.
    template <typename Deliver>
    int Advance(RecordSet::Cursor& cursor, unsigned short table, Deliver&& deliver) {
        if (!cursor.active || cursor.table != table) return kErrNoMoreRecords;
        RecordSet::View view;
        RecordSet::Cursor next;
        if (!records.PeekNext(cursor, view, next)) return kErrNoMoreRecords;
        const int result = deliver(view);
        if (result == kOk) cursor = next;
        return result;
    }
};

CSecureDbEngine::CSecureDbEngine() : m_state(new (std::nothrow) State) {}

CSecureDbEngine::~CSecureDbEngine() { delete m_state; }

int CSecureDbEngine::EnableEncryption(const char* passphrase, unsigned long hashAlg,
                                      unsigned long encryptAlg) {
    if (!m_state) return kErrNoMemory;
    State& s = *m_state;
    // An open database keeps the key it was opened with; these settings serve the next Open.
    s.encryptionEnabled = false;
    WipeSecret(s.passphrase);
    if (!passphrase) return kErrInvalidArgument;
    return Guarded([&] {
        s.passphrase = passphrase;
        s.hashAlg = hashAlg;
        s.cipherAlg = encryptAlg;
        s.encryptionEnabled = true;
        return IsKnownAlgorithmPair(hashAlg, encryptAlg) ? kOk : kErrUnsupportedAlgorithm;
    });
}

int CSecureDbEngine::Open(const char* openCode, const char* path, unsigned long timeoutMs) {
    if (!m_state) return kErrNoMemory;
    State& s = *m_state;
    if (s.open) return kErrAlreadyOpen;
    if (!openCode || !path || !*path) return kErrInvalidArgument;
    if (!s.encryptionEnabled) return kErrNoEncryption;
    if (!IsKnownAlgorithmPair(s.hashAlg, s.cipherAlg)) return kErrUnsupportedAlgorithm;
    const int result = Guarded([&] {
        const int acquired = s.lock.Acquire(path, timeoutMs);
        return acquired != kOk ? acquired : s.Load(path, openCode);
    });
    if (result != kOk) {
        s.CloseDatabase();
        return result;
    }
    s.open = true;
    return kOk;
}

int CSecureDbEngine::Close() {
    if (!m_state || !m_state->open) return kErrNotOpen;
    m_state->CloseDatabase();
    return kOk;
}

unsigned long CSecureDbEngine::GetRecordCount(unsigned short table) {
    if (!m_state || !m_state->open) return 0;
    return m_state->records.Count(table);
}

int CSecureDbEngine::GetFirstRecordID(char* key, unsigned long size, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    if (!key || size == 0) return kErrInvalidArgument;
    m_state->keyCursor = RecordSet::Cursor{true, table, 0, 0};
    return GetNextRecordID(key, size, table);
}

int CSecureDbEngine::GetNextRecordID(char* key, unsigned long size, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    if (!key || size == 0) return kErrInvalidArgument;
    return m_state->Advance(m_state->keyCursor, table, [&](const RecordSet::View& record) {
        return CopyKey(record, key, size);
    });
}

int CSecureDbEngine::GetFirstRecord(void* buffer, unsigned long size, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    m_state->recordCursor = RecordSet::Cursor{true, table, 0, 0};
    return GetNextRecord(buffer, size, table);
}

int CSecureDbEngine::GetNextRecord(void* buffer, unsigned long size, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    return m_state->Advance(m_state->recordCursor, table, [&](const RecordSet::View& record) {
        return CopyData(record, buffer, size);
    });
}

int CSecureDbEngine::Exists(const char* key, unsigned short table) {
    const size_t keyLength = KeyLength(key);
    if (!m_state || !m_state->open || !keyLength) return 0;
    RecordSet::View view;
    return m_state->records.Find(table, key, keyLength, view) ? 1 : 0;
}

int CSecureDbEngine::Get(const char* key, void* buffer, unsigned long size, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    const size_t keyLength = KeyLength(key);
    if (!keyLength) return kErrInvalidArgument;
    RecordSet::View view;
    if (!m_state->records.Find(table, key, keyLength, view)) return kErrNotFound;
    return CopyData(view, buffer, size);
}

int CSecureDbEngine::Save(const char* key, const char* version, const void* data,
                          unsigned long size, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    const size_t keyLength = KeyLength(key);
    const size_t versionLength = version ? strnlen(version, kMaxVersionLength + 1) : 0;
    if (!keyLength || (size && !data) || versionLength > kMaxVersionLength) {
        return kErrInvalidArgument;
    }
    if (size > kMaxDataSize) return kErrTooLarge;
    State& s = *m_state;
    return Guarded([&] {
        RecordSet::Undo undo;
        if (!s.records.Add(table, key, keyLength, version, versionLength,
                           static_cast<const uint8_t*>(data), size, undo)) {
            return kErrExists;
        }
        const int result = s.Commit();
        if (result != kOk) s.records.Revert(undo);
        return result;
    });
}

int CSecureDbEngine::Update(const char* key, const void* data, unsigned long size,
                            unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    const size_t keyLength = KeyLength(key);
    if (!keyLength || (size && !data)) return kErrInvalidArgument;
    if (size > kMaxDataSize) return kErrTooLarge;
    State& s = *m_state;
    return Guarded([&] {
        RecordSet::Undo undo;
        if (!s.records.ReplaceData(table, key, keyLength, static_cast<const uint8_t*>(data), size,
                                   undo)) {
            return kErrNotFound;
        }
        const int result = s.Commit();
        if (result != kOk) s.records.Revert(undo);
        return result;
    });
}

int CSecureDbEngine::Delete(const char* key, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    const size_t keyLength = KeyLength(key);
    if (!keyLength) return kErrInvalidArgument;
    State& s = *m_state;
    return Guarded([&] {
        RecordSet::Undo undo;
        if (!s.records.Remove(table, key, keyLength, undo)) return kErrNotFound;
        const int result = s.Commit();
        if (result != kOk) {
            s.records.Revert(undo);
            return result;
        }
        s.recordLocks.erase({table, key});  // a deleted record's lock goes with it
        return kOk;
    });
}

int CSecureDbEngine::LockRecord(const char* key, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    const size_t keyLength = KeyLength(key);
    if (!keyLength) return kErrInvalidArgument;
    State& s = *m_state;
    RecordSet::View view;
    if (!s.records.Find(table, key, keyLength, view)) return kErrNotFound;
    return Guarded([&] {
        s.recordLocks.emplace(table, key);  // taking one's own lock again is no error
        return kOk;
    });
}

int CSecureDbEngine::UnlockRecord(const char* key, unsigned short table) {
    if (!m_state || !m_state->open) return kErrNotOpen;
    if (!KeyLength(key)) return kErrInvalidArgument;
    return Guarded([&] { return m_state->recordLocks.erase({table, key}) ? kOk : kErrNotLocked; });
}

int CSecureDbEngine::IsLockedByAnotherUser(const char*, unsigned short) {
    // The open is exclusive: whoever could hold a record lock holds it through this object.
    return 0;
}

unsigned long CSecureDbEngine::GetDatabaseFileSize() {
    if (!m_state || !m_state->open) return 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(m_state->path.c_str(), GetFileExInfoStandard, &data)) return 0;
    if (data.nFileSizeHigh) return 0xFFFFFFFFul;
    return data.nFileSizeLow;
}

int CSecureDbEngine::GetDatabaseBytes(int cursor, void* buffer, unsigned long size,
                                      unsigned long& count) {
    count = 0;
    if (!m_state || !m_state->open) return kErrNotOpen;
    State& s = *m_state;
    if (cursor == DBE_READ_START_CURSOR) {
        s.outgoingActive = false;
        const int result = Guarded([&] {
            bool missing = false;
            const int read = ReadWholeFile(s.path, kMaxImageSize, s.outgoing, missing);
            return read != kOk ? read : missing ? kErrIo : kOk;
        });
        if (result != kOk) return result;
        s.outgoingOffset = 0;
        s.outgoingActive = true;
    } else if (cursor != DBE_READ_NEXT_CURSOR || !s.outgoingActive) {
        return kErrInvalidArgument;
    }
    const size_t remaining = s.outgoing.size() - s.outgoingOffset;
    if (remaining && (!buffer || size == 0)) return kErrInvalidArgument;
    const size_t chunk = std::min<size_t>(remaining, size);
    if (chunk) memcpy(buffer, s.outgoing.data() + s.outgoingOffset, chunk);
    s.outgoingOffset += chunk;
    count = static_cast<unsigned long>(chunk);
    return s.outgoingOffset == s.outgoing.size() ? DBE_LAST_CHUNK : kOk;
}
