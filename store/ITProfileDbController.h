// The profile database controller that the module uses: every record operation on the profile
// table, the module's own open code and passphrase, and the profile-level operations of the entry
// points.
#pragma once

#include "store/ProfileDbController.h"

class CITProfileDbController : public CProfileDbController {
public:
    CITProfileDbController(CEvQOSTraceLogger* logger, const char* name);
    ~CITProfileDbController() override;

    // Set-up with the module's open code and passphrase from the installation's settings;
    // refused with PROFILE_E_INVALID_PARAMETER (traced) while either is missing.
    ResultCode InitDefault(unsigned long* exists);
    // E_FAIL, untraced, for a missing path.
    ResultCode InitFromPath(const char* path);

    int Open(unsigned long timeoutMs) { return OpenDatabase(timeoutMs); }
    int Close() { return CloseDatabase(); }
    int GetProfileCount() { return GetRecordCount(PROFILE_TABLE); }
    // As EnumProfiles on the profile table, with its raised PROFILE_E_NOT_FOUND.
    ResultCode GetAllProfiles(WLAN_VOIP_QOS_PROFILE** records, unsigned long capacity,
                              unsigned long* delivered = nullptr) {
        return EnumProfiles(records, capacity, PROFILE_TABLE, delivered);
    }
    // PROFILE_E_ALREADY_EXISTS when present, PROFILE_E_NOT_FOUND when absent.
    ResultCode ProfileExists(const char* key) { return RecordExists(key, PROFILE_TABLE); }

    ResultCode AddProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record);
    // Every failure of the update itself becomes PROFILE_E_UPDATE_FAILED.
    ResultCode ModifyProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record);
    ResultCode DeleteProfile(const char* key);
    ResultCode GetProfile(const char* key, WLAN_VOIP_QOS_PROFILE* record);

    // The first ID from 1 upward that names no stored profile: PROFILE_E_NOT_FOUND with *id set
    // to it; PROFILE_E_NO_FREE_ID when every ID below 0x7FFFFFFF is taken; any other answer of
    // the existence test ends the search with that answer.
    ResultCode FindFreeProfileId(unsigned long* id);

    // 1 when the file search finds the path (a folder only with acceptDirectory), else 0.
    int FileExists(const char* path, int acceptDirectory);

    int RefreshProfileCount();
    const char* GetDatabasePath() const { return m_szDbPath; }
    int ReturnsZero() { return 0; }

protected:
    unsigned long m_nProfileCount;        // written by RefreshProfileCount only
    CEvQOSTraceLogger* m_pITTraceLogger;  // not owned; handed on to helper controllers
};
