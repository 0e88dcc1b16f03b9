// The in-use table's mapping read and written byte by byte, by its shared name and offsets, as
// another process of the suite would see it. Opens the mapping only; it must exist.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace inusetest {

constexpr char kMappingName[] = "Global\\{8A7ECA6A-FA03-4578-9037-A970D4F60B18}";
constexpr char kMutexName[] = "Global\\VELTO_QOS_PROFILE_EVENT";
constexpr size_t kTableSize = 1368;

class RawTable {
public:
    RawTable() {
        m_mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, kMappingName);
        if (m_mapping) m_view = static_cast<std::uint8_t*>(
            MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, kTableSize));
    }
    ~RawTable() {
        if (m_view) UnmapViewOfFile(m_view);
        if (m_mapping) CloseHandle(m_mapping);
    }
    RawTable(const RawTable&) = delete;
    RawTable& operator=(const RawTable&) = delete;

    bool Mapped() const { return m_view != nullptr; }

    static size_t ProfileIdAt(unsigned entry) { return 8 + 68 * entry; }
    static size_t ProcessIdAt(unsigned entry, unsigned slot) { return 12 + 68 * entry + 8 * slot; }
    static size_t RefCountAt(unsigned entry, unsigned slot) { return 16 + 68 * entry + 8 * slot; }

    std::uint32_t U32(size_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, m_view + offset, sizeof(value));
        return value;
    }
    std::int32_t I32(size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    void Write(size_t offset, std::uint32_t value) { std::memcpy(m_view + offset, &value, 4); }

    std::uint32_t ProfileId(unsigned entry) const { return U32(ProfileIdAt(entry)); }
    std::int32_t ProcessId(unsigned entry, unsigned slot) const {
        return I32(ProcessIdAt(entry, slot));
    }
    std::uint32_t RefCount(unsigned entry, unsigned slot) const {
        return U32(RefCountAt(entry, slot));
    }

    // Writes one used slot of an entry, as a foreign writer might.
    void Put(unsigned entry, std::uint32_t profileId, unsigned slot, std::int32_t processId,
             std::uint32_t refCount) {
        Write(ProfileIdAt(entry), profileId);
        Write(ProcessIdAt(entry, slot), static_cast<std::uint32_t>(processId));
        Write(RefCountAt(entry, slot), refCount);
    }

    std::vector<std::uint8_t> Bytes() const {
        return std::vector<std::uint8_t>(m_view, m_view + kTableSize);
    }

private:
    HANDLE m_mapping = nullptr;
    std::uint8_t* m_view = nullptr;
};

}  // namespace inusetest
