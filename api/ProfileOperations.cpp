#include "api/ProfileOperations.h"

#include <climits>

#include "api/CallFrame.h"
#include "api/RecordSteps.h"
#include "inuse/ProfileListSharedMemory.h"
#include "store/ITProfileDbController.h"
#include "store/ProfileKey.h"

namespace {

// The count last reported through the count entry point, per mode: to the calling thread, and
// to any thread of the process. A caller sizes its array by the count that its own thread
// received; another thread may have received a larger one since, so that one must not bound
// this thread's list. The process's count bounds the list of a thread that never counted in the
// mode. The process's pair is guarded by the module's call lock like the rest of the module state.
struct ReportedCount {
    bool reported = false;
    unsigned long count = 0;
};
ReportedCount g_processReportedCounts[2];
thread_local ReportedCount t_threadReportedCounts[2];

unsigned ModeSlot(unsigned long mode) { return mode == PROFILE_API_MODE_IT_ADMIN ? 0 : 1; }

void RememberReportedCount(ReportedCount& reported, unsigned long count) {
    reported.reported = true;
    reported.count = count;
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
    const unsigned slot = ModeSlot(g_apiMode.m_dwMode);
    RememberReportedCount(g_processReportedCounts[slot], *count);
    RememberReportedCount(t_threadReportedCounts[slot], *count);
    return 0;
}

ResultCode ListProfilesOperation(WLAN_VOIP_QOS_PROFILE** profiles) {
    // The enumeration's own result says nothing the caller needs; a record that cannot be read
    // is raised from inside it.
    g_pDbController->GetAllProfiles(profiles, ListCapacityForMode(g_apiMode.m_dwMode));
    return 0;
}

unsigned long ListCapacityForMode(unsigned long mode) {
    const unsigned slot = ModeSlot(mode);
    const ReportedCount& reported = t_threadReportedCounts[slot].reported
                                        ? t_threadReportedCounts[slot]
                                        : g_processReportedCounts[slot];
    return reported.reported ? reported.count : ULONG_MAX;
}

void ForgetReportedCountsForTest() {
    for (unsigned slot = 0; slot < 2; ++slot) {
        g_processReportedCounts[slot] = ReportedCount();
        t_threadReportedCounts[slot] = ReportedCount();
    }
}
