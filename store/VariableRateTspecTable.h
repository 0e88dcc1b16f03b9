// Traffic values of the variable-rate codecs. Each row is also one frame rate that its codec
// accepts, so the frame-rate rule reads this table.
#pragma once

struct VARIABLE_RATE_TSPEC_ENTRY {
    unsigned int Codec;
    unsigned int FrameRate;         // milliseconds
    double NominalFrameSize;        // bytes
    double MeanDataRate;            // kbit/s
};

constexpr unsigned int VARIABLE_RATE_TSPEC_COUNT = 7;

extern const VARIABLE_RATE_TSPEC_ENTRY g_VariableRateTspecTable[VARIABLE_RATE_TSPEC_COUNT];
