/*
 * Holds the variable-rate traffic values, searched by codec and frame rate together.
 */
#include "store/VariableRateTspecTable.h"

#include "Corvanel.h"

// Size and rate must agree: 140 bytes * 8 / 10 ms = 112 kbit/s.
const VARIABLE_RATE_TSPEC_ENTRY g_VariableRateTspecTable[VARIABLE_RATE_TSPEC_COUNT] = {
    {GIPS_iPCM_VARIABLE, 10, 140, 112},
    {GIPS_iPCM_VARIABLE, 20, 248, 99.2},
    {GIPS_iPCM_VARIABLE, 30, 348, 92.8},
    {GIPS_iPCM_VARIABLE, 40, 440, 88},
    {GIPS_iSAC_VARIABLE, 30, 168, 44.8},
    {G722_2_VARIABLE, 20, 111, 44.4},
    {SPEEX_VARIABLE, 34, 236, 55.53},
};
