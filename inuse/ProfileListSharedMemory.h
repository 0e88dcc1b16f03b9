// The table, shared by the processes of the suite, of the profiles that running processes hold
// in use: a named mapping guarded by a named mutex. The library only opens and checks it; the
// process that makes the table and records uses calls Create, LockProfile and UnlockProfile.
#pragma once

#include <windows.h>

#include "inuse/ProfileListLayout.h"
#include "win32/UniqueHandle.h"
#include "inuse/UniqueMappedView.h"

class CQOSProfileListSharedMemory {
public:
    CQOSProfileListSharedMemory();
    virtual ~CQOSProfileListSharedMemory();
    CQOSProfileListSharedMemory(const CQOSProfileListSharedMemory&) = delete;
    CQOSProfileListSharedMemory& operator=(const CQOSProfileListSharedMemory&) = delete;

    // Opens the mapping and the mutex that another process created. An object whose opening
    // fails stays unopened for good.
    BOOL OpenExisting();
    // Creates the mapping and the mutex, or opens them when they exist; keeps what they hold.
    BOOL Create();
    // Creates the mutex with access for every account to wait and release, or opens it.
    BOOL CreateSyncMutex();

    // Records one more use of the profile by the process; false when the table is unopened,
    // the mutex could not be had or no entry is free.
    BOOL LockProfile(DWORD profileId, LONG processId, unsigned long traceHandle);
    // Takes one use of the process off the profile; true whenever the table was looked at.
    BOOL UnlockProfile(DWORD profileId, LONG processId, unsigned long traceHandle);
    // Sets *inUse to 1 when a live process holds the profile, and takes one use off every slot
    // of the profile whose process cannot be opened. False only after a failed wait; an
    // unopened table holds nothing.
    BOOL IsProfileInUse(DWORD profileId, BOOL* inUse);

    bool Opened() const { return m_bOpened; }
    HANDLE MutexHandle() const { return m_hMutex.get(); }

private:
    inuse::UniqueMappedView<QOS_PROFILE_LIST_TABLE> m_pView;
    win32::UniqueKernelHandle m_hMapping;
    win32::UniqueKernelHandle m_hMutex;
    DWORD m_dwSize;
    bool m_bOpened;
};
