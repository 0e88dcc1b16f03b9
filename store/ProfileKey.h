// The key under which a profile is stored: the "%ld" text of its ID taken as a signed 32-bit
// number ("-2147483648" for 0x80000000).
#pragma once

#include <cstdint>
#include <cstdio>

constexpr unsigned PROFILE_KEY_TEXT_SIZE = 64;  // no 32-bit ID comes near it

inline void FormatProfileKey(unsigned long profileId, char (&key)[PROFILE_KEY_TEXT_SIZE]) {
    std::snprintf(key, sizeof(key), "%ld",
                  static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(profileId))));
}
