/*
 * Zeroes records, and finds the all-users folder name by cutting the common application data path
 * at its last two backslashes. The name goes out plain or as CEncrypter turns it.
 */
#include "api/ProfileMgrUtil.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "api/BoundedText.h"
#include "scrambler/Encrypter.h"
#include "win32/MultibyteText.h"

int CProfileMgrUtil::ClearProfile(WLAN_VOIP_QOS_PROFILE* record) {
    std::memset(record, 0, sizeof(*record));
    return 0;
}

unsigned int CProfileMgrUtil::GetAllUsersFolderName(char* out, unsigned int size, bool scramble) {
    // A size of 0 leaves no room even for the NUL.
    if (!out || size == 0) return 0;

    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, path))) {
        return 0;
    }

    // Drop the last component, then take the one before it.
    char* cut = win32::LastBackslash(path);
    if (!cut) return 0;
    *cut = '\0';
    char* parent = win32::LastBackslash(path);
    // For "C:\ProgramData" the first cut leaves "C:", which holds no backslash, so the call ends
    // here.
    if (!parent) return 0;
    const char* name = CharNextA(parent);

    if (!scramble) {
        CopyTextBounded(out, size, name);
        // The uncut length: a result of size or more tells the caller that out holds a shortened
        // name.
        return static_cast<unsigned int>(std::strlen(name));
    }

    CEncrypter encrypter;
    const char* scrambled = encrypter.Encrypt(name);
    if (!scrambled) return 0;
    CopyTextBounded(out, size, scrambled);
    return static_cast<unsigned int>(std::strlen(scrambled));
}
