// The module's own configuration values, written by the suite's installation under
// HKLM\SOFTWARE\Velto\Wireless\QoSProfiles and read once per process:
//   "DbOpenCode"    REG_SZ      the open code of every database of the module (GUID form)
//   "DbPassphrase"  REG_SZ      the passphrase of the module's databases (GUID form)
//   "ScramblerKey"  REG_BINARY  the scrambler's 64-byte key table
// None of them is ever traced.
#pragma once

constexpr char MODULE_CONFIG_KEY[] = "SOFTWARE\\Velto\\Wireless\\QoSProfiles";
constexpr unsigned SCRAMBLER_KEY_SIZE = 64;
constexpr unsigned GUID_TEXT_LENGTH = 36;

// Null when the value is missing or not a GUID-form text (36 characters, upper-case hex digits in
// groups of 8-4-4-4-12 joined by hyphens, no braces).
const char* QosDbOpenCode();
const char* QosDbPassphrase();

// The 64 key bytes, or null when the value is missing or not exactly 64 bytes long.
const unsigned char* ScramblerKeyTable();

bool IsGuidText(const char* text);

// Tests only: forget what was read, so that the next question reads the registry again.
void ReloadModuleConfigForTest();
