// Codecs and usage models: their name tables, the conversions between names and values, and the
// validity tests that a record passes before it is stored.
#pragma once

#include "store/ProfileRecord.h"

struct CODEC_TABLE_ENTRY {
    VOIP_CODEC Codec;
    const char* Name;  // null in the end row
};

struct USAGE_MODEL_TABLE_ENTRY {
    VOIP_USAGE_MODEL UsageModel;
    const char* Name;  // null in the end row
};

constexpr unsigned int CODEC_COUNT = 28;
constexpr unsigned int USAGE_MODEL_COUNT = 5;

// Row i holds value i; an end row with a null name follows.
extern const CODEC_TABLE_ENTRY g_CodecTable[CODEC_COUNT + 1];
extern const USAGE_MODEL_TABLE_ENTRY g_UsageModelTable[USAGE_MODEL_COUNT + 1];

// Exact, case-sensitive match; 0 for a null text or no match (so 0 also names the first row).
VOIP_CODEC CodecFromName(const char* name);
VOIP_USAGE_MODEL UsageModelFromName(const char* name);

// The table's constant text, or null for an invalid value.
const char* CodecToName(unsigned int codec);
const char* UsageModelToName(unsigned int usageModel);

// Values are taken as unsigned: anything negative as a signed number is invalid.
bool IsValidCodec(unsigned int codec);
bool IsValidUsageModel(unsigned int usageModel);
bool IsVariableRateCodec(unsigned int codec);
bool IsValidFrameRate(unsigned int codec, unsigned int frameRate);
