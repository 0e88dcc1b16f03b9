// Puts a scrambler key of the test's choosing into this test's prefix and makes the module read it.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "api/ModuleConfig.h"

namespace scramblertest {

using KeyTable = std::array<unsigned char, SCRAMBLER_KEY_SIZE>;

// Fills the table so that a wrong index shows up. The factor 37 is odd, so the 64 entries all
// differ, and none of them is 0: entry 0 is 0x5B, entry 1 is 0x80, and the formula would first
// reach 0 at index 129.
inline KeyTable KnownKey() {
    KeyTable key{};
    for (unsigned i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 37 + 0x5B);
    return key;
}

// Writes the value (any length) and rereads the module configuration; true on success.
inline bool InstallKeyBytes(const std::vector<unsigned char>& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, MODULE_CONFIG_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The length is passed through unchecked, so a caller can also store a value that is too short
    // or too long for a key.
    LONG rc = RegSetValueExA(key, "ScramblerKey", 0, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    // The reload follows even a failed write, so the module's configuration always reflects what
    // the registry now holds.
    ReloadModuleConfigForTest();
    return rc == ERROR_SUCCESS;
}

inline bool InstallKey(const KeyTable& table) {
    return InstallKeyBytes(std::vector<unsigned char>(table.begin(), table.end()));
}

inline bool RemoveKey() {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, MODULE_CONFIG_KEY, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValueA(key, "ScramblerKey");
        RegCloseKey(key);
    }
    ReloadModuleConfigForTest();
    // A key or value that was already missing counts as removed, so the call can be repeated.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// Reads a scrambled text back with the key, checking its format on the way. Empty error text
// on success.
struct Unscrambled {
    std::string error;
    unsigned startIndex = 0;
    // Runs parallel to fillers, one entry per group. After an error both may hold just the groups
    // read so far.
    std::vector<unsigned char> bytes;
    std::vector<unsigned> fillers;
};

inline int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Lower-case digits land here too, because the format allows upper case alone.
    return -1;
}

inline Unscrambled Unscramble(const std::string& text, const KeyTable& key) {
    Unscrambled out;
    // The layout is two digits of start index, four digits per byte (scrambled byte, then filler)
    // and four digits of checksum. With KnownKey, "A" from index 0 gives 0x41 ^ 0x5B = 0x1A, hence
    // "001A000132" with ten characters. The size is tested against 6 first, since the unsigned
    // subtraction would wrap for shorter texts.
    if (text.size() < 6 || (text.size() - 6) % 4 != 0) {
        out.error = "length " + std::to_string(text.size()) + " is not 4n + 6";
        return out;
    }
    for (char c : text) {
        if (DigitValue(c) < 0) {
            out.error = std::string("character '") + c + "' is no upper-case hexadecimal digit";
            return out;
        }
    }
    // Relies on the loop above having refused every character for which DigitValue gives -1.
    auto pair = [&](size_t at) { return unsigned(DigitValue(text[at]) * 16 + DigitValue(text[at + 1])); };
    out.startIndex = pair(0);
    if (out.startIndex > 0x3F) {
        out.error = "start index above 3F";
        return out;
    }
    const size_t n = (text.size() - 6) / 4;
    for (size_t i = 0; i < n; ++i) {
        out.bytes.push_back(static_cast<unsigned char>(pair(2 + 4 * i) ^ key[(out.startIndex + i) % 64]));
        out.fillers.push_back(pair(4 + 4 * i));
        if (out.fillers.back() == 0xFF) {
            out.error = "filler FF";
            return out;
        }
    }
    unsigned sum = 0;
    // Adds character codes, not digit values: "001A00" sums to 306, which is 0x0132.
    for (size_t i = 0; i < text.size() - 4; ++i) sum += static_cast<unsigned char>(text[i]);
    unsigned stored = (pair(text.size() - 4) << 8) | pair(text.size() - 2);
    if (stored != sum) out.error = "checksum " + std::to_string(stored) + " != " + std::to_string(sum);
    return out;
}

}  // namespace scramblertest
