// What create, modify and the default profiles do with a record before and while it is stored.
#pragma once

#include "Corvanel.h"
#include "api/ResultCodes.h"

class CITProfileDbController;

// 0 for a valid record; else the code of the first field that fails, Codec, UsageModel and
// FrameRate in that order (E_FAIL for a null record). ProfileID and UseVpn are not looked at.
ResultCode ValidateProfile(const WLAN_VOIP_QOS_PROFILE* record);

// The steps of create, with the database locked for the whole of them: validation (its code is
// raised), the first free ID written into the record, and the add, whose result is returned.
// A failed ID search raises PROFILE_E_NO_FREE_ID or PROFILE_E_UNEXPECTED.
ResultCode RunCreateRecordSteps(WLAN_VOIP_QOS_PROFILE* record, CITProfileDbController* controller);
