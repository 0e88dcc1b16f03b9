/*
 * Compares the module's result code table with an independently written list, in both directions.
 * Lookups by value check the name and messages of the listed codes, and a walk over the table
 * itself checks that the PROFILE_E_ values stay within their range. A code added to the table
 * therefore needs a row in the list as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/ResultCodes.h"

namespace {

struct ExpectedCode {
    const char* name;
    unsigned long value;
    const char* message;        // "" where the code has none
    const char* secondMessage;  // "" where the code has one message or none
};

// Written out from the system's own table, texts exactly as traced.
const ExpectedCode kExpected[] = {
    {"PROFILE_E_NOT_FOUND", 0x800432FC, "Unable to locate the specified profile!", ""},
    {"PROFILE_E_DATABASE_LOCKED", 0x800432FD, "The profile database is currently locked by another thread.", ""},
    {"PROFILE_E_FILE_OPEN_FAILED", 0x800432FE, "", ""},
    {"PROFILE_E_NO_MORE_RECORDS", 0x800432FF, "No more data or records to read!", ""},
    {"PROFILE_E_ALREADY_EXISTS", 0x80043300, "The given profile already exists in the database.", ""},
    {"PROFILE_E_WRITE_FAILED", 0x80043301, "Errors occured while writing the specified profile database!", ""},
    {"PROFILE_E_TEMP_CREATE_FAILED", 0x80043302, "", ""},
    {"PROFILE_E_TEMP_WRITE_FAILED", 0x80043304, "", ""},
    {"PROFILE_E_UNEXPECTED", 0x80043305, "An unexpected error occurred!", "An unexpected exception occured. It has this error code "},
    {"PROFILE_E_IN_USE", 0x80043308, "", ""},
    {"PROFILE_E_IN_USE_CHECK_FAILED", 0x80043309, "", ""},
    {"PROFILE_E_RECORD_LOCK_FAILED", 0x8004330A, "Failed to lock the specified record!", ""},
    {"PROFILE_E_DELETE_FAILED", 0x8004330B, "Failed to delete the specified record!", ""},
    {"PROFILE_E_PATH_FAILED", 0x8004330D, "Preparation of path to the database failed!", ""},
    {"PROFILE_E_UPDATE_FAILED", 0x8004330E, "Failed to update the specified record!", ""},
    {"PROFILE_E_RECORD_LOCKED", 0x8004330F, "The specified record is locked by another user!", ""},
    {"PROFILE_E_INVALID_DATA", 0x80043311, "The data in one or more parameters are invalid.", ""},
    {"PROFILE_E_INVALID_PARAMETER", 0x80043312, "One or more given parameters are invalid!", ""},
    {"PROFILE_E_NOT_AVAILABLE", 0x80043313, "", ""},
    {"PROFILE_E_READ_FAILED", 0x80043314, "Failed to read the database file!", "Failed to import the given IT profile database!"},
    {"PROFILE_E_BAD_FILE_VERSION", 0x80043316, "Failed to import the given IT profile database!", ""},
    {"PROFILE_E_NO_FREE_ID", 0x80043317, "", ""},
    {"PROFILE_E_INVALID_USAGE_MODEL", 0x80043318, "", ""},
    {"PROFILE_E_INVALID_CODEC", 0x80043319, "", ""},
    {"PROFILE_E_INVALID_FRAME_RATE", 0x8004331A, "", ""},
    {"E_FAIL", 0x80004005, "", ""},
    {"TRACE_PROFILE_LOCKED", 0x000443C8, "VoIP Profile locked success : Profile ID =  [%ld].", ""},
    {"TRACE_PROFILE_LOCK_FAILED", 0x800443C8, "VoIP Profile locked failed : Profile ID = [%ld].", ""},
    {"TRACE_PROFILE_UNLOCKED", 0x000443C9, "VoIP Profile unlock success : Profile ID =  [%ld].", ""},
    {"TRACE_PROFILE_UNLOCK_FAILED", 0x800443C9, "VoIP Profile unlock failed : Profile ID = [%ld].", ""},
};

// The table may hold a null pointer where a code has no message, while the list has "". Mapping
// null to "" lets both compare equal and keeps std::string from being built from null.
std::string OrEmpty(const char* text) { return text ? text : ""; }

TEST(ResultCodes, TableHoldsEveryCodeWithItsMessages) {
    // Equal counts, together with a successful lookup of each differently named row below, leave
    // no room for an extra row in the table.
    ASSERT_EQ(g_ResultCodeCount, sizeof(kExpected) / sizeof(kExpected[0]));
    for (const ExpectedCode& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        const ResultCodeInfo* row = FindResultCode(expected.value);
        // Must be fatal, because the row is dereferenced next.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, expected.name);
        EXPECT_EQ(OrEmpty(row->message), expected.message);
        EXPECT_EQ(OrEmpty(row->secondMessage), expected.secondMessage);
    }
}

TEST(ResultCodes, OwnFailuresLieInFacilityFourRange) {
    for (unsigned i = 0; i < g_ResultCodeCount; ++i) {
        const ResultCodeInfo& row = g_ResultCodeTable[i];
        // Finding the prefix at position 0 selects the module's own failures. E_FAIL (0x80004005)
        // and the TRACE_ rows are passed over, since their values lie outside the range:
        // 0x800443C8, for example, is above 0x8004331A.
        if (std::string(row.name).rfind("PROFILE_E_", 0) != 0) continue;
        SCOPED_TRACE(row.name);
        // In 0x800432FC the top bit marks a failure, the 4 is the facility and 0x32FC is the code,
        // so the two bounds fix severity and facility as well.
        EXPECT_GE(row.value, 0x800432FCu);
        EXPECT_LE(row.value, 0x8004331Au);
    }
    // The value lies between PROFILE_E_TEMP_CREATE_FAILED (0x80043302) and
    // PROFILE_E_TEMP_WRITE_FAILED (0x80043304), so this also shows that a lookup needs an exact
    // match.
    EXPECT_EQ(FindResultCode(0x80043303u), nullptr);  // a gap in the range is never produced
}

}  // namespace
