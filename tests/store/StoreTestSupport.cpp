/*
 * Builds profile values and their keys, picks the module's own events out of a trace log, and
 * turns registry and file calls into plain yes-or-no answers, with no state shared between the
 * functions.
 */
#include "tests/store/StoreTestSupport.h"

#include <windows.h>

#include <cstdio>

namespace storetest {

WLAN_VOIP_QOS_PROFILE Profile(unsigned id, unsigned codec, unsigned frameRate, unsigned usageModel,
                              unsigned char useVpn) {
    WLAN_VOIP_QOS_PROFILE profile{};
    profile.ProfileID = id;
    profile.Codec = codec;
    profile.FrameRate = frameRate;
    profile.UsageModel = usageModel;
    profile.UseVpn = useVpn;
    return profile;
}

std::string Key(unsigned long id) {
    char key[32];
    // The cast makes the number signed, so an ID above 0x7FFFFFFF gives a negative key: 4294967295
    // becomes "-1".
    std::snprintf(key, sizeof(key), "%ld", static_cast<long>(id));
    return key;
}

std::vector<Trace> Traces(const testsupport::TraceLog& log) {
    std::vector<Trace> traces;
    for (const auto& event : log.Events()) {
        if (event.source == "Corvanel") traces.emplace_back(event.eventId, event.text);
    }
    return traces;
}

bool SetMachineText(const char* key, const char* value, const std::string& text) {
    // The size includes the terminating null, which REG_SZ data has to count.
    return RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, value, REG_SZ, text.c_str(),
                           static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool DeleteMachineValue(const char* key, const char* value) {
    // A value that was not there also gives false, since the call then reports an error.
    return RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, key, value) == ERROR_SUCCESS;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsHidden(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace storetest
