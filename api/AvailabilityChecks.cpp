/*
 * Answers two yes-or-no questions from the suite's settings and the disk, starting from a refusal
 * that only a positive finding turns into 0. Exceptions are swallowed here, so callers see just a
 * result code.
 */
#include "api/AvailabilityChecks.h"

#include <windows.h>
#include <shlwapi.h>

#include "api/FeatureSet.h"
#include "suite/Confora.h"

namespace {
// PathAppendA expects a buffer of at least MAX_PATH (260) characters.
constexpr unsigned kInstallFolderSize = 260;
}

ResultCode CheckPublicApiEnabled() {
    ResultCode result = PROFILE_E_NOT_AVAILABLE;
    try {
        int availability = 1;  // an item that cannot be read keeps the entry points closed
        CVeltoSettings settings(IT_SETTING_LOC_DEFAULT, 0, 0);
        settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, &availability);
        // Only an exact 0 opens the entry points: a stored 1 or 2 refuses just as a failed read
        // does.
        if (availability == 0) result = 0;
    } catch (...) {
        result = PROFILE_E_NOT_AVAILABLE;
    }
    return result;
}

ResultCode CheckComponentAvailable(int runFeatureTest) {
    ResultCode result = PROFILE_E_NOT_AVAILABLE;
    try {
        if (runFeatureTest) {
            CFeatureSet features;
            if (!features.IsVoipQosSupported()) return result;
        }
        CVeltoSettings settings(IT_SETTING_LOC_DEFAULT, 0, 0);
        char path[kInstallFolderSize] = {};
        if (settings.GetSetting(VELTO_SETTING_INSTALL_FOLDER, path, sizeof(path)) >= 0) {
            PathAppendA(path, MODULE_FILE_NAME);
            if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) result = 0;
        }
    } catch (...) {
        // The result as it stood.
    }
    return result;
}
