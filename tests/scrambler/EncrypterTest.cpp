/*
 * Checks the scrambled text format, the key handling and the hexadecimal helpers of CEncrypter. A
 * scrambled text is two hex digits of start index, four digits per byte (the byte XORed with a key
 * byte, then a random filler) and a four-digit checksum. Unscramble reverses this with the same
 * key, so the tests compare bytes rather than fixed strings. The fixture installs a known key
 * before each of its tests, while the plain tests use the key they find, change it, or need none.
 * Results share one buffer per encrypter, so a test copies a result that it needs after a later
 * call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scrambler/Encrypter.h"
#include "tests/scrambler/ScramblerKey.h"

using scramblertest::InstallKey;
using scramblertest::InstallKeyBytes;
using scramblertest::KnownKey;
using scramblertest::RemoveKey;
using scramblertest::Unscramble;

namespace {

// Texts of n bytes with every kind of byte, high ones included.
std::string TextOfLength(size_t n) {
    // The values run from 1 to 255 and never reach 0, so c_str() is not cut short and strlen gives
    // n. The text starts 14, 111, 208, 50.
    std::string text;
    for (size_t i = 0; i < n; ++i) text += static_cast<char>(1 + (i * 97 + 13) % 255);
    return text;
}

std::string AsText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class EncrypterWithKnownKey : public testing::Test {
protected:
    // The encrypter member is constructed before SetUp runs, so these tests rely on a key
    // installed after construction being found.
    void SetUp() override { ASSERT_TRUE(InstallKey(KnownKey())); }
    CEncrypter encrypter;
};

TEST_F(EncrypterWithKnownKey, ScrambledTextKeepsItsFormatAndRestores) {
    // Lengths around 64 make the key index wrap at least once or nearly so, depending on the
    // random start; 126 is the longest text accepted.
    for (size_t n : {0u, 1u, 2u, 3u, 17u, 63u, 64u, 65u, 125u, 126u}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const std::string text = TextOfLength(n);
        const char* scrambled = encrypter.Encrypt(text.c_str());
        ASSERT_NE(scrambled, nullptr);
        // Two digits of start index and four of checksum surround the bytes: three bytes give 4 *
        // 3 + 6 = 18 characters.
        EXPECT_EQ(std::strlen(scrambled), 4 * n + 6);
        auto result = Unscramble(scrambled, KnownKey());
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(AsText(result.bytes), text);
    }
}

TEST_F(EncrypterWithKnownKey, EmptyTextGivesStartIndexAndItsChecksum) {
    const std::string scrambled = encrypter.Encrypt("");
    ASSERT_EQ(scrambled.size(), 6u);
    // The checksum adds the character codes of the digits, not the value they spell. Start index
    // 10 is written "0A", so the sum is 48 + 65 = 113 and the text ends in 0071.
    unsigned sum = static_cast<unsigned char>(scrambled[0]) + static_cast<unsigned char>(scrambled[1]);
    EXPECT_EQ(std::strtoul(scrambled.substr(2).c_str(), nullptr, 16), sum);
}

TEST_F(EncrypterWithKnownKey, DrawsStartIndexThenOneFillerPerByte) {
    // Seeding twice with the same value replays the sequence: the first run records the draws that
    // Encrypt will then consume.
    std::srand(12345);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(std::rand());

    std::srand(12345);
    const std::string scrambled = encrypter.Encrypt("abc");
    auto result = Unscramble(scrambled, KnownKey());
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.startIndex, unsigned(draws[0] % 64));
    ASSERT_EQ(result.fillers.size(), 3u);
    // The remainder by 255 lies between 0 and 254, so a filler fits in two hex digits and is never
    // FF.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(result.fillers[i], unsigned(draws[i + 1] % 255));
    EXPECT_EQ(std::rand(), draws[4]) << "four draws for three bytes";
}

TEST_F(EncrypterWithKnownKey, KeyIndexWrapsFromSixtyThreeToZero) {
    const auto key = KnownKey();
    // The start index is random; try until it is 63.
    for (int attempt = 0; attempt < 5000; ++attempt) {
        // An attempt hits index 63 about once in 64 tries, so 5000 attempts all but rule out a
        // miss.
        const std::string scrambled = encrypter.Encrypt("XY");
        if (scrambled.substr(0, 2) != "3F") continue;
        EXPECT_EQ(std::stoul(scrambled.substr(2, 2), nullptr, 16), unsigned('X' ^ key[63]));
        // Characters 4 and 5 hold the first byte's filler, so the second byte starts at 6. Its key
        // index is 63 + 1, which must wrap to 0 instead of reading past the key.
        EXPECT_EQ(std::stoul(scrambled.substr(6, 2), nullptr, 16), unsigned('Y' ^ key[0]));
        return;
    }
    FAIL() << "start index 63 never came up";
}

TEST_F(EncrypterWithKnownKey, RefusesMissingAndOverlongTextsLeavingTheLastResult) {
    const std::string text126(126, 'a');
    char* first = encrypter.Encrypt(text126.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::strlen(first), 510u);
    // first points into the encrypter's own buffer, so only a copy can show whether the refused
    // calls below changed it.
    const std::string kept = first;

    EXPECT_EQ(encrypter.Encrypt(std::string(127, 'a').c_str()), nullptr);
    EXPECT_EQ(encrypter.Encrypt(nullptr), nullptr);
    // 253 digits make 126 pairs and one lone digit, thus 127 bytes, one above the limit.
    EXPECT_EQ(encrypter.EncryptHex(std::string(253, '1').c_str()), nullptr);
    EXPECT_EQ(encrypter.EncryptHex(nullptr), nullptr);
    EXPECT_EQ(std::string(first), kept);

    std::srand(99);
    const int next = std::rand();
    std::srand(99);
    // Had either refused call drawn a number, the next rand() would return a later value of the
    // sequence than the one recorded.
    encrypter.Encrypt(nullptr);
    encrypter.Encrypt(std::string(127, 'a').c_str());
    EXPECT_EQ(std::rand(), next) << "a refused text draws no random value";
}

TEST_F(EncrypterWithKnownKey, EveryResultLivesInTheOneBuffer) {
    // Pointers are compared here, not texts: scrambling and the hex helpers alike overwrite the
    // previous result, so a caller must copy it before the next call.
    char* first = encrypter.Encrypt("one");
    const std::string firstText = first;
    char* second = encrypter.Encrypt("second text");
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::strlen(second), 4 * 11 + 6u);
    EXPECT_NE(std::string(second), firstText);
    EXPECT_EQ(encrypter.StringToHex("A"), first);
    EXPECT_EQ(encrypter.HexToString("41"), first);
    EXPECT_EQ(encrypter.FormatHex(1, 2), first);
    EXPECT_EQ(encrypter.EncryptHex("41"), first);
}

TEST_F(EncrypterWithKnownKey, EncryptHexScramblesTheBytesOfTheDigitPairs) {
    struct Case {
        const char* hex;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"", {}},
        {"41", {0x41}},
        {"41A", {0x41, 0x0A}},  // a lone last digit stands alone
        {"ff00e9", {0xFF, 0x00, 0xE9}},
        {"zz7", {0x00, 0x07}},  // no digit reads as 0, as strtol reads it
        {"-1", {0xFF}},         // strtol takes the sign; the low eight bits remain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const char* scrambled = encrypter.EncryptHex(c.hex);
        ASSERT_NE(scrambled, nullptr);
        auto result = Unscramble(scrambled, KnownKey());
        EXPECT_EQ(result.error, "");
        // Compared as bytes because a pair such as 00 is scrambled like the others here, whereas
        // HexToString drops it.
        EXPECT_EQ(result.bytes, c.bytes);
    }
    // 252 digits are 126 bytes, the same limit as for Encrypt, giving 4 * 126 + 6 = 510
    // characters.
    const char* longest = encrypter.EncryptHex(std::string(252, 'A').c_str());
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(std::strlen(longest), 510u);
}

TEST(Encrypter, InstalledKeyScramblesAndRestores) {
    const unsigned char* installed = ScramblerKeyTable();
    ASSERT_NE(installed, nullptr) << "the installation writes a key";
    scramblertest::KeyTable key;
    // Copies the key into the table type that Unscramble takes, so both directions use the same
    // bytes.
    std::memcpy(key.data(), installed, key.size());

    CEncrypter encrypter;
    const char* scrambled = encrypter.Encrypt("All Users");
    ASSERT_NE(scrambled, nullptr);
    auto result = Unscramble(scrambled, key);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(AsText(result.bytes), "All Users");
}

TEST(Encrypter, WithoutAValidKeyEveryScramblingOperationRefuses) {
    struct Setting {
        const char* what;
        bool present;
        std::vector<unsigned char> bytes;
    };
    const Setting settings[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"63 bytes", true, std::vector<unsigned char>(63, 0x11)},
        {"65 bytes", true, std::vector<unsigned char>(65, 0x11)},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.what);
        // A key that is absent and one that is present with no bytes are separate cases. The
        // lengths 63 and 65 show that exactly 64 bytes are required, not at least 64.
        ASSERT_TRUE(setting.present ? InstallKeyBytes(setting.bytes) : RemoveKey());
        EXPECT_EQ(ScramblerKeyTable(), nullptr);
        CEncrypter encrypter;
        EXPECT_EQ(encrypter.Encrypt("text"), nullptr);
        // An empty text uses no key byte, yet it is refused as well, so a caller cannot take a
        // result for "" without a key.
        EXPECT_EQ(encrypter.Encrypt(""), nullptr);
        EXPECT_EQ(encrypter.EncryptHex("4142"), nullptr);
        EXPECT_EQ(encrypter.EncryptHex(""), nullptr);
        // The hexadecimal helpers need no key.
        EXPECT_STREQ(encrypter.StringToHex("AB"), "4142");
    }
}

TEST(Encrypter, ChecksumSumsSignedBytes) {
    CEncrypter encrypter;
    EXPECT_EQ(encrypter.GetChecksum("0A", 2), '0' + 'A');
    // 0x80 counts as -128, so the sum is -128 + 1 = -127; unsigned bytes would give 129.
    EXPECT_EQ(encrypter.GetChecksum("\x80\x01", 2), -127);
    EXPECT_EQ(encrypter.GetChecksum("abc", 1), 'a');
    // A count of zero or less reads nothing, which is why a null pointer is accepted with it.
    EXPECT_EQ(encrypter.GetChecksum(nullptr, 0), 0);
    EXPECT_EQ(encrypter.GetChecksum(nullptr, -5), 0);
}

TEST(Encrypter, FormatHexPadsToWidthAndGrowsBeyondIt) {
    CEncrypter encrypter;
    EXPECT_STREQ(encrypter.FormatHex(0x0A, 2), "0A");
    EXPECT_STREQ(encrypter.FormatHex(0x1F, 4), "001F");
    // The width is a minimum: the fifth digit is kept, not cut to four.
    EXPECT_STREQ(encrypter.FormatHex(0x12345, 4), "12345");
    EXPECT_STREQ(encrypter.FormatHex(0xFFFFFFFFu, 2), "FFFFFFFF");
    EXPECT_STREQ(encrypter.FormatHex(0, 2), "00");
}

TEST(HexConversions, StringToHexGivesTwoDigitsPerByteAndHexToStringRestores) {
    CEncrypter encrypter;
    EXPECT_STREQ(encrypter.StringToHex(""), "");
    // Guards against sign extension: 0xE9 widened as a signed char would print as FFFFFFE9.
    EXPECT_STREQ(encrypter.StringToHex("\xE9"), "E9");
    EXPECT_STREQ(encrypter.StringToHex("\x01\x7F\x80\xFF"), "017F80FF");

    std::string every;  // bytes 1..255, the longest text that fits
    for (int b = 1; b <= 255; ++b) every += static_cast<char>(b);
    // The copy keeps the digits apart from the buffer that HexToString writes its result to.
    const std::string hex = encrypter.StringToHex(every.c_str());
    ASSERT_EQ(hex.size(), 510u);
    EXPECT_EQ(std::string(encrypter.HexToString(hex.c_str())), every);
}

TEST(HexConversions, ConvertTheirOwnLastResult) {
    CEncrypter encrypter;
    char* hex = encrypter.StringToHex("Shared Data");
    // The input lies in the buffer that receives the output, which is twice as long. Writing
    // forward in place would overwrite digits not yet read: the leading '5' becomes "35" and
    // covers the '3' after it.
    EXPECT_STREQ(encrypter.StringToHex(hex), "35333638363137323635363432303434363137343631");
    EXPECT_STREQ(encrypter.HexToString(encrypter.StringToHex("Shared Data")), "Shared Data");
}

TEST(HexConversions, HexToStringReadsPairsAndDropsZeroPairs) {
    struct Case {
        const char* hex;
        const char* text;  // null: refused
    };
    // Stricter than EncryptHex, which reads "-1" as FF: here a character that is no hex digit
    // refuses the whole text. A 00 pair is dropped because a zero byte would end the resulting C
    // string early.
    const Case cases[] = {
        {"", ""},
        {"410042", "AB"},
        {"4142", "AB"},
        {"AbcD", "\xAB\xCD"},   // letters in either case and either place
        {"FAE9", "\xFA\xE9"},
        {"414", "A\x04"},       // a lone last digit stands alone
        {"4140", "A@"},
        {"41G2", nullptr},      // not a digit
        {"41 2", nullptr},
        {"-1", nullptr},
    };
    CEncrypter encrypter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const char* result = encrypter.HexToString(c.hex);
        if (c.text) {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result, c.text);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
    EXPECT_EQ(encrypter.HexToString(nullptr), nullptr);
}

TEST(HexConversions, RefuseResultsThatWouldNotFitAndKeepTheLastResult) {
    CEncrypter encrypter;
    char* last = encrypter.StringToHex("keep");
    ASSERT_NE(last, nullptr);

    // 256 bytes would need 512 digits plus the terminator, while the longest result accepted in
    // this test is 511 characters.
    EXPECT_EQ(encrypter.StringToHex(std::string(256, 'x').c_str()), nullptr);
    EXPECT_EQ(encrypter.StringToHex(nullptr), nullptr);
    EXPECT_EQ(encrypter.HexToString(std::string(1024, '1').c_str()), nullptr);  // 512 bytes
    EXPECT_STREQ(last, "6B656570");

    const char* full = encrypter.StringToHex(std::string(255, 'x').c_str());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::strlen(full), 510u);

    // 511 bytes fit; zero pairs do not count, as they add nothing.
    const char* most = encrypter.HexToString(std::string(1022, '1').c_str());
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(std::strlen(most), 511u);
    // 1024 digits again, the length refused above, but the last pair is 00 and adds nothing, so
    // 511 bytes remain. The limit therefore applies to the bytes produced, not to the digits
    // given.
    const char* withZero = encrypter.HexToString((std::string(1022, '2') + "00").c_str());
    ASSERT_NE(withZero, nullptr);
    EXPECT_EQ(std::strlen(withZero), 511u);
}

}  // namespace
