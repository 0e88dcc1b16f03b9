// The classes of the suite's settings library, CVeltoSettings (numbered setting items) and
// CUserSettings (two paths). Confora.dll builds, reads and destroys them. Corvanel.dll exports five
// more members of them, so that its callers can default-construct and copy them through it: both
// default constructors, both assignments and CUserSettings::SetPaths. A caller links the settings
// library for the first kind of member and Corvanel.dll for the second.
#ifndef CONFORA_SETTINGS_H
#define CONFORA_SETTINGS_H

#include "CorvanelExport.h"

#ifdef CONFORA_BUILD
#define CONFORA_API __declspec(dllexport)
#else
#define CONFORA_API __declspec(dllimport)
#endif

enum IT_SETTING_LOC { IT_SETTING_LOC_DEFAULT = 0 };

enum VELTO_SETTING {
    VELTO_SETTING_IT_ADMIN_BASE_FOLDER = 0,      // text: the folder under which "It Admin" lies
    VELTO_SETTING_INSTALL_FOLDER = 1,            // text: holds Corvanel.dll
    VELTO_SETTING_PUBLIC_API_AVAILABILITY = 431  // int: 0 allows the public entry points
};

class CVeltoSettings {
public:
    // Every argument defaults to 0; with none at all, Corvanel.dll's default constructor passes
    // the zeros.
    CONFORA_API CVeltoSettings(IT_SETTING_LOC location, unsigned long flags = 0, int mode = 0);
    CORVANEL_CPP_API CVeltoSettings();
    CONFORA_API ~CVeltoSettings();

    CVeltoSettings(const CVeltoSettings&) = default;
    // All 1856 bytes.
    CORVANEL_CPP_API CVeltoSettings& operator=(const CVeltoSettings& other);

    // A text item into buffer (size bytes with its NUL): 0 when read, negative when not.
    CONFORA_API long GetSetting(VELTO_SETTING item, char* buffer, unsigned long size);
    // An int item: *value receives it when the item is known and keeps its value otherwise.
    CONFORA_API long GetSetting(VELTO_SETTING item, int* value);

    unsigned char m_data[1856];  // the settings library's own
};

class CUserSettings {
public:
    // Both arguments default to 0; with none at all, Corvanel.dll's default constructor passes
    // the zeros.
    CONFORA_API CUserSettings(unsigned long flags, int mode = 0);
    CORVANEL_CPP_API CUserSettings();

    CUserSettings(const CUserSettings&) = default;
    // All 528 bytes.
    CORVANEL_CPP_API CUserSettings& operator=(const CUserSettings& other);

    // Copies each path into its field, cut to 259 bytes without splitting a double-byte
    // character; a null path leaves its field as it was.
    CORVANEL_CPP_API void SetPaths(char* first, char* second);

    char m_szFirstPath[260];
    char m_szSecondPath[260];
    unsigned char m_reserved[8];  // the settings library's own
};

#endif  // CONFORA_SETTINGS_H
