#include "inuse/ProfileListSharedMemory.h"

#include <cstdio>

#include "api/ResultCodes.h"
#include "api/TraceLogger.h"
#include "inuse/MutexOwnership.h"
#include "inuse/WorldSyncSecurity.h"
#include "suite/Journix.h"

namespace {

constexpr unsigned kTraceTextSize = 128;

// PROCESS_ALL_ACCESS as every process of the suite asks for it. The headers of a build for
// Vista or later widen PROCESS_ALL_ACCESS to 0x001FFFFF, which a process whose DACL grants the
// older full mask would refuse, and a live holder would then count as gone.
constexpr DWORD kProbeAccess = 0x001F0FFF;

bool AllSlotsFree(const QOS_PROFILE_LIST_ENTRY& entry) {
    for (const QOS_PROFILE_LIST_USER& user : entry.Users) {
        if (user.ProcessId != 0) return false;
    }
    return true;
}

// One use less; the slot is free once no use is left. A count already at 0 (never written by
// the suite, but possible in a damaged table) frees the slot instead of wrapping around.
void TakeOneUse(QOS_PROFILE_LIST_USER& user) {
    if (user.RefCount > 1) {
        --user.RefCount;
    } else {
        user.RefCount = 0;
        user.ProcessId = 0;
    }
}

bool ProcessCanBeOpened(LONG processId) {
    win32::UniqueKernelHandle process(
        OpenProcess(kProbeAccess, FALSE, static_cast<DWORD>(processId)));
    return static_cast<bool>(process);
}

void TraceProfileEvent(unsigned long traceHandle, ResultCode code, const char* format,
                       DWORD profileId) {
    if (traceHandle == 0) return;
    char text[kTraceTextSize];
    std::snprintf(text, sizeof(text), format, static_cast<long>(profileId));
    EvTraceString(traceHandle, TRACE_LEVEL, code, text, nullptr, nullptr, 0);
}

}  // namespace

CQOSProfileListSharedMemory::CQOSProfileListSharedMemory()
    : m_dwSize(QOS_PROFILE_LIST_SIZE), m_bOpened(false) {}

CQOSProfileListSharedMemory::~CQOSProfileListSharedMemory() {
    m_pView.reset();
    m_hMapping.reset();
    m_hMutex.reset();
}

BOOL CQOSProfileListSharedMemory::OpenExisting() {
    m_hMapping.reset(OpenFileMappingA(FILE_MAP_WRITE, FALSE, QOS_PROFILE_LIST_MAPPING_NAME));
    if (!m_hMapping) return FALSE;
    m_pView.reset(MapViewOfFile(m_hMapping.get(), FILE_MAP_WRITE, 0, 0, 0));
    if (!m_pView) return FALSE;
    m_hMutex.reset(OpenMutexA(inuse::QOS_PROFILE_LIST_MUTEX_RIGHTS, FALSE,
                              QOS_PROFILE_LIST_MUTEX_NAME));
    if (!m_hMutex) return FALSE;
    m_bOpened = true;
    return TRUE;
}

BOOL CQOSProfileListSharedMemory::Create() {
    m_hMapping.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        m_dwSize, QOS_PROFILE_LIST_MAPPING_NAME));
    if (!m_hMapping) return FALSE;
    m_pView.reset(MapViewOfFile(m_hMapping.get(), FILE_MAP_WRITE, 0, 0, m_dwSize));
    if (!m_pView) return FALSE;
    if (!CreateSyncMutex()) return FALSE;
    m_bOpened = true;
    return TRUE;
}

BOOL CQOSProfileListSharedMemory::CreateSyncMutex() {
    inuse::WorldSyncSecurity security;
    if (!security.Built()) return FALSE;
    // Asking for no more than the DACL grants: CreateMutexA would ask for MUTEX_ALL_ACCESS and be
    // refused on a mutex that another account created.
    m_hMutex.reset(CreateMutexExA(security.Attributes(), QOS_PROFILE_LIST_MUTEX_NAME, 0,
                                  inuse::QOS_PROFILE_LIST_MUTEX_RIGHTS));
    return m_hMutex ? TRUE : FALSE;
}

BOOL CQOSProfileListSharedMemory::LockProfile(DWORD profileId, LONG processId,
                                              unsigned long traceHandle) {
    if (!m_bOpened) return FALSE;
    bool recorded = false;
    {
        inuse::MutexOwnership ownership(m_hMutex.get());
        if (ownership.Owned()) {
            QOS_PROFILE_LIST_ENTRY* entries = m_pView->Entries;
            for (unsigned i = 0; i < QOS_PROFILE_LIST_ENTRIES && !recorded; ++i) {
                if (entries[i].ProfileID != profileId) continue;
                for (QOS_PROFILE_LIST_USER& user : entries[i].Users) {
                    if (user.ProcessId == processId) {
                        ++user.RefCount;
                        recorded = true;
                        break;
                    }
                }
            }
            // A new pair takes a free entry of its own, never a free slot beside other users.
            for (unsigned i = 0; i < QOS_PROFILE_LIST_ENTRIES && !recorded; ++i) {
                if (entries[i].ProfileID != 0) continue;
                for (QOS_PROFILE_LIST_USER& user : entries[i].Users) {
                    if (user.ProcessId == 0) {
                        entries[i].ProfileID = profileId;
                        user.ProcessId = processId;
                        user.RefCount = 1;
                        recorded = true;
                        break;
                    }
                }
            }
        }
    }
    TraceProfileEvent(traceHandle, recorded ? TRACE_PROFILE_LOCKED : TRACE_PROFILE_LOCK_FAILED,
                      recorded ? msg::kProfileLocked : msg::kProfileLockFailed, profileId);
    return recorded ? TRUE : FALSE;
}

BOOL CQOSProfileListSharedMemory::UnlockProfile(DWORD profileId, LONG processId,
                                                unsigned long traceHandle) {
    if (!m_bOpened) return FALSE;
    bool lookedAt = false;
    {
        inuse::MutexOwnership ownership(m_hMutex.get());
        if (ownership.Owned()) {
            lookedAt = true;
            bool found = false;
            for (QOS_PROFILE_LIST_ENTRY& entry : m_pView->Entries) {
                if (found) break;
                if (entry.ProfileID != profileId) continue;
                for (QOS_PROFILE_LIST_USER& user : entry.Users) {
                    if (user.ProcessId == processId) {
                        TakeOneUse(user);
                        found = true;
                        break;
                    }
                }
                if (AllSlotsFree(entry)) entry.ProfileID = 0;
            }
        }
    }
    TraceProfileEvent(traceHandle, lookedAt ? TRACE_PROFILE_UNLOCKED : TRACE_PROFILE_UNLOCK_FAILED,
                      lookedAt ? msg::kProfileUnlocked : msg::kProfileUnlockFailed, profileId);
    return lookedAt ? TRUE : FALSE;
}

BOOL CQOSProfileListSharedMemory::IsProfileInUse(DWORD profileId, BOOL* inUse) {
    *inUse = FALSE;
    if (!m_bOpened) return TRUE;
    inuse::MutexOwnership ownership(m_hMutex.get());
    if (!ownership.Owned()) return FALSE;

    unsigned liveProcesses = 0;
    for (QOS_PROFILE_LIST_ENTRY& entry : m_pView->Entries) {
        if (entry.ProfileID != profileId) continue;
        for (QOS_PROFILE_LIST_USER& user : entry.Users) {
            // Slots with a negative id are not process ids of ours: never probed, never freed.
            if (user.ProcessId <= 0) continue;
            if (ProcessCanBeOpened(user.ProcessId)) {
                ++liveProcesses;
            } else {
                TakeOneUse(user);
            }
        }
        if (AllSlotsFree(entry)) entry.ProfileID = 0;
    }
    if (liveProcesses > 0) *inUse = TRUE;
    return TRUE;
}
