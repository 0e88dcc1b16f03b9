// The records of an open database, by table and key, in the order in which they were first
// saved. Every record carries a position number that fixes its place: an update keeps it, a
// delete ends it for good, and the serialised form lists records in that order, so the order
// survives a close and a reopen.
//
// The bytes of all records live in one buffer, the decrypted record set itself; a change appends
// its new bytes, and Rebase adopts the next serialised set once it is safely on disk. Opening a
// database thus costs no allocation per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "suite/vaultrec/SecretBytes.h"

namespace vaultrec {

constexpr size_t kMaxKeyLength = 1024;
constexpr size_t kMaxVersionLength = 255;
constexpr size_t kMaxDataSize = 1024 * 1024;

class RecordSet {
    struct Entry {
        uint64_t position;
        uint32_t keyAt;   // key, then version, in m_bytes
        uint32_t dataAt;  // data in m_bytes
        uint32_t dataSize;
        uint16_t table;
        uint16_t keySize;
        uint16_t versionSize;
    };

public:
    // A record's key and data as stored; valid until the next change of the set.
    struct View {
        const char* key = nullptr;
        size_t keySize = 0;
        const uint8_t* data = nullptr;
        size_t dataSize = 0;
    };

    // A place in one table's listing: before its first record, or at a record. It stays valid
    // when records before or after it change.
    struct Cursor {
        bool active = false;
        uint16_t table = 0;
        uint64_t position = 0;  // the position number of the record at the cursor; 0: before all
        size_t hint = 0;        // where that record was last seen, to step on without a search
    };

    // What a change needs to be taken back when the database file could not be written.
    struct Undo {
        enum class Kind { kNone, kAdd, kReplace, kRemove } kind = Kind::kNone;
        size_t index = 0;
        Entry entry{};
    };

    bool Find(uint16_t table, const char* key, size_t keySize, View& view) const;
    unsigned long Count(uint16_t table) const;

    // The record after the cursor, and the cursor at it; the cursor itself does not move.
    bool PeekNext(const Cursor& cursor, View& view, Cursor& next) const;

    // Each change fails (false) without touching the set: Add when the key is present, the
    // others when it is absent.
    bool Add(uint16_t table, const char* key, size_t keySize, const char* version,
             size_t versionSize, const uint8_t* data, size_t dataSize, Undo& undo);
    bool ReplaceData(uint16_t table, const char* key, size_t keySize, const uint8_t* data,
                     size_t dataSize, Undo& undo);
    bool Remove(uint16_t table, const char* key, size_t keySize, Undo& undo);
    void Revert(const Undo& undo);

    void Clear();

    // Serialised form: u32 count, then for each record in listing order u16 table, u16 key
    // length, u16 version length, u32 data length, key, version, data (little-endian, texts
    // without terminator).
    SecretBytes Serialize() const;
    // After Serialize's bytes are on disk: they become the set's buffer, dropping the bytes that
    // changes left behind.
    void Rebase(SecretBytes serialized);
    // Anything but an exact, well-formed record set without duplicate keys gives kErrBadFile.
    static int Parse(SecretBytes bytes, RecordSet& records);

private:
    size_t Locate(uint16_t table, const char* key, size_t keySize) const;  // index, or npos
    size_t Append(const void* bytes, size_t size);
    static size_t SlotsFor(size_t entries);  // index size for that many entries
    void RebuildIndex();
    bool IndexInsert(size_t index);  // false when the key is there already
    static uint32_t Hash(uint16_t table, const char* key, size_t keySize);

    SecretBytes m_bytes;
    std::vector<Entry> m_entries;   // in listing order: ascending position
    std::vector<uint32_t> m_slots;  // open-addressing index over m_entries: index + 1, 0 = empty
    uint64_t m_nextPosition = 1;
};

}  // namespace vaultrec
