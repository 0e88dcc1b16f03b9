// Traffic values of the fixed-rate codecs, one row per codec, a column per frame rate. A 0 stands
// where no value is known; it is given out like any other value.
#pragma once

constexpr unsigned int FIXED_RATE_TSPEC_COUNT = 24;  // codecs 0 to 23
constexpr unsigned int FIXED_RATE_COLUMN_COUNT = 3;  // 10, 20 and 30 ms

struct FIXED_RATE_TSPEC_ENTRY {
    unsigned int Codec;                                  // equals the row's index
    double NominalFrameSize[FIXED_RATE_COLUMN_COUNT];    // bytes
    double MeanDataRate[FIXED_RATE_COLUMN_COUNT];        // kbit/s
};

// Row i is codec i.
extern const FIXED_RATE_TSPEC_ENTRY g_FixedRateTspecTable[FIXED_RATE_TSPEC_COUNT];
