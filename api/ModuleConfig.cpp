/*
 * Loads three registry values on first use, keeps those that pass their form check in one
 * process-wide struct, and hands out pointers into it. Callers do not own these pointers, and
 * their contents last until ReloadModuleConfigForTest wipes the struct.
 */
#include "api/ModuleConfig.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "win32/UniqueHandle.h"

namespace {

// Each value has its own flag, so one bad value does not hide the others.
struct ModuleConfig {
    bool loaded = false;
    bool hasOpenCode = false;
    bool hasPassphrase = false;
    bool hasKeyTable = false;
    char openCode[GUID_TEXT_LENGTH + 1] = {};
    char passphrase[GUID_TEXT_LENGTH + 1] = {};
    unsigned char keyTable[SCRAMBLER_KEY_SIZE] = {};
};

SRWLOCK g_configLock = SRWLOCK_INIT;
ModuleConfig g_config;

bool ReadGuid(HKEY key, const char* name, char (&out)[GUID_TEXT_LENGTH + 1]) {
    char text[64] = {};
    DWORD size = sizeof(text) - 1;
    // The buffer exceeds the 37 bytes needed, so a slightly longer text is read and then refused
    // by its length; one that does not fit fails the query.
    if (RegGetValueA(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS ||
        !IsGuidText(text)) {
        // SecureZeroMemory is used because a plain memset on a buffer about to go out of scope may
        // be optimised away.
        SecureZeroMemory(text, sizeof(text));
        return false;
    }
    std::memcpy(out, text, GUID_TEXT_LENGTH + 1);
    SecureZeroMemory(text, sizeof(text));
    return true;
}

bool ReadKeyTable(HKEY key, unsigned char (&out)[SCRAMBLER_KEY_SIZE]) {
    // The spare byte lets a 65-byte value be read and refused by the size test; a longer one fails
    // the query, and a shorter one reports its smaller size.
    unsigned char bytes[SCRAMBLER_KEY_SIZE + 1] = {};
    DWORD size = sizeof(bytes);
    bool ok = RegGetValueA(key, nullptr, "ScramblerKey", RRF_RT_REG_BINARY, nullptr, bytes, &size) ==
                  ERROR_SUCCESS &&
              size == SCRAMBLER_KEY_SIZE;
    if (ok) std::memcpy(out, bytes, SCRAMBLER_KEY_SIZE);
    SecureZeroMemory(bytes, sizeof(bytes));
    return ok;
}

// The lock covers both the test and the load, so threads arriving together cause one read.
const ModuleConfig& Config() {
    AcquireSRWLockExclusive(&g_configLock);
    if (!g_config.loaded) {
        win32::UniqueRegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MODULE_CONFIG_KEY, 0, KEY_READ, key.put()) ==
            ERROR_SUCCESS) {
            g_config.hasOpenCode = ReadGuid(key.get(), "DbOpenCode", g_config.openCode);
            g_config.hasPassphrase = ReadGuid(key.get(), "DbPassphrase", g_config.passphrase);
            g_config.hasKeyTable = ReadKeyTable(key.get(), g_config.keyTable);
        }
        // Set even when the key could not be opened, so a failed read is remembered as three
        // missing values and not retried.
        g_config.loaded = true;
    }
    ReleaseSRWLockExclusive(&g_configLock);
    return g_config;
}

}  // namespace

bool IsGuidText(const char* text) {
    if (!text || std::strlen(text) != GUID_TEXT_LENGTH) return false;
    for (unsigned i = 0; i < GUID_TEXT_LENGTH; ++i) {
        char c = text[i];
        // The hyphens follow from the groups: 8 digits, then 4 after each hyphen give 13, 18 and
        // 23, leaving 24 to 35 for the last 12.
        bool hyphen = (i == 8 || i == 13 || i == 18 || i == 23);
        if (hyphen ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

const char* QosDbOpenCode() {
    const ModuleConfig& config = Config();
    return config.hasOpenCode ? config.openCode : nullptr;
}

const char* QosDbPassphrase() {
    const ModuleConfig& config = Config();
    return config.hasPassphrase ? config.passphrase : nullptr;
}

const unsigned char* ScramblerKeyTable() {
    const ModuleConfig& config = Config();
    return config.hasKeyTable ? config.keyTable : nullptr;
}

void ReloadModuleConfigForTest() {
    AcquireSRWLockExclusive(&g_configLock);
    // The old bytes are wiped before the defaults go in; pointers handed out earlier then see the
    // emptied struct.
    SecureZeroMemory(&g_config, sizeof(g_config));
    g_config = ModuleConfig{};
    ReleaseSRWLockExclusive(&g_configLock);
}
