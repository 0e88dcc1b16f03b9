/* Corvanel.dll: VoIP QoS profiles of the Wi-Fi client suite.
 * The public interface for callers: the profile record, its enumerations and the result codes. */
#ifndef CORVANEL_H
#define CORVANEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* One profile: 20 bytes, little-endian, copied whole wherever it goes (the three bytes after
 * UseVpn included). */
typedef struct WLAN_VOIP_QOS_PROFILE {
    unsigned int  ProfileID;   /* assigned by create, from 1 upward; 0 names no profile */
    unsigned int  Codec;       /* a VOIP_CODEC value */
    unsigned int  FrameRate;   /* packet interval in milliseconds */
    unsigned int  UsageModel;  /* a VOIP_USAGE_MODEL value */
    unsigned char UseVpn;      /* stored and returned unchanged */
    unsigned char Reserved[3]; /* carried along as the caller gave them */
} WLAN_VOIP_QOS_PROFILE;

typedef enum VOIP_CODEC {
    G711_64kbps = 0,
    G711_56kbps = 1,
    G711_48kbps = 2,
    G722_64kbps = 3,
    G722_56kbps = 4,
    G722_48kbps = 5,
    G722_1_32kbps = 6,
    G722_1_24kbps = 7,
    G722_1_16kbps = 8,
    G723_1_6_4kbps = 9,
    G723_1_5_3kbps = 10,
    G726_16kbps = 11,
    G726_24kbps = 12,
    G726_32kbps = 13,
    G726_40kbpss = 14,
    G728_12_8kbps = 15,
    G728_16kbps = 16,
    G729_8kbps = 17,
    G729a_8kbps = 18,
    G729b_8kbps = 19,
    G729ab_8kbps = 20,
    G729d_6_4kbps = 21,
    G729e_8kbps = 22,
    G729e_11_8kbps = 23,
    GIPS_iPCM_VARIABLE = 24,
    G722_2_VARIABLE = 25,
    SPEEX_VARIABLE = 26,
    GIPS_iSAC_VARIABLE = 27
} VOIP_CODEC;

typedef enum VOIP_USAGE_MODEL {
    INTERACTIVE_VOICE = 0,
    AUDIO_CONFERENCE = 1,
    VOICE_DATA = 2,
    VIDEO = 3,
    STREAMING_AUDIO = 4
} VOIP_USAGE_MODEL;

/* Result codes: 0 is success. */
#define PROFILE_S_OK                   0x00000000u
#define PROFILE_E_NOT_FOUND            0x800432FCu
#define PROFILE_E_DATABASE_LOCKED      0x800432FDu
#define PROFILE_E_FILE_OPEN_FAILED     0x800432FEu
#define PROFILE_E_NO_MORE_RECORDS      0x800432FFu
#define PROFILE_E_ALREADY_EXISTS       0x80043300u
#define PROFILE_E_WRITE_FAILED         0x80043301u
#define PROFILE_E_TEMP_CREATE_FAILED   0x80043302u
#define PROFILE_E_TEMP_WRITE_FAILED    0x80043304u
#define PROFILE_E_UNEXPECTED           0x80043305u
#define PROFILE_E_IN_USE               0x80043308u
#define PROFILE_E_IN_USE_CHECK_FAILED  0x80043309u
#define PROFILE_E_RECORD_LOCK_FAILED   0x8004330Au
#define PROFILE_E_DELETE_FAILED        0x8004330Bu
#define PROFILE_E_PATH_FAILED          0x8004330Du
#define PROFILE_E_UPDATE_FAILED        0x8004330Eu
#define PROFILE_E_RECORD_LOCKED        0x8004330Fu
#define PROFILE_E_INVALID_DATA         0x80043311u
#define PROFILE_E_INVALID_PARAMETER    0x80043312u
#define PROFILE_E_NOT_AVAILABLE        0x80043313u
#define PROFILE_E_READ_FAILED          0x80043314u
#define PROFILE_E_BAD_FILE_VERSION     0x80043316u
#define PROFILE_E_NO_FREE_ID           0x80043317u
#define PROFILE_E_INVALID_USAGE_MODEL  0x80043318u
#define PROFILE_E_INVALID_CODEC        0x80043319u
#define PROFILE_E_INVALID_FRAME_RATE   0x8004331Au
#ifndef E_FAIL
#define E_FAIL                         0x80004005u
#endif

/* The exported functions. Each returns a result code. The public entry points work on the
 * all-users database; calling an _Internal twin directly works on the IT administrator database.
 * Within a process the library runs one call at a time. */
#ifdef CORVANEL_BUILD
#define CORVANEL_API
#else
#define CORVANEL_API __declspec(dllimport)
#endif
#define CORVANEL_CALL __stdcall

/* Create gives the profile the first free ID and writes it into the caller's record. */
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_CreateQoSProfile(WLAN_VOIP_QOS_PROFILE* profile);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_ModifyQoSProfile(WLAN_VOIP_QOS_PROFILE* profile);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_DeleteQoSProfile(unsigned long profileId);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_QueryNumQoSProfiles(unsigned long* count);
/* profiles: one element per profile, each pointing to a writable record. The array has no
 * length: the list writes at most as many records as the count last reported to this process
 * (in the same mode), and never writes the elements themselves. */
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_QueryQoSProfiles(WLAN_VOIP_QOS_PROFILE** profiles);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_ImportQoSProfiles(const char* path);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_ExportQoSProfiles(const char* path);

CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_CreateQoSProfile_Internal(WLAN_VOIP_QOS_PROFILE* profile);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_ModifyQoSProfile_Internal(WLAN_VOIP_QOS_PROFILE* profile);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_DeleteQoSProfile_Internal(unsigned long profileId);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_QueryNumQoSProfiles_Internal(unsigned long* count);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_QueryQoSProfiles_Internal(WLAN_VOIP_QOS_PROFILE** profiles);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_ImportQoSProfiles_Internal(const char* path);
CORVANEL_API unsigned long CORVANEL_CALL Wlan_VoIP_ExportQoSProfiles_Internal(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* CORVANEL_H */
