/*
 * Wraps one database engine, m_engine, in record operations. The path and open code start empty
 * and m_bInitialized starts at 0, so set-up comes first, then OpenDatabase, the record calls and
 * CloseDatabase. A keyed call copies its key into an EngineKey, asks the engine, and turns the
 * numeric answer into a result code, with failures going through ReportError. The profile and
 * raw-buffer forms share StoreNew, LockedUpdate and ReadInto, so a change there reaches both. The
 * listing calls take no key and depend on a position that the engine keeps between calls.
 */
#include "store/ProfileDbController.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "api/ProfileMgrUtil.h"
#include "api/TraceLogger.h"
#include "store/RecordLock.h"

namespace {

// The key as the engine receives it: a lower-cased copy of the caller's text. A key too long for
// the buffer is refused rather than cut, since a cut key names another record.
class EngineKey {
public:
    bool Assign(const char* key) {
        if (!key) return false;
        // strnlen stops at the buffer size, so at most 256 characters of the caller's text are
        // looked at. A length of 255 passes and puts the NUL in the last byte; 256 means that no
        // NUL was met, and the key is refused.
        const size_t length = strnlen(key, sizeof(m_text));
        if (length > PROFILE_KEY_MAX_LENGTH) return false;
        std::memcpy(m_text, key, length);
        m_text[length] = '\0';
        // Makes keys independent of case: "AB1" and "ab1" reach the engine as the same key.
        CharLowerA(m_text);
        return true;
    }
    const char* get() const { return m_text; }

private:
    char m_text[PROFILE_KEY_BUFFER_SIZE] = {};
};

constexpr unsigned long kRecordSize = sizeof(WLAN_VOIP_QOS_PROFILE);
constexpr unsigned kXmlScratchSize = 2048;

// Appends as much of text as still fits before the output's last byte.
void AppendBounded(char* output, unsigned long size, const char* text) {
    // The output must already hold a terminated text. With size 10 and 4 characters used, room is
    // 5: the new text ends at index 8 at the latest and the NUL lands at index 9.
    const size_t used = std::strlen(output);
    if (used + 1 >= size) return;
    const size_t room = size - 1 - used;
    size_t count = std::strlen(text);
    if (count > room) count = room;
    std::memcpy(output + used, text, count);
    output[used + count] = '\0';
}

void AppendElement(char* output, unsigned long size, const char* open, int value, const char* close) {
    char scratch[kXmlScratchSize];
    // snprintf cuts at the scratch size and still terminates, so AppendBounded can measure the
    // result with strlen.
    std::snprintf(scratch, sizeof(scratch), "%s%d%s", open, value, close);
    AppendBounded(output, size, scratch);
}

void AppendElement(char* output, unsigned long size, const char* open, const char* value,
                   const char* close) {
    char scratch[kXmlScratchSize];
    std::snprintf(scratch, sizeof(scratch), "%s%s%s", open, value, close);
    AppendBounded(output, size, scratch);
}

}  // namespace

CProfileDbController::CProfileDbController(CEvQOSTraceLogger* logger, const char* name)
    : m_dwTimeout(DB_OPEN_TIMEOUT_MS), m_bInitialized(0), m_pTraceLogger(logger) {
    std::memset(m_szFolder, 0, sizeof(m_szFolder));
    std::memset(m_szDbPath, 0, sizeof(m_szDbPath));
    std::memset(m_szOpenCode, 0, sizeof(m_szOpenCode));
    std::memset(m_szVersion, 0, sizeof(m_szVersion));
    if (name) {
        const size_t size = std::strlen(name) + 1;
        m_pszName.reset(new char[size]);
        std::memcpy(m_pszName.get(), name, size);
    }
}

// SecureZeroMemory is used because a plain memset of memory that is about to go away may be
// optimized out.
CProfileDbController::~CProfileDbController() {
    // The open code is configuration that nothing should find in freed memory.
    SecureZeroMemory(m_szOpenCode, sizeof(m_szOpenCode));
}

int CProfileDbController::ClearProfile(WLAN_VOIP_QOS_PROFILE* record) {
    return CProfileMgrUtil::ClearProfile(record);
}

// Set-up is not tested here: before it, the engine would be given an empty path and an empty open
// code.
int CProfileDbController::OpenDatabase(unsigned long timeoutMs) {
    return m_engine.Open(m_szOpenCode, m_szDbPath, timeoutMs);
}

int CProfileDbController::CloseDatabase() { return m_engine.Close(); }

int CProfileDbController::GetRecordCount(unsigned short table) {
    // -1 keeps "not set up" apart from 0, an empty table.
    if (!m_bInitialized) return -1;
    return static_cast<int>(m_engine.GetRecordCount(table));
}

ResultCode CProfileDbController::ReportError(ResultCode code, const char* text) {
    // Without a logger the code is returned all the same, so tracing has no influence on a result.
    if (m_pTraceLogger) m_pTraceLogger->Trace(code, text);
    return code;
}

ResultCode CProfileDbController::RecordExists(const char* key, unsigned short table) {
    EngineKey engineKey;
    if (!m_bInitialized || !engineKey.Assign(key)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    // Only the answer 1 counts as present; any other engine answer reads as not found.
    return m_engine.Exists(engineKey.get(), table) == 1 ? PROFILE_E_ALREADY_EXISTS
                                                        : PROFILE_E_NOT_FOUND;
}

ResultCode CProfileDbController::RecordExistsLowerKey(char* key, unsigned short table) {
    const ResultCode result = RecordExists(key, table);
    // The key has to be writable text. It keeps its case when the record is absent or the call is
    // refused.
    if (result == PROFILE_E_ALREADY_EXISTS) CharLowerA(key);
    return result;
}

ResultCode CProfileDbController::RecordExistsChecked(const char* key, unsigned short table) {
    return RecordExists(key, table);
}

// Expects a key that EngineKey has already lower-cased. Any non-zero engine answer becomes
// PROFILE_E_NOT_FOUND, so callers cannot tell a missing record from one that could not be read.
ResultCode CProfileDbController::ReadInto(const char* key, void* buffer, unsigned long size,
                                          unsigned short table) {
    if (m_engine.Get(key, buffer, size, table) != 0) {
        return ReportError(PROFILE_E_NOT_FOUND, msg::kNotFound);
    }
    return 0;
}

ResultCode CProfileDbController::GetProfile(const char* key, WLAN_VOIP_QOS_PROFILE* record,
                                            unsigned short table) {
    if (!m_bInitialized) return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    return GetProfileUnchecked(key, record, table);
}

ResultCode CProfileDbController::GetProfileUnchecked(const char* key, WLAN_VOIP_QOS_PROFILE* record,
                                                     unsigned short table) {
    EngineKey engineKey;
    if (!record || !engineKey.Assign(key)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    // Read into a record of our own, so that a failed read leaves the caller's untouched.
    WLAN_VOIP_QOS_PROFILE local{};
    const ResultCode result = ReadInto(engineKey.get(), &local, kRecordSize, table);
    if (result == 0) *record = local;
    return result;
}

ResultCode CProfileDbController::GetRecord(const char* key, void* buffer, unsigned long size,
                                           unsigned short table) {
    EngineKey engineKey;
    if (!m_bInitialized || !buffer || !engineKey.Assign(key)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    // Unlike GetProfileUnchecked, this reads straight into the caller's buffer: its old content is
    // lost even when the read fails, and bytes that the engine does not fill stay 0.
    std::memset(buffer, 0, size);
    return ReadInto(engineKey.get(), buffer, size, table);
}

ResultCode CProfileDbController::StoreNew(const char* key, const void* data, unsigned long size,
                                          unsigned short table) {
    EngineKey engineKey;
    if (!m_bInitialized || !data || !engineKey.Assign(key)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    // A save does not overwrite: a record that is present is refused here and has to be changed
    // through LockedUpdate.
    if (m_engine.Exists(engineKey.get(), table) == 1) {
        return ReportError(PROFILE_E_ALREADY_EXISTS, msg::kAlreadyExists);
    }
    if (m_engine.Save(engineKey.get(), PROFILE_RECORD_VERSION, data, size, table) != 0) {
        return ReportError(PROFILE_E_WRITE_FAILED, msg::kWriteFailed);
    }
    return 0;
}

ResultCode CProfileDbController::SaveProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record,
                                             unsigned short table) {
    return StoreNew(key, record, kRecordSize, table);
}

ResultCode CProfileDbController::SaveRecord(const char* key, const void* buffer, unsigned long size,
                                            unsigned short table) {
    return StoreNew(key, buffer, size, table);
}

ResultCode CProfileDbController::LockedUpdate(const char* key, const void* data, unsigned long size,
                                              unsigned short table) {
    EngineKey engineKey;
    if (!m_bInitialized || !data || !engineKey.Assign(key)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    if (m_engine.Exists(engineKey.get(), table) != 1) {
        return ReportError(PROFILE_E_NOT_FOUND, msg::kNotFound);
    }
    // Another user's lock is refused before we try our own.
    if (m_engine.IsLockedByAnotherUser(engineKey.get(), table) == 1) {
        return ReportError(PROFILE_E_RECORD_LOCKED, msg::kRecordLocked);
    }
    // Declared outside the block so that the record is unlocked before a failed write is traced
    // and returned.
    int answer;
    {
        RecordLock lock(m_engine, engineKey.get(), table);
        if (!lock.Held()) return ReportError(PROFILE_E_RECORD_LOCK_FAILED, msg::kRecordLockFailed);
        answer = m_engine.Update(engineKey.get(), data, size, table);
    }  // unlocked whatever the update answered
    if (answer != 0) return ReportError(PROFILE_E_WRITE_FAILED, msg::kWriteFailed);
    return 0;
}

ResultCode CProfileDbController::UpdateProfile(const char* key, const WLAN_VOIP_QOS_PROFILE* record,
                                               unsigned short table) {
    return LockedUpdate(key, record, kRecordSize, table);
}

ResultCode CProfileDbController::UpdateRecord(const char* key, const void* buffer,
                                              unsigned long size, unsigned short table) {
    return LockedUpdate(key, buffer, size, table);
}

ResultCode CProfileDbController::DeleteRecord(const char* key, unsigned short table) {
    EngineKey engineKey;
    if (!m_bInitialized || !engineKey.Assign(key)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    if (m_engine.Exists(engineKey.get(), table) != 1) {
        return ReportError(PROFILE_E_NOT_FOUND, msg::kNotFound);
    }
    // There is no IsLockedByAnotherUser test as in LockedUpdate, so a lock that cannot be taken
    // gives PROFILE_E_RECORD_LOCK_FAILED, not PROFILE_E_RECORD_LOCKED.
    RecordLock lock(m_engine, engineKey.get(), table);
    if (!lock.Held()) return ReportError(PROFILE_E_RECORD_LOCK_FAILED, msg::kRecordLockFailed);
    if (m_engine.Delete(engineKey.get(), table) == 0) {
        // The lock went with the record.
        lock.Forget();
        return 0;
    }
    // The record is still there, so its lock is given back before the failure is traced.
    lock.Unlock();
    return ReportError(PROFILE_E_DELETE_FAILED, msg::kDeleteFailed);
}

ResultCode CProfileDbController::GetFirstRecord(void* buffer, unsigned long size,
                                                unsigned short table) {
    if (!m_bInitialized || !buffer) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    // Any non-zero answer reads as the end of the listing, so an empty table and a failed read
    // look alike to the caller.
    if (m_engine.GetFirstRecord(buffer, size, table) != 0) {
        return ReportError(PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords);
    }
    return 0;
}

// Goes on from where the engine's listing stands, so GetFirstRecord has to come before it.
ResultCode CProfileDbController::GetNextRecord(void* buffer, unsigned long size,
                                               unsigned short table) {
    if (!m_bInitialized || !buffer) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    if (m_engine.GetNextRecord(buffer, size, table) != 0) {
        return ReportError(PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords);
    }
    return 0;
}

ResultCode CProfileDbController::EnumProfiles(WLAN_VOIP_QOS_PROFILE** records,
                                              unsigned long capacity, unsigned short table,
                                              unsigned long* delivered) {
    // Set before the checks, so that a refused call also leaves a defined count.
    if (delivered) *delivered = 0;
    if (!m_bInitialized || !records) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    // The engine counts the NUL in the size it is given: the whole buffer lets the longest key
    // a record operation takes come back whole.
    char key[PROFILE_KEY_BUFFER_SIZE] = {};
    if (m_engine.GetFirstRecordID(key, sizeof(key), table) != 0) {
        ReportError(PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords);
        return 0;  // an empty table
    }
    // With capacity 2 and three records, two are copied, the third key is fetched, and the test at
    // the head of the loop ends the call. With capacity 0 and a filled table it returns before
    // records[0] is touched.
    for (unsigned long count = 0;;) {
        // Never more records than the caller has room for.
        if (count == capacity) return ReportError(PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords);
        WLAN_VOIP_QOS_PROFILE record{};
        if (GetProfileUnchecked(key, &record, table) != 0) {
            ReportError(PROFILE_E_NOT_FOUND, msg::kNotFound);
            // Handlers match by type, so a caller has to catch RaisedCode. *delivered already
            // counts the records copied before this one.
            throw static_cast<RaisedCode>(PROFILE_E_NOT_FOUND);
        }
        *records[count] = record;
        ++count;
        if (delivered) *delivered = count;

        // Clears the previous key, so that nothing of a longer one remains behind a shorter one.
        std::memset(key, 0, sizeof(key));
        if (m_engine.GetNextRecordID(key, sizeof(key), table) != 0) {
            return ReportError(PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords);
        }
    }
}

int CProfileDbController::ProfileToXml(const WLAN_VOIP_QOS_PROFILE* record, char* output,
                                       unsigned long size) {
    if (!output || size == 0) return 0;
    // AppendBounded measures the output with strlen, so it must start as an empty text.
    output[0] = '\0';
    AppendBounded(output, size, "<Profile>");
    if (record) {
        AppendElement(output, size, "<ProfileID>", static_cast<int>(record->ProfileID), "</ProfileID>");
        AppendElement(output, size, "<ProfileVersion>", m_szVersion, "</ProfileVersion>");
        AppendElement(output, size, "<Codec>", static_cast<int>(record->Codec), "</Codec>");
        AppendElement(output, size, "<UseVpn>", static_cast<int>(record->UseVpn), "</UseVpn>");
        AppendElement(output, size, "<UsageModel>", static_cast<int>(record->UsageModel),
                      "</UsageModel>");
        AppendElement(output, size, "<FrameRate>", static_cast<int>(record->FrameRate), "</FrameRate>");
    }
    // Once the output is full, further appends add nothing: a buffer that is too small ends inside
    // an element, without this closing tag.
    AppendBounded(output, size, "</Profile>");
    return 0;
}
