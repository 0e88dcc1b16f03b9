/*
 * Looks up the traffic values for one codec and frame rate. Both outputs are cleared, the pair is
 * validated, and then a row search serves variable-rate codecs and direct indexing the others.
 */
#include "store/TspecParameters.h"

#include "store/FixedRateTspecTable.h"
#include "store/ProfileModel.h"
#include "store/VariableRateTspecTable.h"

ResultCode GetTspecParameters(unsigned int codec, unsigned int frameRate, double* nominalFrameSize,
                              double* meanDataRate) {
    // Clearing comes before the null test so that one usable output is still zeroed when the other
    // is null.
    if (nominalFrameSize) *nominalFrameSize = 0.0;
    if (meanDataRate) *meanDataRate = 0.0;
    if (!nominalFrameSize || !meanDataRate) return E_FAIL;
    if (!IsValidCodec(codec) || !IsValidFrameRate(codec, frameRate)) return E_FAIL;

    if (IsVariableRateCodec(codec)) {
        for (const VARIABLE_RATE_TSPEC_ENTRY& row : g_VariableRateTspecTable) {
            if (row.Codec == codec && row.FrameRate == frameRate) {
                *nominalFrameSize = row.NominalFrameSize;
                *meanDataRate = row.MeanDataRate;
                return 0;
            }
        }
        return E_FAIL;  // the frame-rate rule reads the same rows, so this is not reached
    }

    // A valid fixed-rate codec takes 10, 20 or 30 ms only.
    const unsigned int column = frameRate / 10 - 1;
    // At 20 ms the column is 20 / 10 - 1 = 1; a rate below 10 would wrap around, hence the earlier
    // test.
    const FIXED_RATE_TSPEC_ENTRY& row = g_FixedRateTspecTable[codec];
    *nominalFrameSize = row.NominalFrameSize[column];
    *meanDataRate = row.MeanDataRate[column];
    return 0;
}
