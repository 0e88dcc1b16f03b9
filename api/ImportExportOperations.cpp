#include "api/ImportExportOperations.h"

#include "api/CallFrame.h"
#include "api/PathChecks.h"
#include "store/ITProfileDbController.h"

namespace {

void CheckPath(const char* path, int forWrite) {
    RequireArgument(path);
    if (!*path || !ValidateFilePath(path, forWrite)) {
        TraceAndRaise(PROFILE_E_INVALID_DATA, msg::kInvalidData);
    }
}

// The controller's own code says more than the caller is told.
ResultCode AsCallResult(ResultCode result) { return result == 0 ? 0 : E_FAIL; }

}  // namespace

void CheckImportPath(const char* path) { CheckPath(path, 0); }

void CheckExportPath(const char* path) { CheckPath(path, 1); }

ResultCode ImportProfilesOperation(const char* path) {
    // Asked with the lock held: the mode that the frame made the module state fit.
    return AsCallResult(g_pDbController->ImportDatabase(path, g_apiMode.IsITAdminMode() ? 1 : 0));
}

ResultCode ExportProfilesOperation(const char* path) {
    return AsCallResult(g_pDbController->ExportDatabase(path));
}
