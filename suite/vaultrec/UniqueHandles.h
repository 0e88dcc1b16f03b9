// Owners of the CNG handles the library holds, beside the Windows handle owners it shares.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include "win32/UniqueHandle.h"

namespace vaultrec {

// Tells win32::UniqueHandle the type, empty value and closing call of each CNG handle; all three
// types are void pointers to the compiler, so only the separate traits keep a key from being
// closed as a hash.
struct AlgorithmHandleTraits {
    using Type = BCRYPT_ALG_HANDLE;
    static Type Empty() noexcept { return nullptr; }
    static void Close(Type handle) noexcept { BCryptCloseAlgorithmProvider(handle, 0); }
};

struct KeyHandleTraits {
    using Type = BCRYPT_KEY_HANDLE;
    static Type Empty() noexcept { return nullptr; }
    // The returned status is dropped, so a failed destroy goes unreported.
    static void Close(Type handle) noexcept { BCryptDestroyKey(handle); }
};

struct HashHandleTraits {
    using Type = BCRYPT_HASH_HANDLE;
    static Type Empty() noexcept { return nullptr; }
    // Also ends a hash that was never finished.
    static void Close(Type handle) noexcept { BCryptDestroyHash(handle); }
};

using win32::UniqueFile;
using UniqueAlgorithm = win32::UniqueHandle<AlgorithmHandleTraits>;
using UniqueKey = win32::UniqueHandle<KeyHandleTraits>;
using UniqueHash = win32::UniqueHandle<HashHandleTraits>;

}  // namespace vaultrec
