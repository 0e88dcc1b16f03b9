// Memory that ends right before a page without access: a read or write past the end of what is
// placed there crashes the test instead of going unnoticed.
#pragma once

#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace scramblertest {

class GuardedPage {
public:
    GuardedPage() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        m_pageSize = info.dwPageSize;
        m_base = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * m_pageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (m_base && !VirtualProtect(m_base + m_pageSize, m_pageSize, PAGE_NOACCESS, &old)) {
            VirtualFree(m_base, 0, MEM_RELEASE);
            m_base = nullptr;
        }
    }
    ~GuardedPage() {
        if (m_base) VirtualFree(m_base, 0, MEM_RELEASE);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Ready() const { return m_base != nullptr; }

    // size bytes whose last one is the last byte before the guard.
    char* End(std::size_t size) { return m_base + m_pageSize - size; }

    // The text with its NUL as the last byte before the guard (at most a page).
    char* PlaceText(const std::string& text) {
        char* at = End(text.size() + 1);
        std::memcpy(at, text.c_str(), text.size() + 1);
        return at;
    }

    // An object built right before the guard; size must keep its alignment.
    template <typename T, typename... Args>
    T* Construct(Args&&... args) {
        static_assert(sizeof(T) % alignof(T) == 0, "placed at the page end");
        return new (End(sizeof(T))) T(std::forward<Args>(args)...);
    }

private:
    std::size_t m_pageSize = 0;
    char* m_base = nullptr;
};

}  // namespace scramblertest
