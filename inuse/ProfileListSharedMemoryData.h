// The in-use table's entries as a class of their own. The mapped view is not an instance: it is
// read and written as QOS_PROFILE_LIST_TABLE, whose reserved bytes stand where this class keeps its
// virtual table pointer.
#pragma once

#include "inuse/ProfileListLayout.h"

class CQOSProfileListSharedMemoryData {
public:
    CQOSProfileListSharedMemoryData();
    virtual ~CQOSProfileListSharedMemoryData();

    // Sets every entry to zero: all entries and slots free.
    void Clear();

    QOS_PROFILE_LIST_ENTRY m_entries[QOS_PROFILE_LIST_ENTRIES];
};

// Same size as the mapping: the virtual table pointer takes the place of the reserved bytes.
static_assert(sizeof(void*) == QOS_PROFILE_LIST_RESERVED_SIZE);
static_assert(sizeof(CQOSProfileListSharedMemoryData) == QOS_PROFILE_LIST_SIZE);
