// Small operations that several parts of the module share.
#pragma once

#include "Corvanel.h"

class CProfileMgrUtil {
public:
    CProfileMgrUtil() = default;
    virtual ~CProfileMgrUtil() = default;

    // Sets all 20 bytes of the record to 0; returns 0.
    static int ClearProfile(WLAN_VOIP_QOS_PROFILE* record);

    // The name of the folder that holds the common application data folder ("All Users" for
    // "C:\Documents and Settings\All Users\Application Data"), plain or scrambled, cut to
    // size - 1 bytes without splitting a double-byte character. Returns the length of the whole
    // text; 0 on failure, such as a folder directly under a drive's root (out is then untouched).
    static unsigned int GetAllUsersFolderName(char* out, unsigned int size, bool scramble);
};
