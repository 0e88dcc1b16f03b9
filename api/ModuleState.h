// The module state: which database the library serves now, and the three objects through which the
// exported operations reach the trace library, the database and the in-use table.
#pragma once

#include "api/ResultCodes.h"

class CEvQOSTraceLogger;
class CITProfileDbController;
class CQOSProfileListSharedMemory;

enum PROFILE_API_MODE : unsigned long {
    PROFILE_API_MODE_IT_ADMIN = 0,  // a twin called directly: the IT administrator database
    PROFILE_API_MODE_USER = 1,      // through a public entry point: the all-users database
};

class CProfileApiMode {
public:
    CProfileApiMode();
    ~CProfileApiMode();
    CProfileApiMode(const CProfileApiMode&) = delete;
    CProfileApiMode& operator=(const CProfileApiMode&) = delete;

    // Builds the state for the mode, tearing down one built for the other mode first. 1 when the
    // state stands for the mode afterwards, 0 when the build failed (it then left nothing).
    int EnsureInitialized(PROFILE_API_MODE mode);
    // Deletes the three objects; the stored mode stays.
    void Uninitialize();
    bool IsITAdminMode() const { return m_dwMode == PROFILE_API_MODE_IT_ADMIN; }

    unsigned long m_dwMode;
};

extern CProfileApiMode g_apiMode;
extern unsigned long g_bInitialized;                 // 1 while the three objects stand
extern CEvQOSTraceLogger* g_pTraceLogger;            // owned by the module state
extern CITProfileDbController* g_pDbController;      // owned by the module state
extern CQOSProfileListSharedMemory* g_pSharedMemory; // owned by the module state
extern unsigned long g_bCalledViaPublicApi;          // the public-call mark

// Each builds the state for its mode when none stands; 1 when it stands afterwards.
unsigned long InitializeUserMode();
unsigned long InitializeITAdminMode();

// The database lock between processes: the open of the controller's database. Both never raise;
// a failure is traced and gives E_FAIL.
ResultCode LockProfileDatabase(unsigned long timeoutMs);
ResultCode UnlockProfileDatabase();

// For the module entry: the state as the library's load leaves it (no object, not built), and the
// deletion of whatever still stands at unload.
void ClearModuleStateAtLoad();
void ReleaseModuleObjects();
