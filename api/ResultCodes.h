// The library's result codes and trace codes, with the messages traced with them.
#pragma once

#include <windows.h>
#include "Corvanel.h"

using ResultCode = unsigned long;  // HRESULT form: 0 is success, a failure has the top bit set

// What a failure raised inside an exported function carries: the result code itself.
using RaisedCode = long;

// Event identifiers of the in-use table's lock and unlock; never returned to a caller.
constexpr ResultCode TRACE_PROFILE_LOCKED        = 0x000443C8u;
constexpr ResultCode TRACE_PROFILE_LOCK_FAILED   = 0x800443C8u;
constexpr ResultCode TRACE_PROFILE_UNLOCKED      = 0x000443C9u;
constexpr ResultCode TRACE_PROFILE_UNLOCK_FAILED = 0x800443C9u;

// The messages. PROFILE_E_UNEXPECTED and PROFILE_E_READ_FAILED have two each, one for each kind
// of place that produces them.
namespace msg {
inline constexpr char kNotFound[]           = "Unable to locate the specified profile!";
inline constexpr char kDatabaseLocked[]     = "The profile database is currently locked by another thread.";
inline constexpr char kNoMoreRecords[]      = "No more data or records to read!";
inline constexpr char kAlreadyExists[]      = "The given profile already exists in the database.";
inline constexpr char kWriteFailed[]        = "Errors occured while writing the specified profile database!";
inline constexpr char kUnexpectedError[]    = "An unexpected error occurred!";
inline constexpr char kUnexpectedException[] = "An unexpected exception occured. It has this error code ";
inline constexpr char kRecordLockFailed[]   = "Failed to lock the specified record!";
inline constexpr char kDeleteFailed[]       = "Failed to delete the specified record!";
inline constexpr char kPathFailed[]         = "Preparation of path to the database failed!";
inline constexpr char kUpdateFailed[]       = "Failed to update the specified record!";
inline constexpr char kRecordLocked[]       = "The specified record is locked by another user!";
inline constexpr char kInvalidData[]        = "The data in one or more parameters are invalid.";
inline constexpr char kInvalidParameter[]   = "One or more given parameters are invalid!";
inline constexpr char kReadFailed[]         = "Failed to read the database file!";
inline constexpr char kImportFailed[]       = "Failed to import the given IT profile database!";
// Format strings of the in-use table's events; "%ld" receives the profile ID.
inline constexpr char kProfileLocked[]      = "VoIP Profile locked success : Profile ID =  [%ld].";
inline constexpr char kProfileLockFailed[]  = "VoIP Profile locked failed : Profile ID = [%ld].";
inline constexpr char kProfileUnlocked[]    = "VoIP Profile unlock success : Profile ID =  [%ld].";
inline constexpr char kProfileUnlockFailed[] = "VoIP Profile unlock failed : Profile ID = [%ld].";
}  // namespace msg

// One row of the table of codes: its name, its value and the messages traced with it (null where
// it has none).
struct ResultCodeInfo {
    const char* name;
    ResultCode value;
    const char* message;
    const char* secondMessage;
};

// Every code the library produces, result codes and trace codes, in value order per kind.
extern const ResultCodeInfo g_ResultCodeTable[];
extern const unsigned g_ResultCodeCount;

// The row of a code, or null for a value the library never produces.
const ResultCodeInfo* FindResultCode(ResultCode value);
