// The feature-set words as the installation's registry holds them, read through the registry
// library at every construction.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "api/FeatureSet.h"

namespace {

// Writes chosen feature-set words to the registry, constructs a CFeatureSet and checks what its
// tests answer. The words are read at construction, so each write has to come before the object it
// is meant for. A table of one-bit tests drives both the bit-by-bit check and the check of
// unreadable words. The tests share one machine-wide key, need the right to write it and do not
// restore it, so they must not run beside anything else that uses it.
constexpr char kFeatureSetKey[] = "SOFTWARE\\VELTO\\Wireless\\GUIConfiguration";

// A failed ASSERT leaves only this helper, not the calling test, which goes on with the failure
// recorded.
void WriteWords(DWORD word1, DWORD word2) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kFeatureSetKey, "FeatureSet1", REG_DWORD, &word1,
                              sizeof(word1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kFeatureSetKey, "FeatureSet2", REG_DWORD, &word2,
                              sizeof(word2)),
              ERROR_SUCCESS);
}

using FeatureTest = int (CFeatureSet::*)() const;

// Set marks a test that answers 1 for a bit of 1, Clear one that answers 1 for a bit of 0.
enum class TrueWhen { Set, Clear };

struct OneBitTest {
    const char* name;
    FeatureTest test;
    int word;  // 1 or 2
    unsigned bit;
    TrueWhen trueWhen;
};

// One literal number yields the name, the method and the bit, so they cannot drift apart: SET1(7)
// becomes {"IsSet1Bit7", &CFeatureSet::IsSet1Bit7, 1, 7, TrueWhen::Set}.
#define SET1(bit) {"IsSet1Bit" #bit, &CFeatureSet::IsSet1Bit##bit, 1, bit, TrueWhen::Set}
#define SET2(bit) {"IsSet2Bit" #bit, &CFeatureSet::IsSet2Bit##bit, 2, bit, TrueWhen::Set}
#define CLEAR2(bit) {"IsClear2Bit" #bit, &CFeatureSet::IsClear2Bit##bit, 2, bit, TrueWhen::Clear}

// Bit 0 of word 1 has no row, as it is tested together with bit 1 through IsSet1Bit0Or1 further
// down.
const OneBitTest kOneBitTests[] = {
    SET1(1),    SET1(2),    SET1(3),    SET1(4),    SET1(5),    SET1(6),   SET1(7),  SET1(8),
    SET1(9),    SET1(10),   SET1(11),   SET1(12),   SET1(13),   SET1(14),  SET1(15), SET1(16),
    SET1(17),   SET1(18),   SET1(19),   SET1(20),   SET1(21),   SET1(22),  SET1(23), SET1(24),
    CLEAR2(0),  CLEAR2(1),  CLEAR2(2),  CLEAR2(3),  CLEAR2(4),  CLEAR2(7), CLEAR2(8), CLEAR2(16),
    SET2(9),    SET2(17),   SET2(18),   SET2(19),   SET2(20),   SET2(21),  SET2(22),
};

// A test answers from its own word and bit alone: with only that bit set, and with every bit but
// that one set while the other word is all ones.
TEST(FeatureSet, EachOneBitTestAnswersFromItsOwnWordAndBit) {
    for (const OneBitTest& row : kOneBitTests) {
        SCOPED_TRACE(row.name);
        const DWORD onlyTheBit = 1u << row.bit;
        const int whenSet = row.trueWhen == TrueWhen::Set ? 1 : 0;

        if (row.word == 1) WriteWords(onlyTheBit, 0); else WriteWords(0, onlyTheBit);
        // A new object for each check, since one built before the write would hold the earlier
        // words.
        EXPECT_EQ((CFeatureSet().*row.test)(), whenSet);

        // The reverse picture: for bit 3 of word 1 the words are 0xFFFFFFF7 and 0xFFFFFFFF. A
        // method that looked at another bit or at the other word would find a 1 and give the wrong
        // answer.
        if (row.word == 1) WriteWords(~onlyTheBit, ~0u); else WriteWords(~0u, ~onlyTheBit);
        EXPECT_EQ((CFeatureSet().*row.test)(), 1 - whenSet);
    }
}

struct WordsCase {
    const char* name;
    FeatureTest test;
    DWORD word1;
    DWORD word2;
    int expected;
};

TEST(FeatureSet, TestsOfTwoBitsAndConstantTests) {
    // ~3u leaves just bits 0 and 1 clear. In word 2, 0x10 is bit 4; the combined test answers 0
    // only when bit 4 is set and bit 21 is clear, and the rows go through all four combinations.
    const WordsCase cases[] = {
        {"IsSet1Bit0Or1, none", &CFeatureSet::IsSet1Bit0Or1, 0, ~0u, 0},
        {"IsSet1Bit0Or1, bit 0", &CFeatureSet::IsSet1Bit0Or1, 1, 0, 1},
        {"IsSet1Bit0Or1, bit 1", &CFeatureSet::IsSet1Bit0Or1, 2, 0, 1},
        {"IsSet1Bit0Or1, both", &CFeatureSet::IsSet1Bit0Or1, 3, 0, 1},
        {"IsSet1Bit0Or1, all others", &CFeatureSet::IsSet1Bit0Or1, ~3u, ~0u, 0},
        {"IsSet1Bit1, bit 0 only", &CFeatureSet::IsSet1Bit1, 1, 0, 0},
        {"IsClear2Bit4OrSet2Bit21, none", &CFeatureSet::IsClear2Bit4OrSet2Bit21, ~0u, 0, 1},
        {"IsClear2Bit4OrSet2Bit21, bit 4", &CFeatureSet::IsClear2Bit4OrSet2Bit21, 0, 0x10, 0},
        {"IsClear2Bit4OrSet2Bit21, bits 4 and 21", &CFeatureSet::IsClear2Bit4OrSet2Bit21, 0,
         0x10 | 1u << 21, 1},
        {"IsClear2Bit4OrSet2Bit21, bit 21", &CFeatureSet::IsClear2Bit4OrSet2Bit21, 0, 1u << 21, 1},
        {"IsClear2Bit4OrSet2Bit21, all but 21", &CFeatureSet::IsClear2Bit4OrSet2Bit21, 0,
         ~(1u << 21), 0},
        {"IsAlwaysOff, none", &CFeatureSet::IsAlwaysOff, 0, 0, 0},
        {"IsAlwaysOff, all", &CFeatureSet::IsAlwaysOff, ~0u, ~0u, 0},
        {"IsVoipQosSupported, none", &CFeatureSet::IsVoipQosSupported, 0, 0, 1},
        {"IsVoipQosSupported, all", &CFeatureSet::IsVoipQosSupported, ~0u, ~0u, 1},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWords(c.word1, c.word2);
        EXPECT_EQ((CFeatureSet().*c.test)(), c.expected);
    }
}

TEST(FeatureSet, WordsAreTakenWhole) {
    // The words differ from each other and have their top bits set, so swapped words or a lost
    // upper half would show.
    WriteWords(0x89ABCDEF, 0xFEDCBA98);
    CFeatureSet features;
    EXPECT_EQ(features.m_dwFeatureSet1, 0x89ABCDEFu);
    EXPECT_EQ(features.m_dwFeatureSet2, 0xFEDCBA98u);
}

// A word that cannot be read is 0: every test of a set bit answers 0, every test of a clear bit 1.
TEST(FeatureSet, UnreadableWordsAreZero) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing.
        LSTATUS (*remove)();
    };
    const Case cases[] = {
        {"values missing",
         [] {
             // The first failure is returned at once, so the ASSERT on the result reports it
             // instead of a later success hiding it.
             LSTATUS status = RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kFeatureSetKey, "FeatureSet1");
             if (status != ERROR_SUCCESS) return status;
             return RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kFeatureSetKey, "FeatureSet2");
         }},
        {"key missing", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFeatureSetKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All ones before each removal: the values exist to be deleted, and an answer left over
        // from them would differ from the expected zero.
        WriteWords(~0u, ~0u);
        ASSERT_EQ(c.remove(), ERROR_SUCCESS);
        CFeatureSet features;
        EXPECT_EQ(features.m_dwFeatureSet1, 0u);
        EXPECT_EQ(features.m_dwFeatureSet2, 0u);
        for (const OneBitTest& row : kOneBitTests) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ((features.*row.test)(), row.trueWhen == TrueWhen::Set ? 0 : 1);
        }
        EXPECT_EQ(features.IsSet1Bit0Or1(), 0);
        EXPECT_EQ(features.IsClear2Bit4OrSet2Bit21(), 1);
        EXPECT_EQ(features.IsAlwaysOff(), 0);
        EXPECT_EQ(features.IsVoipQosSupported(), 1);
    }
}

}  // namespace
