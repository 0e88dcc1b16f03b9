// The TSPEC traffic values of a voice stream (nominal frame size, mean data rate) by codec and
// frame rate.
#pragma once

#include "api/ResultCodes.h"

// Writes the nominal frame size (bytes) and the mean data rate (kbit/s) of the codec at the frame
// rate (ms) and gives 0; gives E_FAIL when the codec does not take that frame rate. Each output is
// 0.0 after a failure. A null output is a failure too, never written.
ResultCode GetTspecParameters(unsigned int codec, unsigned int frameRate, double* nominalFrameSize,
                              double* meanDataRate);
