// The suite's settings library Confora.dll: numbered setting items, as its callers see it.
#pragma once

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

class CONFORA_API CVeltoSettings {
public:
    CVeltoSettings(IT_SETTING_LOC location = IT_SETTING_LOC_DEFAULT, unsigned long flags = 0,
                   int mode = 0);
    ~CVeltoSettings();

    // A text item into buffer (size bytes with its NUL): 0 when read, negative when not.
    long GetSetting(VELTO_SETTING item, char* buffer, unsigned long size);
    // An int item: *value receives it when the item is known and keeps its value otherwise.
    long GetSetting(VELTO_SETTING item, int* value);

    unsigned char m_data[1856];  // the settings library's own
};

class CONFORA_API CUserSettings {
public:
    CUserSettings(unsigned long flags = 0, int mode = 0);

    char m_szFirstPath[260];
    char m_szSecondPath[260];
    unsigned char m_reserved[8];  // the settings library's own
};
