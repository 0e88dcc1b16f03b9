/*
 * Converts between text and hex digits, and scrambles either form into an uppercase hex string.
 * Encrypt and EncryptHex reduce their input to bytes and pass them to Scramble, which XORs them
 * with a key table and adds filler and a checksum. Results share the object's one buffer, so a
 * later successful call overwrites what an earlier pointer shows. Refused input gives null and
 * leaves the last result in place.
 */
#include "scrambler/Encrypter.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/ModuleConfig.h"
#include "scrambler/EncrypterInternal.h"

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

using scrambler::kKeyTableSize;
using scrambler::PlainBytes;
using scrambler::StrtolByte;

CEncrypter::CEncrypter() { std::memset(m_szBuffer, 0, sizeof(m_szBuffer)); }

// SecureZeroMemory, because a compiler may drop a plain memset on memory that is about to die.
CEncrypter::~CEncrypter() { SecureZeroMemory(m_szBuffer, sizeof(m_szBuffer)); }

const unsigned char* CEncrypter::KeyTable() { return ScramblerKeyTable(); }

// Adds the characters as signed values: "0A" gives 48 + 65 = 113.
int CEncrypter::GetChecksum(const char* data, int length) {
    int sum = 0;
    for (int i = 0; i < length; ++i) sum += static_cast<signed char>(data[i]);
    return sum;
}

// The width is a minimum: 5 at width 2 gives "05", but 0x123 gives "123".
char* CEncrypter::FormatHex(unsigned int value, int width) {
    std::snprintf(m_szBuffer, sizeof(m_szBuffer), "%0*X", width, value);
    return m_szBuffer;
}

char* CEncrypter::StringToHex(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kMaxStringToHexLength)) return nullptr;
    // Built aside: the text may be the last result, in the buffer itself.
    static const char kDigits[] = "0123456789ABCDEF";
    char digits[kBufferSize];
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, since a negative char would shift to a negative index into the digits.
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        digits[2 * i] = kDigits[byte >> 4];
        digits[2 * i + 1] = kDigits[byte & 0x0F];
    }
    digits[2 * length] = '\0';
    std::memcpy(m_szBuffer, digits, 2 * length + 1);
    SecureZeroMemory(digits, sizeof(digits));
    return m_szBuffer;
}

// Pairs of value zero are dropped, as a NUL would end the text early, and an odd last digit stands
// alone: "41007" gives the bytes 0x41 and 0x07.
char* CEncrypter::HexToString(const char* hex) {
    if (!hex) return nullptr;
    // Check the whole text first, so that a refusal leaves the last result in place.
    const size_t length = std::strlen(hex);
    size_t resultLength = 0;
    for (size_t i = 0; i < length; i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = i + 1 < length ? HexDigitValue(hex[i + 1]) : 0;
        if (high < 0 || low < 0) return nullptr;
        const int value = i + 1 < length ? high * 16 + low : high;
        if (value != 0) ++resultLength;
    }
    if (resultLength > static_cast<size_t>(kMaxHexToStringLength)) return nullptr;

    // In place is safe when hex is the last result: each byte lands before the digits it came from.
    size_t out = 0;
    for (size_t i = 0; i < length; i += 2) {
        const int value = i + 1 < length ? HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1])
                                         : HexDigitValue(hex[i]);
        if (value != 0) m_szBuffer[out++] = static_cast<char>(value);
    }
    m_szBuffer[out] = '\0';
    return m_szBuffer;
}

char* CEncrypter::Encrypt(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kMaxPlainLength)) return nullptr;
    const unsigned char* key = KeyTable();
    if (!key) return nullptr;

    PlainBytes plain;
    std::memcpy(plain.bytes, text, length);
    return Scramble(plain.bytes, static_cast<int>(length), key);
}

char* CEncrypter::EncryptHex(const char* hex) {
    if (!hex) return nullptr;
    const size_t length = std::strlen(hex);
    if (length > static_cast<size_t>(kMaxHexInputLength)) return nullptr;
    const unsigned char* key = KeyTable();
    if (!key) return nullptr;

    PlainBytes plain;
    // Zero bytes are kept here, so the count travels with the bytes instead of being found by
    // strlen.
    int count = 0;
    for (size_t i = 0; i < length; i += 2) {
        plain.bytes[count++] = StrtolByte(hex + i, length - i >= 2 ? 2 : 1);
    }
    return Scramble(plain.bytes, count, key);
}

// Layout: the start index, then a data pair and a filler pair per byte, then a checksum of at
// least four digits. Three bytes thus reserve 4 * 3 + 6 = 18 characters.
char* CEncrypter::Scramble(const unsigned char* bytes, int count, const unsigned char* key) {
    // FormatHex writes into the result buffer, so the text is built aside and copied at the end.
    std::string scrambled;
    scrambled.reserve(4 * static_cast<size_t>(count) + 6);

    const int start = std::rand() % kKeyTableSize;
    scrambled += FormatHex(static_cast<unsigned int>(start), 2);
    int keyIndex = start;
    for (int i = 0; i < count; ++i) {
        scrambled += FormatHex(static_cast<unsigned int>(bytes[i] ^ key[keyIndex]), 2);
        const int filler = std::rand() % 255;
        scrambled += FormatHex(static_cast<unsigned int>(filler), 2);
        if (++keyIndex == kKeyTableSize) keyIndex = 0;
    }
    // Taken before the checksum itself is appended, so it covers the start index and the fillers
    // too. No bytes with start 5 give "05", sum 48 + 53 = 101, hence "050065".
    const int checksum = GetChecksum(scrambled.data(), static_cast<int>(scrambled.size()));
    scrambled += FormatHex(static_cast<unsigned int>(checksum), 4);

    std::memcpy(m_szBuffer, scrambled.c_str(), scrambled.size() + 1);
    return m_szBuffer;
}
