/*
 * Ties each code to its name and its trace messages in one constant table, which FindResultCode
 * searches from the top by exact value.
 */
#include "api/ResultCodes.h"

// A text does not identify its code: kImportFailed is the second message of PROFILE_E_READ_FAILED
// and the first of PROFILE_E_BAD_FILE_VERSION. The messages in the TRACE_ rows are format strings
// that still need a profile ID. The E_FAIL row spells its value as an unsigned literal because the
// Windows macro is a negative signed HRESULT, which brace initialization refuses to narrow to
// ResultCode.
const ResultCodeInfo g_ResultCodeTable[] = {
    {"PROFILE_E_NOT_FOUND",           PROFILE_E_NOT_FOUND,           msg::kNotFound, nullptr},
    {"PROFILE_E_DATABASE_LOCKED",     PROFILE_E_DATABASE_LOCKED,     msg::kDatabaseLocked, nullptr},
    {"PROFILE_E_FILE_OPEN_FAILED",    PROFILE_E_FILE_OPEN_FAILED,    nullptr, nullptr},
    {"PROFILE_E_NO_MORE_RECORDS",     PROFILE_E_NO_MORE_RECORDS,     msg::kNoMoreRecords, nullptr},
    {"PROFILE_E_ALREADY_EXISTS",      PROFILE_E_ALREADY_EXISTS,      msg::kAlreadyExists, nullptr},
    {"PROFILE_E_WRITE_FAILED",        PROFILE_E_WRITE_FAILED,        msg::kWriteFailed, nullptr},
    {"PROFILE_E_TEMP_CREATE_FAILED",  PROFILE_E_TEMP_CREATE_FAILED,  nullptr, nullptr},
    {"PROFILE_E_TEMP_WRITE_FAILED",   PROFILE_E_TEMP_WRITE_FAILED,   nullptr, nullptr},
    {"PROFILE_E_UNEXPECTED",          PROFILE_E_UNEXPECTED,          msg::kUnexpectedError, msg::kUnexpectedException},
    {"PROFILE_E_IN_USE",              PROFILE_E_IN_USE,              nullptr, nullptr},
    {"PROFILE_E_IN_USE_CHECK_FAILED", PROFILE_E_IN_USE_CHECK_FAILED, nullptr, nullptr},
    {"PROFILE_E_RECORD_LOCK_FAILED",  PROFILE_E_RECORD_LOCK_FAILED,  msg::kRecordLockFailed, nullptr},
    {"PROFILE_E_DELETE_FAILED",       PROFILE_E_DELETE_FAILED,       msg::kDeleteFailed, nullptr},
    {"PROFILE_E_PATH_FAILED",         PROFILE_E_PATH_FAILED,         msg::kPathFailed, nullptr},
    {"PROFILE_E_UPDATE_FAILED",       PROFILE_E_UPDATE_FAILED,       msg::kUpdateFailed, nullptr},
    {"PROFILE_E_RECORD_LOCKED",       PROFILE_E_RECORD_LOCKED,       msg::kRecordLocked, nullptr},
    {"PROFILE_E_INVALID_DATA",        PROFILE_E_INVALID_DATA,        msg::kInvalidData, nullptr},
    {"PROFILE_E_INVALID_PARAMETER",   PROFILE_E_INVALID_PARAMETER,   msg::kInvalidParameter, nullptr},
    {"PROFILE_E_NOT_AVAILABLE",       PROFILE_E_NOT_AVAILABLE,       nullptr, nullptr},
    {"PROFILE_E_READ_FAILED",         PROFILE_E_READ_FAILED,         msg::kReadFailed, msg::kImportFailed},
    {"PROFILE_E_BAD_FILE_VERSION",    PROFILE_E_BAD_FILE_VERSION,    msg::kImportFailed, nullptr},
    {"PROFILE_E_NO_FREE_ID",          PROFILE_E_NO_FREE_ID,          nullptr, nullptr},
    {"PROFILE_E_INVALID_USAGE_MODEL", PROFILE_E_INVALID_USAGE_MODEL, nullptr, nullptr},
    {"PROFILE_E_INVALID_CODEC",       PROFILE_E_INVALID_CODEC,       nullptr, nullptr},
    {"PROFILE_E_INVALID_FRAME_RATE",  PROFILE_E_INVALID_FRAME_RATE,  nullptr, nullptr},
    {"E_FAIL",                        0x80004005u,                   nullptr, nullptr},
    {"TRACE_PROFILE_LOCKED",          TRACE_PROFILE_LOCKED,          msg::kProfileLocked, nullptr},
    {"TRACE_PROFILE_LOCK_FAILED",     TRACE_PROFILE_LOCK_FAILED,     msg::kProfileLockFailed, nullptr},
    {"TRACE_PROFILE_UNLOCKED",        TRACE_PROFILE_UNLOCKED,        msg::kProfileUnlocked, nullptr},
    {"TRACE_PROFILE_UNLOCK_FAILED",   TRACE_PROFILE_UNLOCK_FAILED,   msg::kProfileUnlockFailed, nullptr},
};
// Computed here because the header declares the array without a bound, so sizeof works only where
// the rows are visible. A new row is counted without further change.
const unsigned g_ResultCodeCount = sizeof(g_ResultCodeTable) / sizeof(g_ResultCodeTable[0]);

// The whole value is compared, top bit included, since that bit alone separates 0x000443C8
// (locked) from 0x800443C8 (lock failed). A caught RaisedCode can be passed after conversion:
// -2147467259 becomes 0x80004005 and finds the E_FAIL row. The returned row belongs to the static
// table and must not be freed.
const ResultCodeInfo* FindResultCode(ResultCode value) {
    for (unsigned i = 0; i < g_ResultCodeCount; ++i) {
        if (g_ResultCodeTable[i].value == value) return &g_ResultCodeTable[i];
    }
    return nullptr;
}
