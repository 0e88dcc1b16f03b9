#include "api/ProfileOperations.h"

#include <climits>

#include "api/CallFrame.h"
#include "api/RecordSteps.h"
#include "inuse/ProfileListSharedMemory.h"
#include "store/ITProfileDbController.h"
#include "store/ProfileKey.h"

namespace {

// The count last reported through the count entry point, per mode; guarded by the module's call
// lock like the rest of the module state.
struct ReportedCount {
    bool reported = false;
    unsigned long count = 0;
};
ReportedCount g_reportedCounts[2];

ReportedCount& ReportedCountOf(unsigned long mode) {
    return g_reportedCounts[mode == PROFILE_API_MODE_IT_ADMIN ? 0 : 1];
}

}  // namespace

void CheckProfileNotInUse(unsigned long profileId) {
    if (!g_pSharedMemory) Raise(PROFILE_E_IN_USE_CHECK_FAILED);
    BOOL inUse = FALSE;
    if (!g_pSharedMemory->IsProfileInUse(profileId, &inUse)) Raise(PROFILE_E_IN_USE_CHECK_FAILED);
    if (inUse) Raise(PROFILE_E_IN_USE);
}

ResultCode CreateProfileOperation(WLAN_VOIP_QOS_PROFILE* profile) {
    return RunCreateRecordSteps(profile, g_pDbController);
}

ResultCode ModifyProfileOperation(const WLAN_VOIP_QOS_PROFILE* profile) {
    const WLAN_VOIP_QOS_PROFILE copy = *profile;
    char key[PROFILE_KEY_TEXT_SIZE];
    FormatProfileKey(copy.ProfileID, key);
    return g_pDbController->ModifyProfile(key, &copy);
}

ResultCode DeleteProfileOperation(unsigned long profileId) {
    char key[PROFILE_KEY_TEXT_SIZE];
    FormatProfileKey(profileId, key);
    return g_pDbController->DeleteProfile(key);
}

ResultCode CountProfilesOperation(unsigned long* count) {
    *count = static_cast<unsigned long>(g_pDbController->GetProfileCount());
    ReportedCount& reported = ReportedCountOf(g_apiMode.m_dwMode);
    reported.reported = true;
    reported.count = *count;
    return 0;
}

ResultCode ListProfilesOperation(WLAN_VOIP_QOS_PROFILE** profiles) {
    // The enumeration's own result says nothing the caller needs; a record that cannot be read
    // is raised from inside it.
    g_pDbController->GetAllProfiles(profiles, ListCapacityForMode(g_apiMode.m_dwMode));
    return 0;
}

unsigned long ListCapacityForMode(unsigned long mode) {
    const ReportedCount& reported = ReportedCountOf(mode);
    return reported.reported ? reported.count : ULONG_MAX;
}

void ForgetReportedCountsForTest() {
    g_reportedCounts[0] = ReportedCount();
    g_reportedCounts[1] = ReportedCount();
}
