// Corvanel.dll as a program of the suite uses it: loaded from the install folder by its full
// path, its fourteen functions found by name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Corvanel.h"

namespace testsupport {

struct CorvanelApi {
    decltype(&Wlan_VoIP_CreateQoSProfile) Create = nullptr;
    decltype(&Wlan_VoIP_ModifyQoSProfile) Modify = nullptr;
    decltype(&Wlan_VoIP_DeleteQoSProfile) Delete = nullptr;
    decltype(&Wlan_VoIP_QueryNumQoSProfiles) Count = nullptr;
    decltype(&Wlan_VoIP_QueryQoSProfiles) List = nullptr;
    decltype(&Wlan_VoIP_ImportQoSProfiles) Import = nullptr;
    decltype(&Wlan_VoIP_ExportQoSProfiles) Export = nullptr;
};

class CorvanelModule {
public:
    // Loads the installed module; Loaded() tells whether it and all its functions were found.
    CorvanelModule();
    ~CorvanelModule();
    CorvanelModule(const CorvanelModule&) = delete;
    CorvanelModule& operator=(const CorvanelModule&) = delete;

    bool Loaded() const { return m_loaded; }
    HMODULE Handle() const { return m_module; }
    static std::string InstalledPath();  // <install folder>\Corvanel.dll

    const CorvanelApi& Public() const { return m_public; }     // the all-users database
    const CorvanelApi& Internal() const { return m_internal; } // the IT administrator database

    // Count, then list into that many records: the profiles as a caller sees them. The call's
    // result goes to *result when given; an empty list on failure.
    static std::vector<WLAN_VOIP_QOS_PROFILE> Profiles(const CorvanelApi& api,
                                                       unsigned long* result = nullptr);

private:
    HMODULE m_module = nullptr;
    bool m_loaded = false;
    CorvanelApi m_public;
    CorvanelApi m_internal;
};

}  // namespace testsupport
