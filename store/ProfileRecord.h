// The profile record as callers, the database and the default-profile table all hold it: the same
// 20 bytes everywhere, so its layout is pinned here.
#pragma once

#include <cstddef>

#include "Corvanel.h"

constexpr std::size_t PROFILE_RECORD_SIZE = 20;

static_assert(sizeof(WLAN_VOIP_QOS_PROFILE) == PROFILE_RECORD_SIZE, "the stored record is 20 bytes");
static_assert(alignof(WLAN_VOIP_QOS_PROFILE) == 4, "the record is aligned on 4 bytes");
static_assert(offsetof(WLAN_VOIP_QOS_PROFILE, ProfileID) == 0, "ProfileID at offset 0");
static_assert(offsetof(WLAN_VOIP_QOS_PROFILE, Codec) == 4, "Codec at offset 4");
static_assert(offsetof(WLAN_VOIP_QOS_PROFILE, FrameRate) == 8, "FrameRate at offset 8");
static_assert(offsetof(WLAN_VOIP_QOS_PROFILE, UsageModel) == 12, "UsageModel at offset 12");
static_assert(offsetof(WLAN_VOIP_QOS_PROFILE, UseVpn) == 16, "UseVpn at offset 16");
static_assert(offsetof(WLAN_VOIP_QOS_PROFILE, Reserved) == 17, "carried bytes at offset 17");
static_assert(sizeof(WLAN_VOIP_QOS_PROFILE::Codec) == 4 && sizeof(WLAN_VOIP_QOS_PROFILE::UsageModel) == 4,
              "enumeration fields are 32-bit");
static_assert(sizeof(VOIP_CODEC) == 4 && sizeof(VOIP_USAGE_MODEL) == 4, "enumerations are 32-bit");
