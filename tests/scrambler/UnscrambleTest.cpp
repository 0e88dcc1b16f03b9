/*
 * Checks how CEncrypter turns scrambled text back into plain text or hexadecimal digits, and when
 * it refuses or returns its input untouched. The round-trip tests let one object scramble and
 * another restore, while the format tests build their own texts from a start index, groups and a
 * checksum, so that a single part can be wrong while the rest stays valid. Texts and objects
 * placed against a guard page turn an access past their end into a crash. The tests depend on the
 * key in the registry: the fixture installs it before each test, and the last test takes it away.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "scrambler/Encrypter.h"
#include "tests/scrambler/GuardedPage.h"
#include "tests/scrambler/ScramblerKey.h"

using scramblertest::GuardedPage;
using scramblertest::InstallKey;
using scramblertest::KnownKey;
using scramblertest::RemoveKey;

namespace {

// Tests recognise a refusal by this address, not by the words: EXPECT_EQ on char pointers compares
// addresses. It is a writable array because the methods take onError as char*.
char kOnError[] = "on error";

std::string Hex2(unsigned int value) {
    char digits[3];
    std::snprintf(digits, sizeof(digits), "%02X", value & 0xFFu);
    return digits;
}

// prefix followed by its checksum: the sum of its characters as signed bytes, in four digits.
std::string WithChecksum(const std::string& prefix) {
    // The width 4 is a minimum, so a prefix must keep its sum between 0 and 0xFFFF to get exactly
    // four digits. The prefix "00" sums to 0x60 and becomes "000060", the scrambled form of the
    // empty text.
    int sum = 0;
    for (char c : prefix) sum += static_cast<signed char>(c);
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%04X", static_cast<unsigned int>(sum));
    return prefix + digits;
}

// The groups of bytes scrambled with the known key from start index start, each filler "00".
std::string Groups(unsigned int start, const std::string& bytes) {
    const auto key = KnownKey();
    std::string body;
    // The key index advances with each byte and wraps after 63. "AB" from start 63 uses entry 63
    // (0x76) and then entry 0 (0x5B), which gives "37001900".
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        body += Hex2(static_cast<unsigned char>(bytes[i]) ^ key[(start + i) % 64]) + "00";
    }
    return body;
}

// A scrambled text as the scrambling would write it, with a start index of our choosing.
std::string ScrambledByHand(unsigned int start, const std::string& bytes) {
    return WithChecksum(Hex2(start) + Groups(start, bytes));
}

std::string Repeat(const std::string& part, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += part;
    return text;
}

// Holds two objects, so that restoring with reader does not touch the result that writer last
// returned. The key is installed before each test, because another test may have removed it.
class Unscrambling : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InstallKey(KnownKey())); }

    // Restores a copy of scrambled, so that the result can never be the text itself by accident.
    const char* Decrypt(std::string scrambled, char* onError = kOnError, int plainLength = 0) {
        // The text moves into a member because Decrypt may return its own argument; a pointer into
        // the parameter would dangle once this helper returns.
        copy = std::move(scrambled);
        return reader.Decrypt(&copy[0], onError, plainLength);
    }
    const char* DecryptToHex(std::string scrambled, char* onError = kOnError, int plainLength = 0) {
        copy = std::move(scrambled);
        return reader.DecryptToHex(&copy[0], onError, plainLength);
    }

    CEncrypter writer;
    CEncrypter reader;
    std::string copy;
};

// Covers each length up to the maximum with one fixed pattern and two random texts. The constant
// seed makes a failure repeatable.
TEST_F(Unscrambling, RestoresEveryTextThatEncryptWrote) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> nonZeroByte(1, 255);
    for (std::size_t n = 0; n <= CEncrypter::kMaxPlainLength; ++n) {
        for (int variant = 0; variant < 3; ++variant) {
            std::string text;
            for (std::size_t i = 0; i < n; ++i) {
                // Bytes stay within 1 to 255, since a 0 would end the C string early. The pattern
                // starts with 14 and then 111.
                text += static_cast<char>(variant == 0 ? 1 + (i * 97 + 13) % 255 : nonZeroByte(random));
            }
            SCOPED_TRACE("length " + std::to_string(n) + ", variant " + std::to_string(variant));
            const char* scrambled = writer.Encrypt(text.c_str());
            ASSERT_NE(scrambled, nullptr);
            const char* restored = Decrypt(scrambled);
            ASSERT_NE(restored, kOnError);
            EXPECT_EQ(std::string(restored), text);

            // The scrambled text may be the object's own last result.
            char* own = writer.Encrypt(text.c_str());
            // Both sides are addresses: the text has to be restored in place, in the buffer that
            // the scrambled text occupied. The next line then reads the result through the same
            // pointer.
            EXPECT_EQ(writer.Decrypt(own, kOnError, 0), own);
            EXPECT_EQ(std::string(own), text);
        }
    }
}

TEST_F(Unscrambling, RestoresEveryHexTextThatEncryptHexWrote) {
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned int> anyByte(0, 255);
    for (std::size_t bytes = 0; bytes <= CEncrypter::kMaxHexInputLength / 2; ++bytes) {
        std::string hex;
        // The first byte is always 0, so each non-empty text checks that leading zeros and zero
        // bytes survive the round trip.
        for (std::size_t i = 0; i < bytes; ++i) hex += Hex2(i == 0 ? 0 : anyByte(random));
        SCOPED_TRACE(hex);
        const char* scrambled = writer.EncryptHex(hex.c_str());
        ASSERT_NE(scrambled, nullptr);
        const char* restored = DecryptToHex(scrambled);
        ASSERT_NE(restored, kOnError);
        EXPECT_EQ(std::string(restored), hex);

        char* own = writer.EncryptHex(hex.c_str());
        EXPECT_EQ(writer.DecryptToHex(own, kOnError, 0), own);
        EXPECT_EQ(std::string(own), hex);
    }
}

TEST_F(Unscrambling, ARestoredZeroEndsTheTextButNotTheDigits) {
    // The three bytes are 'A', 0 and 'B'. Decrypt restores all of them, but its result read as a C
    // string stops at the 0, whereas the digits have no such end.
    const std::string scrambled = writer.EncryptHex("410042");
    EXPECT_STREQ(Decrypt(scrambled), "A");
    EXPECT_STREQ(DecryptToHex(scrambled), "410042");
}

TEST_F(Unscrambling, EmptyTextRestoresToEmpty) {
    const std::string scrambled = writer.Encrypt("");
    ASSERT_EQ(scrambled.size(), 6u);
    const char* restored = Decrypt(scrambled);
    // The result must not be the input pointer, which would mean that the text was taken for plain
    // and handed back instead of being restored.
    EXPECT_NE(restored, copy.c_str());
    EXPECT_STREQ(restored, "");
    EXPECT_STREQ(DecryptToHex(scrambled), "");
}

// A single changed digit cannot go unnoticed: before the last four characters it shifts the sum of
// character codes, and within them it changes the stored sum. The 14 characters scramble to 2 + 56
// + 4 = 62 digits, so 62 * 15 = 930 changed texts are tried.
TEST_F(Unscrambling, AnyOneChangedDigitGivesOnError) {
    const std::string scrambled = writer.Encrypt("Velto Wireless");
    ASSERT_STREQ(Decrypt(scrambled), "Velto Wireless");
    for (std::size_t at = 0; at < scrambled.size(); ++at) {
        for (char digit : std::string("0123456789ABCDEF")) {
            if (digit == scrambled[at]) continue;
            std::string changed = scrambled;
            changed[at] = digit;
            SCOPED_TRACE(changed);
            EXPECT_EQ(Decrypt(changed), kOnError);
            EXPECT_EQ(DecryptToHex(changed), kOnError);
            // The caller's onError comes back as it is, so a null one makes the failure null.
            EXPECT_EQ(Decrypt(changed, nullptr), nullptr);
        }
    }
}

TEST_F(Unscrambling, NullShortAndPlainTextsComeBackAsGiven) {
    EXPECT_EQ(reader.Decrypt(nullptr, kOnError, 0), nullptr);
    EXPECT_EQ(reader.DecryptToHex(nullptr, kOnError, 5), nullptr);

    // Lengths 0 to 3 are too short to hold a checksum, so even characters that are no digits come
    // back without an error.
    for (const char* shortText : {"", "4", "41", "zz!"}) {
        SCOPED_TRACE(shortText);
        copy = shortText;
        EXPECT_EQ(reader.Decrypt(&copy[0], kOnError, 0), &copy[0]);
        EXPECT_EQ(reader.DecryptToHex(&copy[0], kOnError, 0), &copy[0]);
    }

    // Ten characters with plainLength 10 are plain, whatever they hold: even a scrambled text.
    const std::string scrambledX = writer.Encrypt("X");
    // Two start digits, one group of four and the checksum make ten, the same length as the plain
    // text used below.
    ASSERT_EQ(scrambledX.size(), 10u);
    for (const std::string& text : {std::string("0123456789"), scrambledX}) {
        SCOPED_TRACE(text);
        copy = text;
        EXPECT_EQ(reader.Decrypt(&copy[0], kOnError, 10), &copy[0]);
        EXPECT_EQ(reader.DecryptToHex(&copy[0], kOnError, 10), &copy[0]);
    }
    // Any other plainLength sends them through the checksum test.
    for (int plainLength : {0, -1, 9, 11}) {
        SCOPED_TRACE(plainLength);
        // The last four characters claim a sum of 0x6789, but '0' to '5' add up to 0x012F, so the
        // text is refused.
        EXPECT_EQ(Decrypt("0123456789", kOnError, plainLength), kOnError);
        EXPECT_STREQ(Decrypt(scrambledX, kOnError, plainLength), "X");
    }
}

TEST_F(Unscrambling, TextsOfFourAndFiveCharactersCheckWhatFollowsTheStart) {
    // Nothing but the start digits and the checksum: the checksum covers the characters before the
    // last four, none for four characters and the first one for five.
    EXPECT_STREQ(Decrypt("0000"), "");
    // No character precedes the last four, so the sum is 0 and does not match the stored 1.
    EXPECT_EQ(Decrypt("0001"), kOnError);
    EXPECT_STREQ(Decrypt("00030"), "");  // '0' is 0x30
    EXPECT_EQ(Decrypt("00031"), kOnError);
}

TEST_F(Unscrambling, KeyIndexWrapsFromTheLastEntryToTheFirst) {
    EXPECT_STREQ(Decrypt(ScrambledByHand(63, "AB")), "AB");
    EXPECT_STREQ(DecryptToHex(ScrambledByHand(63, "AB")), "4142");
    // From start 40 the 120 characters use entries 40 to 63, then the whole table, then entries 0
    // to 31, so the index wraps twice.
    const std::string longText = Repeat("0123456789", 12);
    EXPECT_EQ(std::string(Decrypt(ScrambledByHand(40, longText))), longText);
}

TEST_F(Unscrambling, StartIndexBeyondTheKeyTableIsRefused) {
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    // 40 is the first index past the 64 entries, 80 and FF would be negative as signed bytes, and
    // "-1" is no pair of digits.
    for (const char* start : {"40", "41", "7F", "80", "FF", "-1"}) {
        for (const std::string& body : {Groups(0, "AB"), std::string()}) {
            // The checksum is right in each text, so the refusal can only come from the start
            // index. The empty body shows that it is tested even when no key entry would be used.
            const std::string text = WithChecksum(start + body);
            SCOPED_TRACE(text);
            EXPECT_EQ(reader.Decrypt(page.PlaceText(text), kOnError, 0), kOnError);
            EXPECT_EQ(reader.DecryptToHex(page.PlaceText(text), kOnError, 0), kOnError);
        }
    }
}

TEST_F(Unscrambling, BodyOfPartialGroupsIsRefusedWithinTheText) {
    // The text ends right before a page without access: reading past it would crash.
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    const std::string group = Groups(0, "A");
    // The bodies have 1, 2, 3, 5, 6 and 7 characters, none a multiple of four, both without and
    // after a whole group.
    for (const std::string& body : {std::string("4"), std::string("41"), std::string("410"),
                                    group + "4", group + "41", group + "410"}) {
        const std::string text = WithChecksum("00" + body);
        SCOPED_TRACE(text);
        EXPECT_EQ(reader.Decrypt(page.PlaceText(text), kOnError, 0), kOnError);
        EXPECT_EQ(reader.DecryptToHex(page.PlaceText(text), kOnError, 0), kOnError);
    }
    // The counterpart with a complete group in the same place succeeds, so the refusals above are
    // due to the partial group and not to the placement.
    EXPECT_STREQ(reader.Decrypt(page.PlaceText(WithChecksum("00" + group)), kOnError, 0), "A");
}

TEST_F(Unscrambling, ResultsLongerThanTheBufferAreRefusedWithoutWritingPastIt) {
    // The reading object ends right before a page without access: a write past its buffer would
    // crash. Groups of "00" restore the key entries themselves, none of which is 0; fillers of
    // code 1 keep the checksum within four digits.
    GuardedPage objectPage;
    GuardedPage textPage;
    ASSERT_TRUE(objectPage.Ready() && textPage.Ready());
    CEncrypter* guarded = objectPage.Construct<CEncrypter>();
    const auto key = KnownKey();
    auto text = [&](std::size_t groups) {
        // Each group adds 48 + 48 + 1 + 1 = 98 to the sum, so 512 groups and the start digits
        // reach 50272, below 65535. With "00" as filler they would add 192 each and overflow four
        // digits.
        return textPage.PlaceText(WithChecksum("00" + Repeat(std::string("00\x01\x01"), groups)));
    };

    std::string keyBytes;
    std::string keyDigits;
    // 511 bytes and their NUL need 512 places, and 255 bytes as digits need 511. One more group
    // needs 513 in either form and must be refused.
    for (std::size_t i = 0; i < 511; ++i) {
        keyBytes += static_cast<char>(key[i % 64]);
        if (i < 255) keyDigits += Hex2(key[i % 64]);
    }
    const char* longest = guarded->Decrypt(text(511), kOnError, 0);
    ASSERT_NE(longest, kOnError);
    EXPECT_EQ(std::string(longest), keyBytes);
    EXPECT_EQ(guarded->Decrypt(text(512), kOnError, 0), kOnError);

    const char* longestHex = guarded->DecryptToHex(text(255), kOnError, 0);
    ASSERT_NE(longestHex, kOnError);
    EXPECT_EQ(std::string(longestHex), keyDigits);
    EXPECT_EQ(guarded->DecryptToHex(text(256), kOnError, 0), kOnError);
    // The object was built by placement new, and GuardedPage only frees the memory, so its
    // destructor has to be called by hand.
    guarded->~CEncrypter();
}

TEST(UnscramblingWithoutKey, TextsToRestoreGiveOnErrorAndPlainOnesComeBack) {
    ASSERT_TRUE(InstallKey(KnownKey()));
    CEncrypter encrypter;
    std::string scrambled = encrypter.Encrypt("text");
    // The key goes only after the text was scrambled, and the same object is then used to restore
    // it. This checks that a key present earlier is not used once it is gone.
    ASSERT_TRUE(RemoveKey());
    ASSERT_EQ(ScramblerKeyTable(), nullptr);

    EXPECT_EQ(encrypter.Decrypt(&scrambled[0], kOnError, 0), kOnError);
    EXPECT_EQ(encrypter.DecryptToHex(&scrambled[0], kOnError, 0), kOnError);
    // With plainLength equal to the length the text counts as plain, so the missing key does not
    // matter.
    EXPECT_EQ(encrypter.Decrypt(&scrambled[0], kOnError, static_cast<int>(scrambled.size())),
              &scrambled[0]);
    char shortText[] = "abc";
    EXPECT_EQ(encrypter.Decrypt(shortText, kOnError, 0), shortText);
    EXPECT_EQ(encrypter.Decrypt(nullptr, kOnError, 0), nullptr);
}

}  // namespace
