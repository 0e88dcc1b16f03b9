// A test build of Vaultrec.dll: the exports of the real library over records kept in memory,
// with answers that a test can script and a journal of every call. The databases of one process
// are shared by all engine objects of it, one per path; Open creates the file when it is missing,
// as the real library does, so that callers see the file appear.
//
// Kept in files (ScriptedVaultrec_KeepInFiles), the engine behaves as a library may that writes
// a database only when it changes: Open reads the file at the path, and a missing file opens as
// a new, empty database without writing one; each change writes the whole database to the file
// (a new file renamed over the old one); the database bytes handed out are the file's. Databases
// then outlive the process, so that a process killed half-way leaves what it wrote.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "suite/Vaultrec.h"
#include "suite/vaultrec/EngineResults.h"
#include "tests/store/scripted_vaultrec/ScriptedVaultrec.h"
#include "win32/UniqueHandle.h"

namespace {

// The engine's own answers are the real library's; scripted answers are whatever the test asks
// for.
using namespace vaultrec;

// Table and key together identify a record: the same key may stand in two tables. The version is
// set by Save and left alone by Update.
struct Record {
    unsigned short table;
    std::string key;
    std::string version;
    std::vector<unsigned char> data;
};

struct Database {
    std::vector<Record> records;  // in the order in which they were saved: the listing order
    // Locked records as (table, key). No owner is kept, so a lock taken through one engine object
    // can be released through another on the same database. Locks are not part of the file image.
    std::set<std::pair<unsigned short, std::string>> locks;

    // The pointer goes stale as soon as a record is added or erased, because the vector moves its
    // elements.
    Record* Find(unsigned short table, const std::string& key) {
        for (Record& record : records) {
            if (record.table == table && record.key == key) return &record;
        }
        return nullptr;
    }
};

// The planned positions are absolute counts on the scale of seen, not distances. With three Save
// calls seen, failing the second one from now is stored under 5.
struct Script {
    std::map<std::string, std::map<unsigned, int>> nth;  // call -> (n-th call from now -> answer)
    std::map<std::string, unsigned> seen;                // calls since the script was set
    std::map<std::string, int> always;
    std::map<std::string, std::set<unsigned>> throws;  // call -> n-th calls that throw bad_alloc
};

struct World {
    // State::open points at an entry of this map; a std::map keeps its elements in place when
    // others are added, so those pointers stay good.
    std::map<std::string, Database> databases;  // by lower-cased path
    std::vector<std::string> journal;
    Script script;
    std::string lastOpenCode;
    std::string lastPassphrase;
    // Handed out by GetDatabaseBytes only while databases are not kept in files.
    std::vector<unsigned char> databaseBytes;
    // The most bytes that one GetDatabaseBytes call hands out, however large the caller's buffer
    // is.
    unsigned long chunk = 15360;
    bool keepInFiles = false;
};

// The one instance in the process, built on first use; the engine objects and the exported
// controls meet here.
World& TheWorld() {
    static World world;
    return world;
}

void Journal(const std::string& entry) { TheWorld().journal.push_back(entry); }

// The text before the parenthesis must stay the bare call name, because the test side filters the
// journal by it. Entry("Get", 3, "7") gives "Get(3,7)".
std::string Entry(const char* call, unsigned short table, const char* key) {
    return std::string(call) + "(" + std::to_string(table) + "," + (key ? key : "<null>") + ")";
}

std::string Entry(const char* call, unsigned short table) {
    return std::string(call) + "(" + std::to_string(table) + ")";
}

// The scripted answer of this call, if the test scripted one.
bool Scripted(const char* call, int& answer) {
    Script& script = TheWorld().script;
    // Counted even when nothing is scripted, since FailNth and ThrowNth measure from this number.
    // The first call after a reset is number 1.
    const unsigned count = ++script.seen[call];
    // erase returns 1 only if this call was marked, and removes the mark, so each mark throws
    // once. A throw goes before any scripted answer.
    if (script.throws[call].erase(count)) throw std::bad_alloc();
    auto always = script.always.find(call);
    auto planned = script.nth.find(call);
    // An answer planned for exactly this call wins over the standing one and is used up by it.
    if (planned != script.nth.end()) {
        auto hit = planned->second.find(count);
        if (hit != planned->second.end()) {
            answer = hit->second;
            planned->second.erase(hit);
            return true;
        }
    }
    // The standing answer is not consumed; it serves each call without a planned answer until the
    // next reset.
    if (always != script.always.end()) {
        answer = always->second;
        return true;
    }
    return false;
}

std::string Lower(const char* text) {
    std::string lower(text);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char gives for bytes above 0x7F.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// --- Databases kept in files ------------------------------------------------------------------
// The file: "SVDB", u32 record count, then per record u16 table and the key, the version and the
// data, each behind its u32 length.

constexpr char kFileMagic[4] = {'S', 'V', 'D', 'B'};

// The whole file; false when there is none or it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    win32::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    unsigned char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return false;
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) return true;
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
}

// Lowest byte first: 258 in four bytes is written as 02 01 00 00. ImageReader::Number reads the
// same order.
void PutNumber(std::vector<unsigned char>& out, unsigned long value, unsigned size) {
    for (unsigned n = 0; n < size; ++n) out.push_back(static_cast<unsigned char>(value >> (8 * n)));
}

// Takes strings and byte vectors alike. "ab" becomes 02 00 00 00 61 62; with the length in front,
// a field may hold zero bytes or be empty.
template <typename Bytes>
void PutField(std::vector<unsigned char>& out, const Bytes& field) {
    PutNumber(out, static_cast<unsigned long>(field.size()), 4);
    out.insert(out.end(), field.begin(), field.end());
}

// Must write the fields in the order in which LoadDatabaseFile reads them. An empty database gives
// eight bytes: the magic and a count of 0.
std::vector<unsigned char> FileImage(const Database& database) {
    std::vector<unsigned char> out(kFileMagic, kFileMagic + sizeof(kFileMagic));
    PutNumber(out, static_cast<unsigned long>(database.records.size()), 4);
    for (const Record& record : database.records) {
        PutNumber(out, record.table, 2);
        PutField(out, record.key);
        PutField(out, record.version);
        PutField(out, record.data);
    }
    return out;
}

// Reads an image from front to back and answers false when too little is left. It only refers to
// the bytes, so the vector has to outlive the reader.
class ImageReader {
public:
    explicit ImageReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    bool Number(unsigned long& value, unsigned size) {
        // Compares with what is left instead of adding to m_at, so a large size cannot wrap
        // around.
        if (m_bytes.size() - m_at < size) return false;
        value = 0;
        for (unsigned n = 0; n < size; ++n) {
            value |= static_cast<unsigned long>(m_bytes[m_at++]) << (8 * n);
        }
        return true;
    }
    template <typename Field>
    bool Bytes(Field& field) {
        unsigned long size = 0;
        // A damaged file may claim any length up to 4294967295; it is checked against the
        // remaining bytes before anything is copied or allocated.
        if (!Number(size, 4) || m_bytes.size() - m_at < size) return false;
        field.assign(m_bytes.begin() + m_at, m_bytes.begin() + m_at + size);
        m_at += size;
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }
    // Does no check of its own; the caller has already made sure that the skipped bytes are there.
    void Skip(size_t size) { m_at += size; }

private:
    const std::vector<unsigned char>& m_bytes;
    size_t m_at = 0;
};

// A missing or empty file is an empty database; false for a file that is not one of ours.
bool LoadDatabaseFile(const std::string& path, Database& database) {
    // Drops what was held in memory, locks included, so that the result depends on the file alone.
    database = Database{};
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty()) return true;
    if (bytes.size() < sizeof(kFileMagic) ||
        std::memcmp(bytes.data(), kFileMagic, sizeof(kFileMagic)) != 0) {
        return false;
    }
    ImageReader reader(bytes);
    reader.Skip(sizeof(kFileMagic));
    unsigned long count = 0;
    if (!reader.Number(count, 4)) return false;
    // The count is not used to reserve memory. One that is too high simply ends at the first
    // record that no longer fits.
    for (unsigned long n = 0; n < count; ++n) {
        Record record;
        unsigned long table = 0;
        if (!reader.Number(table, 2) || !reader.Bytes(record.key) ||
            !reader.Bytes(record.version) || !reader.Bytes(record.data)) {
            return false;
        }
        record.table = static_cast<unsigned short>(table);
        database.records.push_back(std::move(record));
    }
    // Bytes left over after the last record also make the file invalid.
    return reader.AtEnd();
}

// The whole database to path + ".new", flushed, then renamed over path in one step.
bool WriteDatabaseFile(const std::string& path, const Database& database) {
    const std::vector<unsigned char> image = FileImage(database);
    const std::string next = path + ".new";
    {
        // CREATE_ALWAYS replaces a ".new" file that a killed process may have left behind.
        win32::UniqueFile file(CreateFileA(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        // The bytes are flushed before the rename, so the name at path does not come to point at a
        // half-written image. On failure the old file is untouched.
        if (!file ||
            !WriteFile(file.get(), image.data(), static_cast<DWORD>(image.size()), &written,
                       nullptr) ||
            written != image.size() || !FlushFileBuffers(file.get())) {
            return false;
        }
    }  // closed before the rename
    return MoveFileExA(next.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

// What belongs to one engine object. The records are shared through the world, while the position
// in a listing or in the database bytes is the object's own.
struct CSecureDbEngine::State {
    bool encryptionEnabled = false;
    // Null while closed. It points into the world's map and is not owned, so the records outlive
    // this object.
    Database* open = nullptr;
    std::string path;  // of the open database
    // Indexes into the records of all tables. IDs and records are listed with separate cursors, so
    // one listing does not move the other.
    size_t keyCursor = 0;
    size_t recordCursor = 0;
    size_t bytesOffset = 0;
    std::vector<unsigned char> fileBytes;  // kept in files: the file as GetDatabaseBytes began

    // The database's file; for one that was never written, what its file would hold.
    std::vector<unsigned char> FileBytes() const {
        std::vector<unsigned char> bytes;
        // Empty while no database is open. Opening a missing file in this mode writes none, hence
        // the image built from memory.
        if (open && !ReadWholeFile(path, bytes)) bytes = FileImage(*open);
        return bytes;
    }

    // Kept in files, a change is written at once; one that cannot be written is undone.
    int Changed() {
        if (!TheWorld().keepInFiles || WriteDatabaseFile(path, *open)) return kOk;
        // Reading the file again brings back the last state that was written. The cursors restart
        // because the old indexes need not fit the reloaded records.
        LoadDatabaseFile(path, *open);
        keyCursor = recordCursor = 0;
        return kErrIo;
    }

    // The next record of table at or after cursor; null at the end.
    Record* Next(size_t& cursor, unsigned short table) {
        // Leaves the cursor one past the record it returns. With tables 1, 2, 1 and a search for
        // table 1, the first call returns index 0 and sets the cursor to 1; the second skips index
        // 1, returns index 2 and sets it to 3; the third gives null.
        for (; cursor < open->records.size(); ++cursor) {
            if (open->records[cursor].table == table) return &open->records[cursor++];
        }
        return nullptr;
    }
};

CSecureDbEngine::CSecureDbEngine() : m_state(new State) { Journal("CSecureDbEngine()"); }

CSecureDbEngine::~CSecureDbEngine() {
    Journal("~CSecureDbEngine()");
    // Only the object's own state goes; the database stays in the world for the next object that
    // opens the path.
    delete m_state;
}

int CSecureDbEngine::EnableEncryption(const char* passphrase, unsigned long hashAlg,
                                      unsigned long encryptAlg) {
    // The order here is kept by the other scriptable members too: journal first, then script, then
    // the real work. A scripted call therefore still shows in the journal, and its answer returns
    // before any check or change.
    Journal("EnableEncryption(" + std::to_string(hashAlg) + "," + std::to_string(encryptAlg) + ")");
    int answer;
    if (Scripted("EnableEncryption", answer)) return answer;
    if (!passphrase) return kErrInvalidArgument;
    // The passphrase is only remembered for the test to read; nothing is encrypted with it.
    TheWorld().lastPassphrase = passphrase;
    m_state->encryptionEnabled = true;
    return kOk;
}

int CSecureDbEngine::Open(const char* openCode, const char* path, unsigned long timeoutMs) {
    Journal("Open(" + std::to_string(timeoutMs) + ")");
    int answer;
    if (Scripted("Open", answer)) return answer;
    // The order of these checks decides which error a caller sees. EnableEncryption has to succeed
    // on this object before Open can.
    if (m_state->open) return kErrAlreadyOpen;
    if (!openCode || !path || !*path) return kErrInvalidArgument;
    if (!m_state->encryptionEnabled) return kErrNoEncryption;
    // Windows paths ignore case, so "C:\Data\A.db" and "c:\data\a.db" have to reach the same
    // database.
    Database& database = TheWorld().databases[Lower(path)];
    if (TheWorld().keepInFiles) {
        if (!LoadDatabaseFile(path, database)) return kErrBadFile;
    } else {
        // A missing file opens as a new, empty database, and the file exists afterwards.
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only the file's existence counts in this mode; its content is neither read nor written,
        // and the records stay in memory.
        if (file == INVALID_HANDLE_VALUE) return kErrIo;
        CloseHandle(file);
    }
    // Recorded only once the open can no longer fail, so a failed Open leaves the previous code in
    // place. The code is not compared with anything.
    TheWorld().lastOpenCode = openCode;
    m_state->open = &database;
    m_state->path = path;
    m_state->keyCursor = m_state->recordCursor = 0;
    return kOk;
}

int CSecureDbEngine::Close() {
    Journal("Close()");
    int answer;
    // A scripted failure leaves the database open, and a later Close can still succeed.
    if (Scripted("Close", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    // Records, locks and the encryption setting survive, so the same object can open again without
    // another EnableEncryption.
    m_state->open = nullptr;
    return kOk;
}

unsigned long CSecureDbEngine::GetRecordCount(unsigned short table) {
    Journal(Entry("GetRecordCount", table));
    int answer;
    if (Scripted("GetRecordCount", answer)) return static_cast<unsigned long>(answer);
    // The result is a count and has no room for an error, so a closed database looks like an empty
    // table.
    if (!m_state->open) return 0;
    return static_cast<unsigned long>(std::count_if(
        m_state->open->records.begin(), m_state->open->records.end(),
        [&](const Record& record) { return record.table == table; }));
}

namespace {

// Cuts a key that does not fit and still terminates it: "12345" into four bytes gives "123". The
// size must be at least 1, or size - 1 would wrap; both callers check that.
int CopyKey(const Record& record, char* key, unsigned long size) {
    const size_t length = std::min<size_t>(record.key.size(), size - 1);
    std::memcpy(key, record.key.data(), length);
    key[length] = '\0';
    return kOk;
}

// Refuses data that does not fit instead of cutting it. In a larger buffer the bytes after the
// data stay as they were.
int CopyData(const Record& record, void* buffer, unsigned long size) {
    if (record.data.size() > size) return kErrBufferTooSmall;
    if (!record.data.empty()) std::memcpy(buffer, record.data.data(), record.data.size());
    return kOk;
}

}  // namespace

int CSecureDbEngine::GetFirstRecordID(char* key, unsigned long size, unsigned short table) {
    Journal(Entry("GetFirstRecordID", table));
    int answer;
    if (Scripted("GetFirstRecordID", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key || size == 0) return kErrInvalidArgument;
    // Restarts the ID listing only; a record listing in progress keeps its place.
    m_state->keyCursor = 0;
    const Record* record = m_state->Next(m_state->keyCursor, table);
    return record ? CopyKey(*record, key, size) : kErrNoMoreRecords;
}

int CSecureDbEngine::GetNextRecordID(char* key, unsigned long size, unsigned short table) {
    Journal(Entry("GetNextRecordID", table));
    int answer;
    if (Scripted("GetNextRecordID", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key || size == 0) return kErrInvalidArgument;
    // Goes on from wherever the ID cursor stands. Without a GetFirstRecordID since Open that is
    // the first record.
    const Record* record = m_state->Next(m_state->keyCursor, table);
    return record ? CopyKey(*record, key, size) : kErrNoMoreRecords;
}

int CSecureDbEngine::GetFirstRecord(void* buffer, unsigned long size, unsigned short table) {
    Journal(Entry("GetFirstRecord", table));
    int answer;
    if (Scripted("GetFirstRecord", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    m_state->recordCursor = 0;
    const Record* record = m_state->Next(m_state->recordCursor, table);
    // The cursor has already moved on when CopyData finds the buffer too small, so a following
    // GetNextRecord gives the record after this one.
    return record ? CopyData(*record, buffer, size) : kErrNoMoreRecords;
}

int CSecureDbEngine::GetNextRecord(void* buffer, unsigned long size, unsigned short table) {
    Journal(Entry("GetNextRecord", table));
    int answer;
    if (Scripted("GetNextRecord", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    const Record* record = m_state->Next(m_state->recordCursor, table);
    return record ? CopyData(*record, buffer, size) : kErrNoMoreRecords;
}

int CSecureDbEngine::Exists(const char* key, unsigned short table) {
    Journal(Entry("Exists", table, key));
    int answer;
    if (Scripted("Exists", answer)) return answer;
    // Answers 0 and not an error code, because callers read the result as yes or no.
    if (!m_state->open || !key) return 0;
    return m_state->open->Find(table, key) ? 1 : 0;
}

int CSecureDbEngine::Get(const char* key, void* buffer, unsigned long size, unsigned short table) {
    Journal(Entry("Get", table, key));
    int answer;
    if (Scripted("Get", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key) return kErrInvalidArgument;
    const Record* record = m_state->open->Find(table, key);
    return record ? CopyData(*record, buffer, size) : kErrNotFound;
}

int CSecureDbEngine::Save(const char* key, const char* version, const void* data,
                          unsigned long size, unsigned short table) {
    Journal(Entry("Save", table, key) + ":" + (version ? version : "<null>") + ":" +
            std::to_string(size));
    int answer;
    if (Scripted("Save", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    // Null data is accepted only together with size 0, which saves an empty record.
    if (!key || !version || (size && !data)) return kErrInvalidArgument;
    // An existing record is never overwritten here; replacing its data is left to Update.
    if (m_state->open->Find(table, key)) return kErrExists;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_state->open->records.push_back(Record{table, key, version, {bytes, bytes + size}});
    // If the file cannot be written, Changed reloads it and the new record is gone again.
    return m_state->Changed();
}

int CSecureDbEngine::Update(const char* key, const void* data, unsigned long size,
                            unsigned short table) {
    Journal(Entry("Update", table, key) + ":" + std::to_string(size));
    int answer;
    if (Scripted("Update", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key || (size && !data)) return kErrInvalidArgument;
    Record* record = m_state->open->Find(table, key);
    if (!record) return kErrNotFound;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Replaced in place, so the record keeps its version and its position in the listing.
    record->data.assign(bytes, bytes + size);
    return m_state->Changed();
}

int CSecureDbEngine::Delete(const char* key, unsigned short table) {
    Journal(Entry("Delete", table, key));
    int answer;
    if (Scripted("Delete", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key) return kErrInvalidArgument;
    auto& records = m_state->open->records;
    auto found = std::find_if(records.begin(), records.end(), [&](const Record& record) {
        return record.table == table && record.key == key;
    });
    if (found == records.end()) return kErrNotFound;
    // Taken before the erase, which invalidates the iterator.
    const size_t index = static_cast<size_t>(found - records.begin());
    records.erase(found);
    // Cursors behind the erased record move back with the records.
    if (m_state->keyCursor > index) --m_state->keyCursor;
    // With this cursor at 3 and index 1 erased, the record that was at 3 is now at 2, and so is
    // the cursor. A cursor equal to the index stays, because the next record slides into that
    // place. Without this a listing that deletes as it goes would skip records.
    if (m_state->recordCursor > index) --m_state->recordCursor;
    m_state->open->locks.erase({table, key});  // the lock goes with the record
    return m_state->Changed();
}

int CSecureDbEngine::LockRecord(const char* key, unsigned short table) {
    Journal(Entry("LockRecord", table, key));
    int answer;
    if (Scripted("LockRecord", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key) return kErrInvalidArgument;
    // Only an existing record can be locked. Locks are there to be counted and released; Update
    // and Delete do not look at them.
    if (!m_state->open->Find(table, key)) return kErrNotFound;
    // Locking a locked record again changes nothing and still succeeds, so one unlock is enough.
    m_state->open->locks.emplace(table, key);
    return kOk;
}

int CSecureDbEngine::UnlockRecord(const char* key, unsigned short table) {
    Journal(Entry("UnlockRecord", table, key));
    int answer;
    if (Scripted("UnlockRecord", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    if (!key) return kErrInvalidArgument;
    // erase returns how many locks it removed, 0 or 1, so a second unlock reports kErrNotLocked.
    return m_state->open->locks.erase({table, key}) ? kOk : kErrNotLocked;
}

int CSecureDbEngine::IsLockedByAnotherUser(const char* key, unsigned short table) {
    Journal(Entry("IsLockedByAnotherUser", table, key));
    int answer;
    if (Scripted("IsLockedByAnotherUser", answer)) return answer;
    // Locks have no owner here, so a lock of another user exists only when the test scripts this
    // answer.
    return 0;
}

unsigned long CSecureDbEngine::GetDatabaseFileSize() {
    Journal("GetDatabaseFileSize()");
    int answer;
    // A negative answer turns into a large size: -1 becomes 4294967295.
    if (Scripted("GetDatabaseFileSize", answer)) return static_cast<unsigned long>(answer);
    if (TheWorld().keepInFiles) return static_cast<unsigned long>(m_state->FileBytes().size());
    return static_cast<unsigned long>(TheWorld().databaseBytes.size());
}

int CSecureDbEngine::GetDatabaseBytes(int cursor, void* buffer, unsigned long size,
                                      unsigned long& count) {
    Journal("GetDatabaseBytes(" + std::to_string(cursor) + "," + std::to_string(size) + ")");
    // Set before anything can return or throw, so a failed or scripted call does not leave an old
    // count with the caller.
    count = 0;
    int answer;
    if (Scripted("GetDatabaseBytes", answer)) return answer;
    if (!m_state->open) return kErrNotOpen;
    const World& world = TheWorld();
    if (cursor == DBE_READ_START_CURSOR) {
        m_state->bytesOffset = 0;
        // The bytes are copied once at the start, so a change to the file between two chunks
        // cannot mix two states in one read.
        if (world.keepInFiles) m_state->fileBytes = m_state->FileBytes();
    } else if (cursor != DBE_READ_NEXT_CURSOR) {
        return kErrInvalidArgument;
    }
    const std::vector<unsigned char>& bytes =
        world.keepInFiles ? m_state->fileBytes : world.databaseBytes;
    const size_t remaining = bytes.size() - m_state->bytesOffset;
    // The smallest of three limits. With 40000 bytes, a buffer of 20000 and a chunk of 15360, the
    // calls give 15360, 15360 and 9280 bytes.
    size_t chunk = std::min<size_t>({remaining, static_cast<size_t>(size),
                                     static_cast<size_t>(world.chunk)});
    if (chunk && !buffer) return kErrInvalidArgument;
    if (chunk) std::memcpy(buffer, bytes.data() + m_state->bytesOffset, chunk);
    m_state->bytesOffset += chunk;
    count = static_cast<unsigned long>(chunk);
    // The end is reported together with the final bytes and not by an extra call. An empty source
    // gives DBE_LAST_CHUNK with count 0 at once.
    return m_state->bytesOffset == bytes.size() ? DBE_LAST_CHUNK : kOk;
}

extern "C" {

__declspec(dllexport) void ScriptedVaultrec_FailNth(const char* call, unsigned nth, int answer) {
    Script& script = TheWorld().script;
    // nth counts from 1, the next call. A value of 0 would name a count already reached and never
    // match. Planning the same position twice keeps the later answer.
    script.nth[call][script.seen[call] + nth] = answer;
}

__declspec(dllexport) void ScriptedVaultrec_FailNext(const char* call, int answer) {
    ScriptedVaultrec_FailNth(call, 1, answer);
}

__declspec(dllexport) void ScriptedVaultrec_ThrowNth(const char* call, unsigned nth) {
    Script& script = TheWorld().script;
    script.throws[call].insert(script.seen[call] + nth);
}

__declspec(dllexport) void ScriptedVaultrec_AnswerAlways(const char* call, int answer) {
    // Holds for any answer, success included; a second call for the same name replaces the first.
    TheWorld().script.always[call] = answer;
}

__declspec(dllexport) void ScriptedVaultrec_Reset() {
    // Clears the call counts too, so positions start again at 1. Databases, locks, the last open
    // code and the file mode stay as they are.
    TheWorld().script = Script{};
    TheWorld().journal.clear();
}

__declspec(dllexport) unsigned ScriptedVaultrec_JournalCount() {
    return static_cast<unsigned>(TheWorld().journal.size());
}

__declspec(dllexport) const char* ScriptedVaultrec_JournalEntry(unsigned index) {
    const auto& journal = TheWorld().journal;
    // The pointer is good only until the journal changes, as a new entry may move the strings;
    // callers should copy the text at once.
    return index < journal.size() ? journal[index].c_str() : nullptr;
}

__declspec(dllexport) unsigned ScriptedVaultrec_HeldLocks() {
    size_t held = 0;
    // Sums over every database opened so far, closed ones included, so a lock left behind by a
    // closed engine object still shows.
    for (const auto& database : TheWorld().databases) held += database.second.locks.size();
    return static_cast<unsigned>(held);
}

__declspec(dllexport) const char* ScriptedVaultrec_LastOpenCode() {
    // Points into the world's own string, so a later successful Open can invalidate it.
    return TheWorld().lastOpenCode.c_str();
}

__declspec(dllexport) const char* ScriptedVaultrec_LastPassphrase() {
    return TheWorld().lastPassphrase.c_str();
}

// There is no way back within the process. Call it before Open, which reads the file only when
// this is already set.
__declspec(dllexport) void ScriptedVaultrec_KeepInFiles() { TheWorld().keepInFiles = true; }

__declspec(dllexport) void ScriptedVaultrec_SetDatabaseBytes(const void* bytes, unsigned long size,
                                                             unsigned long chunk) {
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    TheWorld().databaseBytes.assign(begin, begin + size);
    // A chunk of 0 would hand out nothing and never reach the end, so it becomes 1.
    TheWorld().chunk = chunk ? chunk : 1;
}

}  // extern "C"
