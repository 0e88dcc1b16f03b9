/*
 * Stores records as offsets into one byte buffer, beside a list sorted by position and a hash
 * index that maps table and key to a place in that list. Lookups go through the index, while
 * listings walk the list. A change appends bytes and fills an Undo; the caller then writes out
 * Serialize's result and calls Rebase with it, or calls Revert if the write failed. Parse rebuilds
 * all three structures from serialised bytes. List and index must agree after each change, because
 * the index holds list places, not keys.
 */
#include "suite/vaultrec/RecordSet.h"

#include <algorithm>
#include <cstring>

#include "suite/vaultrec/EngineResults.h"

namespace vaultrec {
namespace {

// Table, key size, version size and data size: 10 bytes. Serialize, Rebase and Parse must all
// agree with this layout.
constexpr size_t kRecordHeaderSize = 2 + 2 + 2 + 4;
constexpr size_t npos = static_cast<size_t>(-1);

void Put(uint8_t*& at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *at++ = static_cast<uint8_t>(value >> (8 * i));
}

// Reads low byte first and moves the caller's pointer on; the caller checks beforehand that enough
// bytes are left.
uint32_t Take(const uint8_t*& at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t(*at++) << (8 * i);
    return value;
}

}  // namespace

// The table number is mixed into the seed, so equal keys in different tables usually start at
// different slots. Hashes are never written to the file.
uint32_t RecordSet::Hash(uint16_t table, const char* key, size_t keySize) {
    uint32_t hash = 2166136261u ^ table;  // FNV-1a
    for (size_t i = 0; i < keySize; ++i) {
        hash ^= static_cast<uint8_t>(key[i]);
        hash *= 16777619u;
    }
    return hash;
}

// Probes slot after slot until the key or an empty slot turns up. This ends because the index is
// kept at most half full, and the mask works because its size is a power of two.
size_t RecordSet::Locate(uint16_t table, const char* key, size_t keySize) const {
    if (m_slots.empty()) return npos;
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = Hash(table, key, keySize) & mask;; slot = (slot + 1) & mask) {
        const uint32_t stored = m_slots[slot];
        if (stored == 0) return npos;
        const Entry& entry = m_entries[stored - 1];
        if (entry.table == table && entry.keySize == keySize &&
            memcmp(m_bytes.data() + entry.keyAt, key, keySize) == 0) {
            return stored - 1;
        }
    }
}

// The entry must already be in m_entries. Only the probing path below detects a duplicate; the
// growing path answers true without comparing keys, so Add looks the key up first and Parse sizes
// the index beforehand.
bool RecordSet::IndexInsert(size_t index) {
    // The new entry is already counted: with 16 slots the seventh entry still fits (8 * 2 = 16),
    // and the eighth (9 * 2 = 18) makes the index grow to 32.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        RebuildIndex();  // grows the table and indexes every entry, this one too
        return true;
    }
    const Entry& entry = m_entries[index];
    const char* key = reinterpret_cast<const char*>(m_bytes.data() + entry.keyAt);
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = Hash(entry.table, key, entry.keySize) & mask;; slot = (slot + 1) & mask) {
        uint32_t& stored = m_slots[slot];
        if (stored == 0) {
            stored = static_cast<uint32_t>(index + 1);
            return true;
        }
        const Entry& other = m_entries[stored - 1];
        if (other.table == entry.table && other.keySize == entry.keySize &&
            memcmp(m_bytes.data() + other.keyAt, key, entry.keySize) == 0) {
            return false;
        }
    }
}

size_t RecordSet::SlotsFor(size_t entries) {
    size_t size = 16;
    while (size < (entries + 1) * 2) size *= 2;
    return size;
}

// Starts from empty slots, since erasing or inserting in the middle of m_entries shifts the places
// stored for later entries. Keys are taken to be distinct and are not compared.
void RecordSet::RebuildIndex() {
    const size_t size = SlotsFor(m_entries.size());
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const Entry& entry = m_entries[index];
        const char* key = reinterpret_cast<const char*>(m_bytes.data() + entry.keyAt);
        size_t slot = Hash(entry.table, key, entry.keySize) & mask;
        while (m_slots[slot] != 0) slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<uint32_t>(index + 1);
    }
}

// Returns the offset where the bytes begin. They must not come from m_bytes itself, which may move
// as it grows.
size_t RecordSet::Append(const void* bytes, size_t size) {
    const size_t at = m_bytes.size();
    if (size) {
        const auto* from = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), from, from + size);
    }
    return at;
}

bool RecordSet::Find(uint16_t table, const char* key, size_t keySize, View& view) const {
    const size_t index = Locate(table, key, keySize);
    if (index == npos) return false;
    const Entry& entry = m_entries[index];
    view.key = reinterpret_cast<const char*>(m_bytes.data() + entry.keyAt);
    view.keySize = entry.keySize;
    view.data = m_bytes.data() + entry.dataAt;
    view.dataSize = entry.dataSize;
    return true;
}

unsigned long RecordSet::Count(uint16_t table) const {
    return static_cast<unsigned long>(
        std::count_if(m_entries.begin(), m_entries.end(),
                      [&](const Entry& entry) { return entry.table == table; }));
}

bool RecordSet::PeekNext(const Cursor& cursor, View& view, Cursor& next) const {
    size_t index;
    // The hint counts only if the same record is still there; a removal before it shifts the list.
    // A fresh cursor has position 0, which no record carries, so it takes the search.
    if (cursor.hint < m_entries.size() && m_entries[cursor.hint].position == cursor.position) {
        index = cursor.hint + 1;
    } else {
        // Finds the first later position even when the cursor's own record is gone: at 5, with 3
        // and 8 left, it lands on 8.
        index = size_t(std::upper_bound(m_entries.begin(), m_entries.end(), cursor.position,
                                        [](uint64_t position, const Entry& entry) {
                                            return position < entry.position;
                                        }) -
                       m_entries.begin());
    }
    while (index < m_entries.size() && m_entries[index].table != cursor.table) ++index;
    if (index == m_entries.size()) return false;
    const Entry& entry = m_entries[index];
    view.key = reinterpret_cast<const char*>(m_bytes.data() + entry.keyAt);
    view.keySize = entry.keySize;
    view.data = m_bytes.data() + entry.dataAt;
    view.dataSize = entry.dataSize;
    next = cursor;
    next.position = entry.position;
    next.hint = index;
    return true;
}

// Sizes are narrowed without a check here, so the caller must have applied the kMax limits.
bool RecordSet::Add(uint16_t table, const char* key, size_t keySize, const char* version,
                    size_t versionSize, const uint8_t* data, size_t dataSize, Undo& undo) {
    if (Locate(table, key, keySize) != npos) return false;
    // Everything the add needs is allocated before anything changes, so running out of memory
    // leaves no half-added record behind (a later change would write it out twice).
    m_entries.reserve(m_entries.size() + 1);
    // This is the size RebuildIndex will ask for once the entry is in, so growing the index then
    // allocates nothing.
    m_slots.reserve(SlotsFor(m_entries.size() + 1));
    m_bytes.reserve(m_bytes.size() + keySize + versionSize + dataSize);
    Entry entry;
    entry.position = m_nextPosition++;
    entry.table = table;
    entry.keySize = static_cast<uint16_t>(keySize);
    entry.versionSize = static_cast<uint16_t>(versionSize);
    // The version must directly follow the key: it has no offset of its own, and Serialize copies
    // both in one go.
    entry.keyAt = static_cast<uint32_t>(Append(key, keySize));
    Append(version, versionSize);
    entry.dataAt = static_cast<uint32_t>(Append(data, dataSize));
    entry.dataSize = static_cast<uint32_t>(dataSize);
    m_entries.push_back(entry);
    IndexInsert(m_entries.size() - 1);
    undo.kind = Undo::Kind::kAdd;
    undo.index = m_entries.size() - 1;
    undo.entry = entry;
    return true;
}

bool RecordSet::ReplaceData(uint16_t table, const char* key, size_t keySize, const uint8_t* data,
                            size_t dataSize, Undo& undo) {
    const size_t index = Locate(table, key, keySize);
    if (index == npos) return false;
    // Appending comes first because it alone can run out of memory, and nothing has changed yet if
    // it does. The old data stays in the buffer, so undo's offsets remain good until Rebase.
    const uint32_t at = static_cast<uint32_t>(Append(data, dataSize));
    undo.kind = Undo::Kind::kReplace;
    undo.index = index;
    undo.entry = m_entries[index];
    m_entries[index].dataAt = at;
    m_entries[index].dataSize = static_cast<uint32_t>(dataSize);
    return true;
}

bool RecordSet::Remove(uint16_t table, const char* key, size_t keySize, Undo& undo) {
    const size_t index = Locate(table, key, keySize);
    if (index == npos) return false;
    undo.kind = Undo::Kind::kRemove;
    undo.index = index;
    undo.entry = m_entries[index];
    m_entries.erase(m_entries.begin() + index);
    RebuildIndex();
    return true;
}

// Takes back the latest change only, before any other change or Rebase, because the saved index
// and offsets refer to the list and buffer as that change left them.
void RecordSet::Revert(const Undo& undo) {
    switch (undo.kind) {
        case Undo::Kind::kAdd:
            m_entries.erase(m_entries.begin() + undo.index);
            RebuildIndex();
            break;
        case Undo::Kind::kReplace:
            // The key and its place are unchanged, so the index still holds.
            m_entries[undo.index] = undo.entry;
            break;
        case Undo::Kind::kRemove:
            m_entries.insert(m_entries.begin() + undo.index, undo.entry);
            RebuildIndex();
            break;
        case Undo::Kind::kNone:
            break;
    }
}

void RecordSet::Clear() {
    m_bytes.clear();
    // Clearing alone keeps the memory and its contents; giving it back is what makes the allocator
    // wipe it.
    m_bytes.shrink_to_fit();
    m_entries.clear();
    m_slots.clear();
    m_nextPosition = 1;
}

SecretBytes RecordSet::Serialize() const {
    // Added up exactly beforehand, as the writes below check no bounds. One record with key 3,
    // version 2 and data 5 takes 4 + 10 + 10 = 24 bytes.
    size_t size = 4;
    for (const Entry& entry : m_entries) {
        size += kRecordHeaderSize + entry.keySize + entry.versionSize + entry.dataSize;
    }
    SecretBytes bytes(size);
    uint8_t* at = bytes.data();
    Put(at, static_cast<uint32_t>(m_entries.size()), 4);
    for (const Entry& entry : m_entries) {
        Put(at, entry.table, 2);
        Put(at, entry.keySize, 2);
        Put(at, entry.versionSize, 2);
        Put(at, entry.dataSize, 4);
        memcpy(at, m_bytes.data() + entry.keyAt, entry.keySize + entry.versionSize);
        at += entry.keySize + entry.versionSize;
        if (entry.dataSize) memcpy(at, m_bytes.data() + entry.dataAt, entry.dataSize);
        at += entry.dataSize;
    }
    return bytes;
}

// Walks the layout Serialize wrote, so the entries must not have changed since. With key 3 and
// version 2, the first record's key lands at 14 and its data at 19.
void RecordSet::Rebase(SecretBytes serialized) {
    uint32_t at = 4;
    for (Entry& entry : m_entries) {
        at += kRecordHeaderSize;
        entry.keyAt = at;
        at += entry.keySize + entry.versionSize;
        entry.dataAt = at;
        at += entry.dataSize;
    }
    m_bytes = std::move(serialized);
}

int RecordSet::Parse(SecretBytes bytes, RecordSet& records) {
    records.Clear();
    const uint8_t* const begin = bytes.data();
    const uint8_t* const end = begin + bytes.size();
    const uint8_t* at = begin;
    auto left = [&] { return size_t(end - at); };
    if (left() < 4) return kErrBadFile;
    const uint32_t count = Take(at, 4);
    // Bounds the count before memory is reserved for it: 104 bytes after the count can hold at
    // most 10 records.
    if (count > left() / kRecordHeaderSize) return kErrBadFile;
    records.m_bytes = std::move(bytes);  // the buffer moves, its addresses stay
    records.m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (left() < kRecordHeaderSize) break;
        Entry entry;
        // Positions are not in the file; they are numbered afresh from 1 in file order.
        entry.position = records.m_nextPosition++;
        entry.table = static_cast<uint16_t>(Take(at, 2));
        entry.keySize = static_cast<uint16_t>(Take(at, 2));
        entry.versionSize = static_cast<uint16_t>(Take(at, 2));
        entry.dataSize = Take(at, 4);
        // The limits are tested before the sizes are added up, which keeps the sum small. An empty
        // key is refused, but empty version or data is allowed.
        if (entry.keySize == 0 || entry.keySize > kMaxKeyLength ||
            entry.versionSize > kMaxVersionLength || entry.dataSize > kMaxDataSize ||
            left() < size_t(entry.keySize) + entry.versionSize + entry.dataSize) {
            break;
        }
        entry.keyAt = static_cast<uint32_t>(at - begin);
        at += entry.keySize + entry.versionSize;
        entry.dataAt = static_cast<uint32_t>(at - begin);
        at += entry.dataSize;
        records.m_entries.push_back(entry);
    }
    // A break above leaves fewer entries than count, and bytes left over after the last record are
    // refused too.
    bool wellFormed = records.m_entries.size() == count && left() == 0;
    if (wellFormed) {
        // Sized for every entry up front, so that no insert below grows (and rebuilds) it.
        size_t slots = 16;
        while (slots < (size_t(count) + 1) * 2) slots *= 2;
        records.m_slots.assign(slots, 0);
        std::vector<Entry> entries;
        entries.swap(records.m_entries);
        records.m_entries.reserve(entries.size());
        for (const Entry& entry : entries) {
            records.m_entries.push_back(entry);
            if (!records.IndexInsert(records.m_entries.size() - 1)) {
                wellFormed = false;  // a key twice in one table
                break;
            }
        }
    }
    if (!wellFormed) {
        records.Clear();
        return kErrBadFile;
    }
    return kOk;
}

}  // namespace vaultrec
