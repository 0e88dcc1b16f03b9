// Small helpers shared by the tests of the profile store.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Corvanel.h"
#include "tests/support/TraceLog.h"

namespace storetest {

WLAN_VOIP_QOS_PROFILE Profile(unsigned id, unsigned codec = G711_64kbps, unsigned frameRate = 20,
                              unsigned usageModel = INTERACTIVE_VOICE, unsigned char useVpn = 0);
std::string Key(unsigned long id);  // "%ld" of the ID

// The module's events since the log's mark, as (code, text) in log order.
using Trace = std::pair<unsigned long, std::string>;
std::vector<Trace> Traces(const testsupport::TraceLog& log);

// HKLM values of the test's own prefix.
constexpr char kSettingsKey[] = "SOFTWARE\\Velto\\Wireless\\Settings";
constexpr char kModuleConfigKey[] = "SOFTWARE\\Velto\\Wireless\\QoSProfiles";
bool SetMachineText(const char* key, const char* value, const std::string& text);
bool DeleteMachineValue(const char* key, const char* value);

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
bool IsHidden(const std::string& path);

}  // namespace storetest
