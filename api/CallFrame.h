// The frame that every exported function runs in. A public entry point checks availability,
// marks the call as public and calls its twin; every twin takes the mark as its mode, checks the
// installation, makes the module state fit the mode and runs its checks and operation in one
// guarded block, with the database locked around the operation. All of it holds the module's
// call lock, so one thread at a time works on the module state.
#pragma once

#include "api/AvailabilityChecks.h"
#include "api/ModuleCallLock.h"
#include "api/ModuleState.h"
#include "api/TraceLogger.h"
#include "store/ProfileDbController.h"

// Raises a code inside the guarded block, traced with its message where the message is given.
[[noreturn]] inline void Raise(ResultCode code) { throw static_cast<RaisedCode>(code); }
[[noreturn]] inline void TraceAndRaise(ResultCode code, const char* message) {
    TraceError(code, message);
    Raise(code);
}
inline void RaiseIfFailed(ResultCode code) {
    if (code != 0) Raise(code);
}
inline void RequireArgument(const void* argument) {
    if (!argument) TraceAndRaise(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
}

enum class FeatureTest { Run, Skip };

// The twin's frame. checks() raises what it refuses; operation() runs with the database locked
// and gives the call's result (or raises it).
template <typename Checks, typename Operation>
ResultCode RunTwinFrame(FeatureTest featureTest, Checks&& checks, Operation&& operation) {
    return WithModuleCallLock([&]() -> ResultCode {
        // Taken first, so that a call refused below leaves no mark behind.
        const PROFILE_API_MODE mode =
            g_bCalledViaPublicApi ? PROFILE_API_MODE_USER : PROFILE_API_MODE_IT_ADMIN;
        g_bCalledViaPublicApi = 0;

        if (const ResultCode refused = CheckComponentAvailable(featureTest == FeatureTest::Run)) {
            return refused;
        }
        ResultCode result = PROFILE_E_UNEXPECTED;
        if (!g_apiMode.EnsureInitialized(mode)) return result;

        bool locked = false;
        try {
            if (!g_pDbController) TraceAndRaise(PROFILE_E_DATABASE_LOCKED, msg::kDatabaseLocked);
            checks();
            result = LockProfileDatabase(DB_OPEN_TIMEOUT_MS);
            if (result == 0) {
                locked = true;
                result = operation();
            }
        } catch (RaisedCode code) {
            result = static_cast<ResultCode>(code);
        } catch (...) {
            TraceError(PROFILE_E_UNEXPECTED, msg::kUnexpectedException);
            result = PROFILE_E_UNEXPECTED;
        }
        if (locked) UnlockProfileDatabase();
        return result;
    });
}

// A public entry point: the availability check, the mark, the twin.
template <typename Twin, typename Argument>
ResultCode RunPublicEntry(Twin twin, Argument argument) {
    return WithModuleCallLock([&]() -> ResultCode {
        if (const ResultCode refused = CheckPublicApiEnabled()) return refused;
        g_bCalledViaPublicApi = 1;
        return twin(argument);
    });
}
