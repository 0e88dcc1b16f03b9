/*
 * Entries are zeroed at construction and again at destruction; the virtual table pointer lies
 * outside the cleared array.
 */
#include "inuse/ProfileListSharedMemoryData.h"

#include <cstring>

CQOSProfileListSharedMemoryData::CQOSProfileListSharedMemoryData() { Clear(); }

CQOSProfileListSharedMemoryData::~CQOSProfileListSharedMemoryData() { Clear(); }

void CQOSProfileListSharedMemoryData::Clear() { std::memset(m_entries, 0, sizeof(m_entries)); }
