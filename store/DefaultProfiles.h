// The profiles that a new all-users database receives.
#pragma once

#include "store/ProfileRecord.h"

constexpr unsigned int DEFAULT_PROFILE_COUNT = 28;

// 28 rows, then an end row whose ProfileID is 0.
extern const WLAN_VOIP_QOS_PROFILE g_DefaultProfiles[DEFAULT_PROFILE_COUNT + 1];
