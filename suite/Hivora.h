// The suite's registry library Hivora.dll, as its callers see it.
#pragma once

#include <windows.h>

#ifdef HIVORA_BUILD
#define HIVORA_API __declspec(dllexport)
#else
#define HIVORA_API __declspec(dllimport)
#endif

// One registry key, opened by OpenOnly and closed by Close or by the destructor.
class HIVORA_API CRegistryEx {
public:
    CRegistryEx();
    ~CRegistryEx();
    CRegistryEx(const CRegistryEx&) = delete;
    CRegistryEx& operator=(const CRegistryEx&) = delete;

    // Opens an existing key under root with the access mask; never creates one. A key opened
    // before is closed first. Nonzero when the key is open afterwards.
    int OpenOnly(HKEY root, const char* subKey, unsigned long access);

    // The 32-bit value stored under name in the open key, or defaultValue when no key is open or
    // the key holds no such value (missing, or not a REG_DWORD).
    long GetDWord(const char* name, long defaultValue);

    void Close();

private:
    HKEY m_hKey;
};
