#include "api/ModuleState.h"

#include <cstring>
#include <string>

#include "api/ProfileMgrUtil.h"
#include "api/RecordSteps.h"
#include "api/TraceLogger.h"
#include "inuse/ProfileListSharedMemory.h"
#include "store/DefaultProfiles.h"
#include "store/ITProfileDbController.h"

CEvQOSTraceLogger* g_pTraceLogger = nullptr;
CITProfileDbController* g_pDbController = nullptr;
CQOSProfileListSharedMemory* g_pSharedMemory = nullptr;
unsigned long g_bInitialized = 0;
unsigned long g_bCalledViaPublicApi = 0;
CProfileApiMode g_apiMode;

namespace {

constexpr unsigned kFolderNameSize = 260;

// Deletes one owned object; an exception that leaves its destructor must not stop the others
// from going.
template <typename T>
void DeleteOwned(T*& object) {
    if (!object) return;
    try {
        delete object;
    } catch (...) {
    }
    object = nullptr;
}

// The logger and the controller, as both builds make them first.
void CreateLoggerAndController() {
    g_pTraceLogger = new CEvQOSTraceLogger();
    g_pTraceLogger->Register(TRACE_SOURCE_NAME);  // an unregistered logger simply traces nothing
    char name[kFolderNameSize] = {};
    CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
    g_pDbController = new CITProfileDbController(g_pTraceLogger, name);
}

// A table that cannot be opened stays unopened, and then holds no profile.
void CreateInUseTable() {
    g_pSharedMemory = new CQOSProfileListSharedMemory();
    g_pSharedMemory->OpenExisting();
}

// The defaults go into a database that, under the lock, still holds no profile. Two processes
// may both have found the file missing; only the first one to hold the lock fills it.
void AddDefaultProfiles() {
    if (LockProfileDatabase(DB_OPEN_TIMEOUT_MS) != 0) return;
    try {
        if (g_pDbController->GetProfileCount() == 0) {
            for (const WLAN_VOIP_QOS_PROFILE* row = g_DefaultProfiles; row->ProfileID != 0; ++row) {
                WLAN_VOIP_QOS_PROFILE record = *row;
                if (RunCreateRecordSteps(&record, g_pDbController) != 0) break;
            }
        }
    } catch (...) {
        // A row that raised ends the defaults; the build goes on.
    }
    UnlockProfileDatabase();
}

// A structured exception (a suite library that cannot be found) may have stopped an earlier
// build halfway; what it had created goes before anything new is made.
void ReleaseLeftoversOfAnInterruptedBuild() { ReleaseModuleObjects(); }

unsigned long FailBuild() {
    ReleaseModuleObjects();
    return 0;
}

}  // namespace

CProfileApiMode::CProfileApiMode() : m_dwMode(PROFILE_API_MODE_IT_ADMIN) { g_bInitialized = 0; }

CProfileApiMode::~CProfileApiMode() { Uninitialize(); }

int CProfileApiMode::EnsureInitialized(PROFILE_API_MODE mode) {
    if (g_bInitialized == 1) {
        if (m_dwMode == mode) return 1;
        Uninitialize();
    }
    // Stored before the build, so that a failed build still names the mode it tried.
    m_dwMode = mode;
    if (mode != PROFILE_API_MODE_IT_ADMIN) {
        InitializeUserMode();
    } else {
        InitializeITAdminMode();
    }
    return static_cast<int>(g_bInitialized);
}

void CProfileApiMode::Uninitialize() { ReleaseModuleObjects(); }

unsigned long InitializeUserMode() {
    if (g_bInitialized == 1) return 1;
    ReleaseLeftoversOfAnInterruptedBuild();
    try {
        CreateLoggerAndController();
        unsigned long exists = 1;
        if (g_pDbController->InitDefault(&exists) != 0) return FailBuild();
        CreateInUseTable();
        if (!exists) AddDefaultProfiles();
        g_bInitialized = 1;
        return 1;
    } catch (...) {
        return FailBuild();
    }
}

unsigned long InitializeITAdminMode() {
    if (g_bInitialized == 1) return 1;
    ReleaseLeftoversOfAnInterruptedBuild();
    try {
        CreateLoggerAndController();
        std::string path;
        if (CProfileDbController::GetITAdminDatabasePath(path) == 0) return FailBuild();
        char buffer[DB_PATH_SIZE] = {};
        std::strncpy(buffer, path.c_str(), sizeof(buffer) - 1);
        if (g_pDbController->InitFromPath(buffer) != 0) return FailBuild();
        CreateInUseTable();
        g_bInitialized = 1;
        return 1;
    } catch (...) {
        return FailBuild();
    }
}

ResultCode LockProfileDatabase(unsigned long timeoutMs) {
    try {
        if (!g_pDbController || g_pDbController->Open(timeoutMs) != 0) {
            TraceError(PROFILE_E_DATABASE_LOCKED, msg::kDatabaseLocked);
            throw static_cast<RaisedCode>(PROFILE_E_DATABASE_LOCKED);
        }
        return 0;
    } catch (...) {
        TraceError(PROFILE_E_UNEXPECTED, msg::kUnexpectedException);
        return E_FAIL;
    }
}

ResultCode UnlockProfileDatabase() {
    try {
        if (!g_pDbController) {
            TraceError(PROFILE_E_DATABASE_LOCKED, msg::kDatabaseLocked);
            throw static_cast<RaisedCode>(PROFILE_E_DATABASE_LOCKED);
        }
        if (g_pDbController->Close() != 0) {
            TraceError(PROFILE_E_UNEXPECTED, msg::kUnexpectedError);
            throw static_cast<RaisedCode>(PROFILE_E_UNEXPECTED);
        }
        return 0;
    } catch (...) {
        TraceError(PROFILE_E_UNEXPECTED, msg::kUnexpectedException);
        return E_FAIL;
    }
}

void ClearModuleStateAtLoad() {
    g_pTraceLogger = nullptr;
    g_pSharedMemory = nullptr;
    g_pDbController = nullptr;
    g_bInitialized = 0;
}

void ReleaseModuleObjects() {
    DeleteOwned(g_pTraceLogger);
    DeleteOwned(g_pSharedMemory);
    DeleteOwned(g_pDbController);
    g_bInitialized = 0;
}
