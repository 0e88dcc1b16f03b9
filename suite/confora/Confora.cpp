// Stand-in of the suite's settings library: numbered items are registry values that the suite's
// installation writes, one value per item, named by the item's decimal number. Each object keeps
// the arguments it was constructed with (ConstructionArguments.h).
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "suite/Confora.h"
#include "suite/confora/ConstructionArguments.h"

static_assert(sizeof(CVeltoSettings) == 1856, "callers build the object in their own frames");
static_assert(sizeof(CUserSettings) == 528, "callers build the object in their own frames");
static_assert(offsetof(CUserSettings, m_szSecondPath) == 260, "the two paths come first");

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Velto\\Wireless\\Settings";

// A Win32 error as a negative result, so that every failure reads as "not read".
long FailureFrom(LSTATUS status) {
    if (status == ERROR_SUCCESS) status = ERROR_GEN_FAILURE;
    return static_cast<long>(HRESULT_FROM_WIN32(static_cast<unsigned long>(status)));
}

void ItemValueName(VELTO_SETTING item, char (&name)[16]) {
    std::snprintf(name, sizeof(name), "%d", static_cast<int>(item));
}

}  // namespace

CVeltoSettings::CVeltoSettings(IT_SETTING_LOC location, unsigned long flags, int mode) {
    std::memset(m_data, 0, sizeof(m_data));
    confora::Keep(*this, {static_cast<std::uint32_t>(location), flags, mode});
}

CVeltoSettings::~CVeltoSettings() = default;

long CVeltoSettings::GetSetting(VELTO_SETTING item, char* buffer, unsigned long size) {
    if (!buffer || size == 0) return static_cast<long>(E_INVALIDARG);
    char name[16];
    ItemValueName(item, name);
    DWORD bytes = size;
    // RRF_RT_REG_SZ refuses other types and guarantees the NUL; a text too long for the buffer
    // gives ERROR_MORE_DATA.
    LSTATUS status = RegGetValueA(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_SZ, nullptr,
                                  buffer, &bytes);
    if (status != ERROR_SUCCESS) {
        buffer[0] = '\0';
        return FailureFrom(status);
    }
    return 0;
}

long CVeltoSettings::GetSetting(VELTO_SETTING item, int* value) {
    if (!value) return static_cast<long>(E_POINTER);
    char name[16];
    ItemValueName(item, name);
    DWORD data = 0;
    DWORD bytes = sizeof(data);
    LSTATUS status = RegGetValueA(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr,
                                  &data, &bytes);
    if (status != ERROR_SUCCESS) return FailureFrom(status);
    *value = static_cast<int>(data);
    return 0;
}

CUserSettings::CUserSettings(unsigned long flags, int mode) {
    std::memset(m_szFirstPath, 0, sizeof(m_szFirstPath));
    std::memset(m_szSecondPath, 0, sizeof(m_szSecondPath));
    confora::Keep(*this, {flags, mode});
}
