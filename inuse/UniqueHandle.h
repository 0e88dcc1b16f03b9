// Owner of a kernel object handle whose empty value is null (mappings, mutexes, processes):
// closed when the owner goes or is reset.
#pragma once

#include <windows.h>

#include <utility>

namespace inuse {

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    void reset(HANDLE handle = nullptr) {
        HANDLE old = std::exchange(m_handle, handle);
        if (old) CloseHandle(old);
    }
    HANDLE release() { return std::exchange(m_handle, nullptr); }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace inuse
