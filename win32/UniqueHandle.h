// Move-only owners of Windows handles, shared by the module and the suite's libraries. Whether a
// handle type's empty value is NULL or INVALID_HANDLE_VALUE is fixed by its traits, so no caller
// tests the wrong one.
#pragma once

#include <windows.h>

namespace win32 {

template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type value) noexcept : m_value(value) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : m_value(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return m_value != Traits::Empty(); }

    Type release() noexcept {
        Type value = m_value;
        m_value = Traits::Empty();
        return value;
    }
    void reset(Type value = Traits::Empty()) noexcept {
        if (m_value != Traits::Empty()) Traits::Close(m_value);
        m_value = value;
    }
    // For out-parameters: releases what is held, then hands out the slot.
    Type* put() noexcept {
        reset();
        return &m_value;
    }

private:
    Type m_value = Traits::Empty();
};

// Kernel objects whose empty value is null: mappings, mutexes, events, processes.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return nullptr; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};

// CreateFileA and CreateFileW results.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};

// FindFirstFileA results.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type handle) noexcept { FindClose(handle); }
};

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type Empty() noexcept { return nullptr; }
    static void Close(Type key) noexcept { RegCloseKey(key); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueRegKey = UniqueHandle<RegistryKeyTraits>;

}  // namespace win32
