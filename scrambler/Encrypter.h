// Keyed XOR scrambler of short texts, with its hexadecimal helpers.
//
// Scrambled text, all upper-case hexadecimal digits, 4n + 6 characters for n input bytes:
//   2 digits   start index s (0..3F) into the key table
//   per byte i 2 digits of b(i) XOR key[(s + i) mod 64], then 2 digits of a random filler (never FF)
//   4 digits   the sum of the character codes of everything before them
//
// The 64-byte key table is a setting of the installation (see api/ModuleConfig.h); without it,
// or with one of the wrong size, the scrambling operations refuse with a null result.
//
// Every text result lives in the object's one result buffer: the next call overwrites it.
#pragma once

class CEncrypter {
public:
    static constexpr int kBufferSize = 512;        // result buffer, NUL included
    static constexpr int kMaxPlainLength = 126;    // 4 * 126 + 6 = 510 characters
    static constexpr int kMaxHexInputLength = 252; // 126 groups
    static constexpr int kMaxStringToHexLength = 255;   // 510 digits
    static constexpr int kMaxHexToStringLength = 511;   // bytes of result

    CEncrypter();
    virtual ~CEncrypter();

    CEncrypter(const CEncrypter&) = delete;
    CEncrypter& operator=(const CEncrypter&) = delete;

    // Sum of the first length bytes of data, each as a signed 8-bit value; 0 for length <= 0.
    virtual int GetChecksum(const char* data, int length);

    // value in upper-case hexadecimal, zero-padded to at least width digits, in the result buffer.
    virtual char* FormatHex(unsigned int value, int width);

    // Two upper-case digits per byte of text. Null for a null text and for a text of more than
    // 255 bytes (its digits would not fit); the result buffer is then left as it was.
    char* StringToHex(const char* text);

    // One byte per pair of digits ('0'-'9', 'A'-'F', also 'a'-'f'); a pair of value 0 adds
    // nothing; a lone last digit stands alone for a byte of 0..15. Null for a null text, for a
    // text holding any other character, and for a result of more than 511 bytes; the result buffer
    // is then left as it was.
    char* HexToString(const char* hex);

    // The scrambled text of text. Null for a null text, a text of more than 126 bytes, or when no
    // valid key table is set; the result buffer is then left as it was and no random value is drawn.
    char* Encrypt(const char* text);

    // The scrambled text of the bytes that the digit pairs of hex stand for (each pair read as
    // strtol reads it in base 16; a lone last digit alone). Null for a null text, a text of more
    // than 252 characters, or when no valid key table is set.
    char* EncryptHex(const char* hex);

    // Restores a scrambled text into the result buffer, as text: a restored byte of 0 ends it.
    // Gives back text itself when it is null, shorter than 4 characters, or exactly plainLength
    // characters long (plainLength above 0): such a text counts as plain. Gives onError when the
    // checksum does not match, when no valid key table is set, and for what the scrambling never
    // writes: a start index above 3F, a body that is not whole groups of four characters, or more
    // groups than the result buffer holds (511). Non-hexadecimal characters are read as strtol
    // reads them; only the checksum rejects them.
    char* Decrypt(char* text, char* onError, int plainLength);

    // As Decrypt, each restored byte as two upper-case hexadecimal digits (so at most 255 groups),
    // undoing EncryptHex.
    char* DecryptToHex(char* text, char* onError, int plainLength);

protected:
    // The key table of the installation, or null when it is missing or not 64 bytes long.
    static const unsigned char* KeyTable();

    // Appends the scrambled form of the n bytes to the start index, filler and checksum.
    char* Scramble(const unsigned char* bytes, int count, const unsigned char* key);

    enum class RestoredForm { Text, Hex };
    char* Unscramble(char* text, char* onError, int plainLength, RestoredForm form);

    char m_szBuffer[kBufferSize];
};
