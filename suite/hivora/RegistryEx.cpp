// Stand-in of the suite's registry library: a thin owner of one open key.
#include "suite/Hivora.h"

CRegistryEx::CRegistryEx() : m_hKey(nullptr) {}

CRegistryEx::~CRegistryEx() { Close(); }

int CRegistryEx::OpenOnly(HKEY root, const char* subKey, unsigned long access) {
    // An object owns at most one key, so the previous one goes first; after a failed open it holds
    // none and GetDWord gives its default.
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, access, &key) != ERROR_SUCCESS) return 0;
    m_hKey = key;
    return 1;
}

long CRegistryEx::GetDWord(const char* name, long defaultValue) {
    if (!m_hKey) return defaultValue;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value that is not a REG_DWORD end in the default, like a missing
    // one.
    if (RegGetValueA(m_hKey, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return defaultValue;
    }
    return static_cast<long>(value);
}

void CRegistryEx::Close() {
    if (!m_hKey) return;
    RegCloseKey(m_hKey);
    m_hKey = nullptr;
}
