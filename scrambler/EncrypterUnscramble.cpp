// Unscrambling: checking a scrambled text's checksum and undoing the keyed XOR.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scrambler/Encrypter.h"
#include "scrambler/EncrypterInternal.h"

using scrambler::kKeyTableSize;
using scrambler::PlainBytes;
using scrambler::StrtolByte;

namespace {

constexpr std::size_t kStartDigits = 2;
constexpr std::size_t kChecksumDigits = 4;
constexpr std::size_t kGroupSize = 4;  // two digits of the byte, two of its filler

// The most groups whose restored form fits the result buffer with its NUL.
std::size_t MaxGroups(bool asHex) {
    return asHex ? static_cast<std::size_t>(CEncrypter::kMaxStringToHexLength)   // 510 digits
                 : static_cast<std::size_t>(CEncrypter::kMaxHexToStringLength);  // 511 bytes
}

}  // namespace

char* CEncrypter::Decrypt(char* text, char* onError, int plainLength) {
    return Unscramble(text, onError, plainLength, RestoredForm::Text);
}

char* CEncrypter::DecryptToHex(char* text, char* onError, int plainLength) {
    return Unscramble(text, onError, plainLength, RestoredForm::Hex);
}

char* CEncrypter::Unscramble(char* text, char* onError, int plainLength, RestoredForm form) {
    if (!text) return nullptr;
    const std::size_t length = std::strlen(text);
    if (plainLength > 0 && length == static_cast<std::size_t>(plainLength)) return text;
    if (length < kChecksumDigits) return text;

    // The scrambling writes whole groups only, and never more than the buffer holds; anything else
    // is refused before it is read, so that the walk below stays inside the text and the buffer.
    const bool asHex = form == RestoredForm::Hex;
    const std::size_t framing = kStartDigits + kChecksumDigits;
    const std::size_t bodyLength = length > framing ? length - framing : 0;
    if (bodyLength % kGroupSize != 0) return onError;
    const std::size_t groups = bodyLength / kGroupSize;
    if (groups > MaxGroups(asHex)) return onError;
    const unsigned char* key = KeyTable();
    if (!key) return onError;

    // Read whole before the buffer is written: text may be this object's last result, and
    // FormatHex writes the buffer.
    const std::string scrambled(text, length);

    // Only the scrambling's start indexes 0 to 3F name an entry of the key table.
    const unsigned char start = StrtolByte(scrambled.data(), kStartDigits);
    if (start >= kKeyTableSize) return onError;

    // The checksum is the last four characters; a text of 4 or 5 has only those after the start.
    const int expected = GetChecksum(scrambled.data(), static_cast<int>(length - kChecksumDigits));
    const std::size_t checksumAt = length >= framing ? length - kChecksumDigits : kStartDigits;
    const unsigned long stored = std::strtoul(scrambled.c_str() + checksumAt, nullptr, 16);
    if (static_cast<std::uint32_t>(stored) != static_cast<std::uint32_t>(expected)) return onError;

    PlainBytes restored;
    std::size_t out = 0;
    unsigned char keyIndex = start;
    for (std::size_t group = 0; group < groups; ++group) {
        const char* digits = scrambled.data() + kStartDigits + group * kGroupSize;
        const unsigned char byte = static_cast<unsigned char>(StrtolByte(digits, 2) ^ key[keyIndex]);
        if (asHex) {
            std::memcpy(restored.bytes + out, FormatHex(byte, 2), 2);
            out += 2;
        } else {
            restored.bytes[out++] = byte;
        }
        keyIndex = keyIndex + 1 < kKeyTableSize ? static_cast<unsigned char>(keyIndex + 1) : 0;
    }
    // As a text, the result ends at its first restored 0.
    const std::size_t kept = asHex ? out : strnlen(reinterpret_cast<const char*>(restored.bytes), out);
    std::memcpy(m_szBuffer, restored.bytes, kept);
    m_szBuffer[kept] = '\0';
    return m_szBuffer;
}
