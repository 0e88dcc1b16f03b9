// What each twin does inside its frame: its checks (which raise what they refuse) and its
// operation (run with the database locked).
#pragma once

#include "Corvanel.h"
#include "api/ResultCodes.h"

// In user mode: PROFILE_E_IN_USE while a live process holds the profile,
// PROFILE_E_IN_USE_CHECK_FAILED when the table cannot be looked at; both raised, untraced.
void CheckProfileNotInUse(unsigned long profileId);

ResultCode CreateProfileOperation(WLAN_VOIP_QOS_PROFILE* profile);
ResultCode ModifyProfileOperation(const WLAN_VOIP_QOS_PROFILE* profile);
ResultCode DeleteProfileOperation(unsigned long profileId);

ResultCode CountProfilesOperation(unsigned long* count);
ResultCode ListProfilesOperation(WLAN_VOIP_QOS_PROFILE** profiles);

// The list has no length: it writes at most as many records as the count entry point last
// reported in the same mode to the calling thread, since that is what the caller sized its array
// by; for a thread that has not counted in the mode, the count last reported in the mode in this
// process. Without any count in the mode, it is not bounded.
unsigned long ListCapacityForMode(unsigned long mode);
void ForgetReportedCountsForTest();  // the process's counts and the calling thread's
