/*
 * Checks the lookup of frame size and data rate by codec and frame rate against a full list of
 * expected answers. One test asks for each listed pair and compares both values. Another walks a
 * grid of codecs and frame rates and expects failure with zeroed outputs wherever the list has no
 * entry, and the last passes null outputs. Both of the first two rest on kTspecs, so a pair added
 * to the lookup has to be added there as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/FixedRateTspecTable.h"
#include "store/TspecParameters.h"

namespace {

// One accepted pair and its answer. A row with 0, 0 still means success with zero values, which
// differs from a pair that is not listed and must fail.
struct Tspec {
    unsigned int codec;
    unsigned int frameRate;
    double nominalFrameSize;
    double meanDataRate;
};

// Every pair that the lookup answers, with its two values.
const Tspec kTspecs[] = {
    {0, 10, 128, 96},      {0, 20, 208, 83.2},    {0, 30, 288, 76.8},
    {1, 10, 118, 88},      {1, 20, 188, 72},      {1, 30, 258, 66.67},
    {2, 10, 108, 80},      {2, 20, 168, 64},      {2, 30, 228, 58.67},
    {3, 10, 128, 96},      {3, 20, 208, 83.2},    {3, 30, 288, 76.8},
    {4, 10, 118, 88},      {4, 20, 188, 72},      {4, 30, 258, 66.67},
    {5, 10, 108, 80},      {5, 20, 168, 64},      {5, 30, 228, 58.67},
    {6, 10, 0, 0},         {6, 20, 128, 51.2},    {6, 30, 0, 0},
    {7, 10, 0, 0},         {7, 20, 108, 40},      {7, 30, 0, 0},
    {8, 10, 0, 0},         {8, 20, 88, 32},       {8, 30, 0, 0},
    {9, 30, 72, 19.2},
    {10, 30, 68, 16},
    {11, 10, 68, 48},      {11, 20, 88, 32},      {11, 30, 108, 26.67},
    {12, 10, 78, 56},      {12, 20, 108, 40},     {12, 30, 138, 34.67},
    {13, 10, 88, 64},      {13, 20, 128, 48},     {13, 30, 168, 42.67},
    {14, 10, 98, 72},      {14, 20, 148, 59.2},   {14, 30, 198, 52.8},
    {15, 10, 0, 0},        {15, 20, 0, 0},        {15, 30, 0, 0},
    {16, 10, 68, 48},      {16, 20, 88, 35.2},    {16, 30, 108, 28.8},
    {17, 10, 0, 0},        {17, 20, 0, 0},        {17, 30, 0, 0},
    {18, 10, 58, 40},      {18, 20, 68, 27.2},    {18, 30, 78, 20.8},
    {19, 10, 0, 0},        {19, 20, 0, 0},        {19, 30, 0, 0},
    {20, 10, 0, 0},        {20, 20, 0, 0},        {20, 30, 0, 0},
    {21, 10, 0, 0},        {21, 20, 0, 0},        {21, 30, 0, 0},
    {22, 10, 0, 0},        {22, 20, 0, 0},        {22, 30, 0, 0},
    {23, 10, 62.75, 43.8}, {23, 20, 78, 31.2},    {23, 30, 93, 24.8},
    {24, 10, 140, 112},    {24, 20, 248, 99.2},   {24, 30, 348, 92.8},   {24, 40, 440, 88},
    {25, 20, 111, 44.4},
    {26, 34, 236, 55.53},
    {27, 30, 168, 44.8},
};

// Null means that the lookup has to refuse the pair.
const Tspec* Find(unsigned int codec, unsigned int frameRate) {
    for (const Tspec& t : kTspecs) {
        if (t.codec == codec && t.frameRate == frameRate) return &t;
    }
    return nullptr;
}

std::string Pair(unsigned int codec, unsigned int frameRate) {
    return "codec " + std::to_string(codec) + " at " + std::to_string(frameRate) + " ms";
}

TEST(TspecParameters, EveryAcceptedPairGivesItsExactValues) {
    for (const Tspec& t : kTspecs) {
        SCOPED_TRACE(Pair(t.codec, t.frameRate));
        // No row holds -1, so an output that was never written cannot pass for a right one.
        double size = -1;
        double rate = -1;
        ASSERT_EQ(GetTspecParameters(t.codec, t.frameRate, &size, &rate), 0u);
        // Exact: the values are given out as stored, never computed.
        EXPECT_EQ(size, t.nominalFrameSize);
        EXPECT_EQ(rate, t.meanDataRate);
    }
    // The row of codec n has to stand at index n, so reordering the table breaks this check.
    for (unsigned int i = 0; i < FIXED_RATE_TSPEC_COUNT; ++i) EXPECT_EQ(g_FixedRateTspecTable[i].Codec, i);
}

TEST(TspecParameters, EveryOtherPairFailsWithZeroOutputs) {
    std::vector<unsigned int> codecs;
    for (unsigned int codec = 0; codec < 30; ++codec) codecs.push_back(codec);
    // These lie far beyond the table, and the last two would turn negative if a codec were handled
    // as a signed number.
    codecs.insert(codecs.end(), {64u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu});
    // Neighbours of the accepted rates stand beside them. 0x8000000A is 10 with the top bit set,
    // so a lookup that lost that bit would wrongly accept it.
    const unsigned int frameRates[] = {0,  1,  5,  9,  10, 11, 15, 19, 20,  21,          25,
                                       29, 30, 31, 33, 34, 35, 40, 50, 60, 0x8000000Au, 0xFFFFFFFFu};
    // A new row whose codec or frame rate is missing from the two lists makes the final count fall
    // short.
    unsigned int answered = 0;
    for (unsigned int codec : codecs) {
        for (unsigned int frameRate : frameRates) {
            if (Find(codec, frameRate)) {
                ++answered;
                continue;
            }
            SCOPED_TRACE(Pair(codec, frameRate));
            // Both start away from zero, so the checks below prove that the failing call wrote
            // them.
            double size = 123.0;
            double rate = -7.5;
            EXPECT_EQ(GetTspecParameters(codec, frameRate, &size, &rate), static_cast<ResultCode>(E_FAIL));
            EXPECT_EQ(size, 0.0);
            EXPECT_EQ(rate, 0.0);
        }
    }
    // The grid holds every answered pair, so nothing else answers in it.
    EXPECT_EQ(answered, sizeof(kTspecs) / sizeof(kTspecs[0]));
}

TEST(TspecParameters, NullOutputFailsAndTheOtherIsZeroed) {
    double value = 5.0;
    // Codec 0 at 20 is an accepted pair, so the null pointer alone causes the failure.
    EXPECT_EQ(GetTspecParameters(0, 20, nullptr, &value), static_cast<ResultCode>(E_FAIL));
    EXPECT_EQ(value, 0.0);
    value = 5.0;
    EXPECT_EQ(GetTspecParameters(0, 20, &value, nullptr), static_cast<ResultCode>(E_FAIL));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(GetTspecParameters(0, 20, nullptr, nullptr), static_cast<ResultCode>(E_FAIL));
    // Here the pair is unknown and both outputs are null, so neither may be written on the failure
    // path.
    EXPECT_EQ(GetTspecParameters(28, 20, nullptr, nullptr), static_cast<ResultCode>(E_FAIL));
}

}  // namespace
