// What the scrambling and the unscrambling operations of CEncrypter share.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdlib>

#include "api/ModuleConfig.h"
#include "scrambler/Encrypter.h"

namespace scrambler {

constexpr int kKeyTableSize = static_cast<int>(SCRAMBLER_KEY_SIZE);
static_assert(kKeyTableSize == 64, "the scrambled format indexes the key modulo 64");

// One or two characters read as strtol reads them in base 16; the low eight bits.
inline unsigned char StrtolByte(const char* digits, std::size_t count) {
    char part[3] = {digits[0], count > 1 ? digits[1] : '\0', '\0'};
    return static_cast<unsigned char>(std::strtol(part, nullptr, 16) & 0xFF);
}

// A working copy of plain bytes, wiped on every way out.
struct PlainBytes {
    unsigned char bytes[CEncrypter::kBufferSize] = {};
    ~PlainBytes() { SecureZeroMemory(bytes, sizeof(bytes)); }
};

}  // namespace scrambler
