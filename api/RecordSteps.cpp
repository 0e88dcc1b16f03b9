/*
 * Checks a profile record and stores it under a new ID. Failures before the add are thrown as
 * RaisedCode, while the add's own result is returned, so a caller has to handle both.
 */
#include "api/RecordSteps.h"

#include "store/ITProfileDbController.h"
#include "store/ProfileKey.h"
#include "store/ProfileModel.h"

ResultCode ValidateProfile(const WLAN_VOIP_QOS_PROFILE* record) {
    if (!record) return E_FAIL;
    if (!IsValidCodec(record->Codec)) return PROFILE_E_INVALID_CODEC;
    if (!IsValidUsageModel(record->UsageModel)) return PROFILE_E_INVALID_USAGE_MODEL;
    // Frame rates are judged per codec, so this test relies on the codec having passed above.
    if (!IsValidFrameRate(record->Codec, record->FrameRate)) return PROFILE_E_INVALID_FRAME_RATE;
    return 0;
}

ResultCode RunCreateRecordSteps(WLAN_VOIP_QOS_PROFILE* record, CITProfileDbController* controller) {
    if (const ResultCode invalid = ValidateProfile(record)) throw static_cast<RaisedCode>(invalid);
    WLAN_VOIP_QOS_PROFILE copy = *record;

    unsigned long id = 0;
    const ResultCode search = controller->FindFreeProfileId(&id);
    if (search == PROFILE_E_NO_FREE_ID) throw static_cast<RaisedCode>(PROFILE_E_NO_FREE_ID);
    // PROFILE_E_NOT_FOUND is the good outcome here: the search ended at an ID without a record.
    // Even 0 counts as unexpected.
    if (search != PROFILE_E_NOT_FOUND) throw static_cast<RaisedCode>(PROFILE_E_UNEXPECTED);

    char key[PROFILE_KEY_TEXT_SIZE];
    FormatProfileKey(id, key);
    copy.ProfileID = id;
    // Written before the add, so the caller's record carries the new ID even when the add fails.
    record->ProfileID = id;
    return controller->AddProfile(key, &copy);
}
