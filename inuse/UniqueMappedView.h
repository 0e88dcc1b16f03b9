// Owner of a view of a file mapping, seen as a T: unmapped when the owner goes or is reset.
#pragma once

#include <windows.h>

#include <utility>

namespace inuse {

template <typename T>
class UniqueMappedView {
public:
    UniqueMappedView() = default;
    explicit UniqueMappedView(void* view) : m_view(static_cast<T*>(view)) {}
    ~UniqueMappedView() { reset(); }
    UniqueMappedView(const UniqueMappedView&) = delete;
    UniqueMappedView& operator=(const UniqueMappedView&) = delete;
    UniqueMappedView(UniqueMappedView&& other) noexcept : m_view(other.release()) {}
    UniqueMappedView& operator=(UniqueMappedView&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T* get() const { return m_view; }
    T* operator->() const { return m_view; }
    explicit operator bool() const { return m_view != nullptr; }

    void reset(void* view = nullptr) {
        T* old = std::exchange(m_view, static_cast<T*>(view));
        if (old) UnmapViewOfFile(old);
    }
    T* release() { return std::exchange(m_view, nullptr); }

private:
    T* m_view = nullptr;
};

}  // namespace inuse
