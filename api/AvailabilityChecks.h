// The two checks that come before any work: whether the suite makes the public entry points
// available, and whether the module is installed. Neither traces.
#pragma once

#include "api/ResultCodes.h"

constexpr char MODULE_FILE_NAME[] = "Corvanel.dll";

// 0 when settings item 431 reads 0; else PROFILE_E_NOT_AVAILABLE.
ResultCode CheckPublicApiEnabled();

// 0 when the feature test (when asked for) holds and "Corvanel.dll" exists in the install folder
// (settings item 1); else PROFILE_E_NOT_AVAILABLE.
ResultCode CheckComponentAvailable(int runFeatureTest);
