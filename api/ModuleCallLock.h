// One call of the library at a time within the process: the module state (mode, public mark,
// the objects) is shared by every thread, so the entry points take this lock from the public mark
// to the twin's return. It is recursive, since a public entry point calls its twin.
#pragma once

#include <utility>

#include "api/ResultCodes.h"

using ModuleCallBody = ResultCode (*)(void* context);

// Runs body(context) holding the module's call lock. The lock is released when the body returns
// and also when a structured exception (a suite library that cannot be found) unwinds through
// this call on its way to the caller.
ResultCode RunHoldingModuleCallLock(ModuleCallBody body, void* context);

template <typename Call>
ResultCode WithModuleCallLock(Call&& call) {
    return RunHoldingModuleCallLock(
        [](void* context) -> ResultCode { return (*static_cast<Call*>(context))(); },
        static_cast<void*>(&call));
}

// Tests only: whether another thread could take the lock now.
bool ModuleCallLockIsFree();
