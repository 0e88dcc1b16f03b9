// The fourteen exported functions: seven public entry points, each with its _Internal twin. Each
// twin is its row of checks and its operation; the frame does the rest (api/CallFrame.h).
#include "Corvanel.h"
#include "api/CallFrame.h"
#include "api/ProfileOperations.h"
#include "api/RecordSteps.h"

namespace {
// Meaningful only inside a twin's checks or operation, because the frame fits g_apiMode to the
// current call just before them.
bool InUserMode() { return !g_apiMode.IsITAdminMode(); }
}  // namespace

extern "C" {

// Both lambdas capture by reference, which holds because the frame runs them before it returns.
// The null check must stay ahead of ValidateProfile, and a refusal by either means the database is
// never locked.
unsigned long CORVANEL_CALL Wlan_VoIP_CreateQoSProfile_Internal(WLAN_VOIP_QOS_PROFILE* profile) {
    return RunTwinFrame(
        FeatureTest::Run,
        [&] {
            RequireArgument(profile);
            RaiseIfFailed(ValidateProfile(profile));
        },
        [&] { return CreateProfileOperation(profile); });
}

// The null check comes first because the next line reads ProfileID. In user mode a profile in use
// is refused before its contents are validated, so that refusal wins when both apply; in IT admin
// mode the in-use check is skipped.
unsigned long CORVANEL_CALL Wlan_VoIP_ModifyQoSProfile_Internal(WLAN_VOIP_QOS_PROFILE* profile) {
    return RunTwinFrame(
        FeatureTest::Run,
        [&] {
            RequireArgument(profile);
            if (InUserMode()) CheckProfileNotInUse(profile->ProfileID);
            RaiseIfFailed(ValidateProfile(profile));
        },
        [&] { return ModifyProfileOperation(profile); });
}

// The id is passed by value, so there is no pointer to require; in IT admin mode no check is left
// and the operation runs directly.
unsigned long CORVANEL_CALL Wlan_VoIP_DeleteQoSProfile_Internal(unsigned long profileId) {
    return RunTwinFrame(
        FeatureTest::Run,
        [&] {
            if (InUserMode()) CheckProfileNotInUse(profileId);
        },
        [&] { return DeleteProfileOperation(profileId); });
}

unsigned long CORVANEL_CALL Wlan_VoIP_QueryNumQoSProfiles_Internal(unsigned long* count) {
    return RunTwinFrame(
        FeatureTest::Run, [&] { RequireArgument(count); },
        [&] { return CountProfilesOperation(count); });
}

unsigned long CORVANEL_CALL Wlan_VoIP_QueryQoSProfiles_Internal(WLAN_VOIP_QOS_PROFILE** profiles) {
    return RunTwinFrame(
        FeatureTest::Run, [&] { RequireArgument(profiles); },
        [&] { return ListProfilesOperation(profiles); });
}

// E_NOTIMPL appears only after the frame's own steps succeed: a null path still gives
// PROFILE_E_INVALID_PARAMETER, and a failed database lock gives its own code. This is the one twin
// that skips the feature test.
unsigned long CORVANEL_CALL Wlan_VoIP_ImportQoSProfiles_Internal(const char* path) {
    return RunTwinFrame(
        FeatureTest::Skip, [&] { RequireArgument(path); }, [&]() -> ResultCode { return E_NOTIMPL; });
}

unsigned long CORVANEL_CALL Wlan_VoIP_ExportQoSProfiles_Internal(const char* path) {
    return RunTwinFrame(
        FeatureTest::Run, [&] { RequireArgument(path); }, [&]() -> ResultCode { return E_NOTIMPL; });
}

// Going through RunPublicEntry is what selects user mode: it sets the mark that the twin reads and
// clears. The same twin called directly finds the mark at 0 and runs in IT admin mode.
unsigned long CORVANEL_CALL Wlan_VoIP_CreateQoSProfile(WLAN_VOIP_QOS_PROFILE* profile) {
    return RunPublicEntry(Wlan_VoIP_CreateQoSProfile_Internal, profile);
}

unsigned long CORVANEL_CALL Wlan_VoIP_ModifyQoSProfile(WLAN_VOIP_QOS_PROFILE* profile) {
    return RunPublicEntry(Wlan_VoIP_ModifyQoSProfile_Internal, profile);
}

unsigned long CORVANEL_CALL Wlan_VoIP_DeleteQoSProfile(unsigned long profileId) {
    return RunPublicEntry(Wlan_VoIP_DeleteQoSProfile_Internal, profileId);
}

unsigned long CORVANEL_CALL Wlan_VoIP_QueryNumQoSProfiles(unsigned long* count) {
    return RunPublicEntry(Wlan_VoIP_QueryNumQoSProfiles_Internal, count);
}

unsigned long CORVANEL_CALL Wlan_VoIP_QueryQoSProfiles(WLAN_VOIP_QOS_PROFILE** profiles) {
    return RunPublicEntry(Wlan_VoIP_QueryQoSProfiles_Internal, profiles);
}

unsigned long CORVANEL_CALL Wlan_VoIP_ImportQoSProfiles(const char* path) {
    return RunPublicEntry(Wlan_VoIP_ImportQoSProfiles_Internal, path);
}

// The public availability check comes first, so a closed API answers PROFILE_E_NOT_AVAILABLE even
// for a null path.
unsigned long CORVANEL_CALL Wlan_VoIP_ExportQoSProfiles(const char* path) {
    return RunPublicEntry(Wlan_VoIP_ExportQoSProfiles_Internal, path);
}

}  // extern "C"
