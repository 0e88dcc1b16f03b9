/*
 * Converts codecs and usage models between numbers and names, and tests numbers before they are
 * used. Names become values through one shared linear search, while values become names by direct
 * indexing once the range test has passed. The frame-rate test first settles whether the codec
 * exists, then reads the variable-rate table or applies fixed rules. The tables are constant, so
 * the calls share no changing state and need no order.
 */
#include "store/ProfileModel.h"

#include <cstring>

#include "store/VariableRateTspecTable.h"

// CodecToName indexes this table without comparing the Codec field, so a row out of place would
// give a wrong name without any error.
const CODEC_TABLE_ENTRY g_CodecTable[CODEC_COUNT + 1] = {
    {G711_64kbps, "G711_64kbps"},
    {G711_56kbps, "G711_56kbps"},
    {G711_48kbps, "G711_48kbps"},
    {G722_64kbps, "G722_64kbps"},
    {G722_56kbps, "G722_56kbps"},
    {G722_48kbps, "G722_48kbps"},
    {G722_1_32kbps, "G722_1_32kbps"},
    {G722_1_24kbps, "G722_1_24kbps"},
    {G722_1_16kbps, "G722_1_16kbps"},
    {G723_1_6_4kbps, "G723_1_6_4kbps"},
    {G723_1_5_3kbps, "G723_1_5_3kbps"},
    {G726_16kbps, "G726_16kbps"},
    {G726_24kbps, "G726_24kbps"},
    {G726_32kbps, "G726_32kbps"},
    {G726_40kbpss, "G726_40kbpss"},
    {G728_12_8kbps, "G728_12_8kbps"},
    {G728_16kbps, "G728_16kbps"},
    {G729_8kbps, "G729_8kbps"},
    {G729a_8kbps, "G729a_8kbps"},
    {G729b_8kbps, "G729b_8kbps"},
    {G729ab_8kbps, "G729ab_8kbps"},
    {G729d_6_4kbps, "G729d_6_4kbps"},
    {G729e_8kbps, "G729e_8kbps"},
    {G729e_11_8kbps, "G729e_11_8kbps"},
    {GIPS_iPCM_VARIABLE, "GIPS_iPCM_VARIABLE"},
    {G722_2_VARIABLE, "G722_2_VARIABLE"},
    {SPEEX_VARIABLE, "SPEEX_VARIABLE"},
    {GIPS_iSAC_VARIABLE, "GIPS_iSAC_VARIABLE"},
    {G711_64kbps, nullptr},
};

const USAGE_MODEL_TABLE_ENTRY g_UsageModelTable[USAGE_MODEL_COUNT + 1] = {
    {INTERACTIVE_VOICE, "INTERACTIVE_VOICE"},
    {AUDIO_CONFERENCE, "AUDIO_CONFERENCE"},
    {VOICE_DATA, "VOICE_DATA"},
    {VIDEO, "VIDEO"},
    {STREAMING_AUDIO, "STREAMING_AUDIO"},
    {INTERACTIVE_VOICE, nullptr},
};

namespace {

// The member pointer selects which field of the matching row is returned, so one search serves
// both tables.
template <typename Entry, typename Value>
Value ValueFromName(const Entry* table, Value Entry::*value, const char* name) {
    if (!name) return Value{};
    // The null name ends the search, so the end row's value is never returned and strcmp never
    // sees a null.
    for (const Entry* row = table; row->Name; ++row) {
        if (std::strcmp(row->Name, name) == 0) return row->*value;
    }
    return Value{};
}

}  // namespace

VOIP_CODEC CodecFromName(const char* name) {
    return ValueFromName(g_CodecTable, &CODEC_TABLE_ENTRY::Codec, name);
}

VOIP_USAGE_MODEL UsageModelFromName(const char* name) {
    return ValueFromName(g_UsageModelTable, &USAGE_MODEL_TABLE_ENTRY::UsageModel, name);
}

const char* CodecToName(unsigned int codec) {
    return IsValidCodec(codec) ? g_CodecTable[codec].Name : nullptr;
}

const char* UsageModelToName(unsigned int usageModel) {
    return IsValidUsageModel(usageModel) ? g_UsageModelTable[usageModel].Name : nullptr;
}

bool IsValidCodec(unsigned int codec) { return codec < CODEC_COUNT; }

bool IsValidUsageModel(unsigned int usageModel) { return usageModel < USAGE_MODEL_COUNT; }

bool IsVariableRateCodec(unsigned int codec) {
    return codec == GIPS_iPCM_VARIABLE || codec == G722_2_VARIABLE || codec == SPEEX_VARIABLE ||
           codec == GIPS_iSAC_VARIABLE;
}

// For example, SPEEX_VARIABLE passes at 34 ms but not at 30, and G711_64kbps passes at 30 but not
// at 40.
bool IsValidFrameRate(unsigned int codec, unsigned int frameRate) {
    if (!IsValidCodec(codec)) return false;
    if (IsVariableRateCodec(codec)) {
        for (const VARIABLE_RATE_TSPEC_ENTRY& row : g_VariableRateTspecTable) {
            if (row.Codec == codec && row.FrameRate == frameRate) return true;
        }
        return false;
    }
    // Both G723 codecs must be caught before the general rule, which would also let 10 and 20
    // through.
    if (codec == G723_1_6_4kbps || codec == G723_1_5_3kbps) return frameRate == 30;
    return frameRate == 10 || frameRate == 20 || frameRate == 30;
}
