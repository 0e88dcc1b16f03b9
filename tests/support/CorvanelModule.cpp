/*
 * Loads the installed library and resolves two sets of the same seven functions, one under the
 * plain names and one with a suffix. The constructor does both steps and records whether
 * everything was found; the destructor unloads the library, so the function pointers must not be
 * used after the object is gone. Profiles takes either set and needs its pointers filled.
 */
#include "tests/support/CorvanelModule.h"

#include "tests/support/Installation.h"

namespace testsupport {

namespace {

template <typename Function>
bool Find(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

bool FindAll(HMODULE module, const std::string& suffix, CorvanelApi& api) {
    // With the suffix "_Internal", the first name becomes "Wlan_VoIP_CreateQoSProfile_Internal".
    auto name = [&](const char* base) { return std::string(base) + suffix; };
    // The chain stops at the first missing name, which leaves the later pointers null.
    return Find(module, name("Wlan_VoIP_CreateQoSProfile").c_str(), api.Create) &&
           Find(module, name("Wlan_VoIP_ModifyQoSProfile").c_str(), api.Modify) &&
           Find(module, name("Wlan_VoIP_DeleteQoSProfile").c_str(), api.Delete) &&
           Find(module, name("Wlan_VoIP_QueryNumQoSProfiles").c_str(), api.Count) &&
           Find(module, name("Wlan_VoIP_QueryQoSProfiles").c_str(), api.List) &&
           Find(module, name("Wlan_VoIP_ImportQoSProfiles").c_str(), api.Import) &&
           Find(module, name("Wlan_VoIP_ExportQoSProfiles").c_str(), api.Export);
}

}  // namespace

std::string CorvanelModule::InstalledPath() { return InstallFolder() + "\\Corvanel.dll"; }

CorvanelModule::CorvanelModule() {
    m_module = LoadLibraryA(InstalledPath().c_str());
    m_loaded = m_module && FindAll(m_module, "", m_public) && FindAll(m_module, "_Internal", m_internal);
}

CorvanelModule::~CorvanelModule() {
    if (m_module) FreeLibrary(m_module);
}

std::vector<WLAN_VOIP_QOS_PROFILE> CorvanelModule::Profiles(const CorvanelApi& api,
                                                            unsigned long* result) {
    unsigned long count = 0;
    unsigned long answer = api.Count(&count);
    std::vector<WLAN_VOIP_QOS_PROFILE> records;
    if (answer == 0) {
        // The records get their final size before their addresses are taken, since growing the
        // vector would move them.
        records.assign(count, WLAN_VOIP_QOS_PROFILE{});
        std::vector<WLAN_VOIP_QOS_PROFILE*> elements;
        for (auto& record : records) elements.push_back(&record);
        // With no profiles, data() of the empty vector may be null; this gives List a valid
        // address holding one null pointer instead.
        WLAN_VOIP_QOS_PROFILE* none = nullptr;
        answer = api.List(elements.empty() ? &none : elements.data());
        if (answer != 0) records.clear();
    }
    if (result) *result = answer;
    return records;
}

}  // namespace testsupport
