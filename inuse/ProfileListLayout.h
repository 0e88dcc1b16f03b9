// The in-use table as every process of the suite sees it: the names of the shared mapping and
// mutex and the byte layout of the mapping. Other processes read and write these bytes, so
// nothing here may change.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr char QOS_PROFILE_LIST_MAPPING_NAME[] = "Global\\{8A7ECA6A-FA03-4578-9037-A970D4F60B18}";
constexpr char QOS_PROFILE_LIST_MUTEX_NAME[] = "Global\\VELTO_QOS_PROFILE_EVENT";

constexpr unsigned QOS_PROFILE_LIST_ENTRIES = 20;
constexpr unsigned QOS_PROFILE_LIST_USERS = 8;
constexpr unsigned QOS_PROFILE_LIST_RESERVED_SIZE = 8;
constexpr DWORD QOS_PROFILE_LIST_SIZE = 1368;

// One process's uses of one profile. A ProcessId of 0 marks a free slot.
struct QOS_PROFILE_LIST_USER {
    std::int32_t ProcessId;
    std::uint32_t RefCount;
};

// The uses of one profile. A ProfileID of 0 marks a free entry.
struct QOS_PROFILE_LIST_ENTRY {
    std::uint32_t ProfileID;
    QOS_PROFILE_LIST_USER Users[QOS_PROFILE_LIST_USERS];
};

// The whole mapping. No process reads or writes the reserved bytes.
struct QOS_PROFILE_LIST_TABLE {
    std::uint8_t Reserved[QOS_PROFILE_LIST_RESERVED_SIZE];
    QOS_PROFILE_LIST_ENTRY Entries[QOS_PROFILE_LIST_ENTRIES];
};

static_assert(sizeof(QOS_PROFILE_LIST_USER) == 8);
static_assert(offsetof(QOS_PROFILE_LIST_USER, ProcessId) == 0);
static_assert(offsetof(QOS_PROFILE_LIST_USER, RefCount) == 4);

static_assert(sizeof(QOS_PROFILE_LIST_ENTRY) == 68);
static_assert(offsetof(QOS_PROFILE_LIST_ENTRY, ProfileID) == 0);
static_assert(offsetof(QOS_PROFILE_LIST_ENTRY, Users) == 4);

static_assert(sizeof(QOS_PROFILE_LIST_TABLE) == QOS_PROFILE_LIST_SIZE);
static_assert(offsetof(QOS_PROFILE_LIST_TABLE, Reserved) == 0);
static_assert(offsetof(QOS_PROFILE_LIST_TABLE, Entries) == 8);
static_assert(offsetof(QOS_PROFILE_LIST_TABLE, Entries[19].Users[7].RefCount) + 4 ==
              QOS_PROFILE_LIST_SIZE);
