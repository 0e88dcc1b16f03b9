/*
 * Pins the contents of the codec, usage model, rate and default profile tables, and the behaviour
 * of the lookups and validity checks over them. The expected values are written out here a second
 * time, so a change to a table fails until the matching list is changed too. Codec numbers tie the
 * tests together: they index the codec table, select the allowed frame rates and appear in the
 * default profiles, where each row is put through the same validity checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/DefaultProfiles.h"
#include "store/ProfileModel.h"
#include "store/VariableRateTspecTable.h"

namespace {

struct NamedValue {
    unsigned int value;
    const char* name;
};

// The spellings are matched exactly, including the doubled s in G726_40kbpss; the usual spelling
// of that name is listed among the unknown names further down.
const NamedValue kCodecs[] = {
    {0, "G711_64kbps"},         {1, "G711_56kbps"},     {2, "G711_48kbps"},
    {3, "G722_64kbps"},         {4, "G722_56kbps"},     {5, "G722_48kbps"},
    {6, "G722_1_32kbps"},       {7, "G722_1_24kbps"},   {8, "G722_1_16kbps"},
    {9, "G723_1_6_4kbps"},      {10, "G723_1_5_3kbps"}, {11, "G726_16kbps"},
    {12, "G726_24kbps"},        {13, "G726_32kbps"},    {14, "G726_40kbpss"},
    {15, "G728_12_8kbps"},      {16, "G728_16kbps"},    {17, "G729_8kbps"},
    {18, "G729a_8kbps"},        {19, "G729b_8kbps"},    {20, "G729ab_8kbps"},
    {21, "G729d_6_4kbps"},      {22, "G729e_8kbps"},    {23, "G729e_11_8kbps"},
    {24, "GIPS_iPCM_VARIABLE"}, {25, "G722_2_VARIABLE"}, {26, "SPEEX_VARIABLE"},
    {27, "GIPS_iSAC_VARIABLE"},
};

const NamedValue kUsageModels[] = {
    {0, "INTERACTIVE_VOICE"}, {1, "AUDIO_CONFERENCE"}, {2, "VOICE_DATA"},
    {3, "VIDEO"},             {4, "STREAMING_AUDIO"},
};

TEST(CodecTable, HoldsEveryCodecInValueOrderThenAnEndRow) {
    // Guards this list, not the table: a row dropped here would otherwise go untested without
    // notice.
    ASSERT_EQ(sizeof(kCodecs) / sizeof(kCodecs[0]), 28u);
    for (const NamedValue& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        // The value serves as the index, so this holds only when row n carries codec n. A table in
        // another order would fail here.
        EXPECT_EQ(static_cast<unsigned int>(g_CodecTable[codec.value].Codec), codec.value);
        EXPECT_STREQ(g_CodecTable[codec.value].Name, codec.name);
        EXPECT_EQ(static_cast<unsigned int>(CodecFromName(codec.name)), codec.value);
        EXPECT_EQ(CodecToName(codec.value), g_CodecTable[codec.value].Name);  // the table's own text
        EXPECT_TRUE(IsValidCodec(codec.value));
        // The variable-rate codecs are the last four, 24 to 27, so a new codec added behind them
        // would need this condition changed.
        EXPECT_EQ(IsVariableRateCodec(codec.value), codec.value >= 24);
    }
    EXPECT_EQ(g_CodecTable[28].Name, nullptr);
}

TEST(UsageModelTable, HoldsEveryUsageModelInValueOrderThenAnEndRow) {
    for (const NamedValue& model : kUsageModels) {
        SCOPED_TRACE(model.name);
        EXPECT_EQ(static_cast<unsigned int>(g_UsageModelTable[model.value].UsageModel), model.value);
        EXPECT_STREQ(g_UsageModelTable[model.value].Name, model.name);
        EXPECT_EQ(static_cast<unsigned int>(UsageModelFromName(model.name)), model.value);
        // Compares addresses, not text: the returned name must be the pointer stored in the table,
        // which callers need not free.
        EXPECT_EQ(UsageModelToName(model.value), g_UsageModelTable[model.value].Name);
        EXPECT_TRUE(IsValidUsageModel(model.value));
    }
    EXPECT_EQ(g_UsageModelTable[5].Name, nullptr);
}

TEST(NameConversions, UnknownNamesGiveZeroAndInvalidValuesNoName) {
    // Near misses of real names: wrong case, a missing letter, a space behind or in front, and a
    // cut-off name. They show that the match is exact, with no trimming and no prefix match.
    const char* unknownCodecs[] = {nullptr, "", "g711_64kbps", "G726_40kbps", "G711_64kbps ",
                                   " G711_64kbps", "G711_64"};
    for (const char* name : unknownCodecs) {
        SCOPED_TRACE(name ? name : "(null)");
        // Zero is also the value of a real name, so the result alone cannot tell an unknown name
        // from G711_64kbps.
        EXPECT_EQ(CodecFromName(name), G711_64kbps);
    }
    const char* unknownModels[] = {nullptr, "", "video", "VIDEO ", "VIDE"};
    for (const char* name : unknownModels) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_EQ(UsageModelFromName(name), INTERACTIVE_VOICE);
    }

    // 28 is the first value past the table. The two large ones would be negative as signed
    // integers, so a check that compared them signed against an upper limit alone would let them
    // through.
    EXPECT_EQ(CodecToName(28), nullptr);
    EXPECT_EQ(CodecToName(0x80000000u), nullptr);
    EXPECT_EQ(CodecToName(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(UsageModelToName(5), nullptr);
    EXPECT_EQ(UsageModelToName(0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(IsValidCodec(28));
    EXPECT_FALSE(IsValidCodec(0xFFFFFFFFu));
    EXPECT_FALSE(IsValidUsageModel(5));
    EXPECT_FALSE(IsValidUsageModel(0xFFFFFFFFu));
    // 23 and 28 are the neighbours of the range 24 to 27, one a valid codec with a fixed rate, the
    // other no codec at all.
    EXPECT_FALSE(IsVariableRateCodec(23));
    EXPECT_FALSE(IsVariableRateCodec(28));
}

struct FrameRateCase {
    unsigned int codec;
    unsigned int frameRate;
    bool valid;
};

TEST(FrameRateRule, AcceptsExactlyTheRatesOfEachCodec) {
    // Hand-picked pairs around the limits of each rule. Codec 24 is tried at 34, a rate that only
    // codec 26 takes, and an invalid codec must be refused even at 20, which most codecs accept.
    const FrameRateCase cases[] = {
        {9, 30, true},   {9, 20, false},  {9, 10, false},  {10, 30, true},  {10, 10, false},
        {0, 10, true},   {0, 20, true},   {0, 30, true},   {0, 40, false},  {0, 0, false},
        {0, 15, false},  {6, 10, true},   {8, 30, true},   {11, 10, true},  {23, 30, true},
        {23, 40, false}, {24, 10, true},  {24, 20, true},  {24, 30, true},  {24, 40, true},
        {24, 34, false}, {24, 50, false}, {25, 20, true},  {25, 30, false}, {25, 10, false},
        {26, 34, true},  {26, 30, false}, {27, 30, true},  {27, 20, false}, {28, 20, false},
        {0xFFFFFFFFu, 20, false}, {0, 0xFFFFFFFFu, false},
    };
    for (const FrameRateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.codec) + " at " + std::to_string(c.frameRate) + " ms");
        EXPECT_EQ(IsValidFrameRate(c.codec, c.frameRate), c.valid);
    }
}

TEST(FrameRateRule, EveryCodecAcceptsOnlyItsListedRates) {
    // Rates 0..100 against the listed sets, so that no stray rate slips in.
    for (unsigned int codec = 0; codec < 28; ++codec) {
        for (unsigned int rate = 0; rate <= 100; ++rate) {
            bool expected;
            // Restates the rule independently of the code under test. Codecs without a case of
            // their own take 10, 20 and 30; every path sets expected, which has no initial value.
            switch (codec) {
            case 9: case 10: expected = rate == 30; break;
            case 24: expected = rate == 10 || rate == 20 || rate == 30 || rate == 40; break;
            case 25: expected = rate == 20; break;
            case 26: expected = rate == 34; break;
            case 27: expected = rate == 30; break;
            default: expected = rate == 10 || rate == 20 || rate == 30; break;
            }
            EXPECT_EQ(IsValidFrameRate(codec, rate), expected) << codec << " at " << rate;
        }
    }
}

TEST(VariableRateTspecTable, HoldsTheSevenRowsWithTheirExactValues) {
    // The rows are compared by position, so their order counts, with codec 27 ahead of 25 and 26.
    // The last column is the third times 8 divided by the frame rate: 248 * 8 / 20 = 99.2, and 236
    // * 8 / 34 = 55.529, held as 55.53.
    const VARIABLE_RATE_TSPEC_ENTRY expected[] = {
        {24, 10, 140.0, 112.0}, {24, 20, 248.0, 99.2}, {24, 30, 348.0, 92.8}, {24, 40, 440.0, 88.0},
        {27, 30, 168.0, 44.8},  {25, 20, 111.0, 44.4}, {26, 34, 236.0, 55.53},
    };
    // Fixes the size at compile time, since the loop below reads seven rows and would not notice
    // an eighth.
    static_assert(sizeof(g_VariableRateTspecTable) / sizeof(g_VariableRateTspecTable[0]) == 7,
                  "seven rows");
    for (unsigned int i = 0; i < 7; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(g_VariableRateTspecTable[i].Codec, expected[i].Codec);
        EXPECT_EQ(g_VariableRateTspecTable[i].FrameRate, expected[i].FrameRate);
        // Exact: the nearest doubles of the decimal values, not approximations of them.
        EXPECT_EQ(g_VariableRateTspecTable[i].NominalFrameSize, expected[i].NominalFrameSize);
        EXPECT_EQ(g_VariableRateTspecTable[i].MeanDataRate, expected[i].MeanDataRate);
        EXPECT_TRUE(IsVariableRateCodec(g_VariableRateTspecTable[i].Codec));
    }
}

TEST(DefaultProfiles, HoldTwentyEightValidProfilesNumberedFromOneThenAnEndRow) {
    // Codec and frame rate of each profile, in table order; the ID is not listed because it must
    // be the index plus one.
    const unsigned int expected[28][2] = {
        {0, 20},  {0, 30},  {11, 20}, {11, 30}, {12, 20}, {12, 30}, {13, 20}, {13, 30},
        {14, 20}, {14, 30}, {16, 20}, {16, 30}, {18, 20}, {18, 30}, {23, 20}, {23, 30},
        {24, 20}, {24, 30}, {5, 20},  {5, 30},  {4, 20},  {4, 30},  {3, 20},  {3, 30},
        {8, 20},  {7, 20},  {6, 20},  {25, 20},
    };
    unsigned int count = 0;
    // A ProfileID of 0 ends the table, so no real profile may use that ID, and without the end row
    // this loop would run past the array.
    for (const WLAN_VOIP_QOS_PROFILE* row = g_DefaultProfiles; row->ProfileID != 0; ++row) ++count;
    // Stops the test on a wrong count, because the code below reads rows 0 to 28 by index.
    ASSERT_EQ(count, 28u);

    for (unsigned int i = 0; i < 28; ++i) {
        const WLAN_VOIP_QOS_PROFILE& row = g_DefaultProfiles[i];
        SCOPED_TRACE("profile " + std::to_string(i + 1));
        EXPECT_EQ(row.ProfileID, i + 1);
        EXPECT_EQ(row.Codec, expected[i][0]);
        EXPECT_EQ(row.FrameRate, expected[i][1]);
        EXPECT_EQ(row.UsageModel, 0u);
        EXPECT_EQ(row.UseVpn, 0u);
        // The OR is 0 only when all three bytes are 0.
        EXPECT_EQ(row.Reserved[0] | row.Reserved[1] | row.Reserved[2], 0);
        EXPECT_TRUE(IsValidCodec(row.Codec));
        EXPECT_TRUE(IsValidUsageModel(row.UsageModel));
        EXPECT_TRUE(IsValidFrameRate(row.Codec, row.FrameRate));
    }
    const WLAN_VOIP_QOS_PROFILE zero{};
    // The end row must be zero in every byte, not just in its ID.
    EXPECT_EQ(std::memcmp(&g_DefaultProfiles[28], &zero, sizeof(zero)), 0);
}

}  // namespace
