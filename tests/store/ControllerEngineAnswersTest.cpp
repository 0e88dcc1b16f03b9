// The controllers against the scripted engine: how each answer of the engine becomes a result,
// which engine calls run in which order, and what is traced.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/ModuleConfig.h"
#include "api/ProfileMgrUtil.h"
#include "api/TraceLogger.h"
#include "store/ITProfileDbController.h"
#include "suite/Journix.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ImportReplacement.h"
#include "tests/support/Installation.h"

using storetest::Key;
using storetest::Profile;
using storetest::ScriptedEngine;
using storetest::Trace;
using storetest::Traces;

// This program's slot of the trace library's writer, bound at its first call.
extern "C" void* __imp_EvTraceString;

namespace {

constexpr int kEngineFailure = 105;  // any answer the engine gives for a failed call

// The calls that read, change, lock or list single records. Opening, encryption and counting are
// left out, so a journal filtered with this list shows only the steps of a record operation.
const std::vector<std::string> kRecordCalls = {
    "Exists", "Get",        "Save",         "Update",                "Delete",
    "LockRecord", "UnlockRecord", "IsLockedByAnotherUser", "GetFirstRecordID", "GetNextRecordID"};

// The expected traces pair a result code with its message text, and tests compare both.
const Trace kInvalidParameter{PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter};
const Trace kNotFound{PROFILE_E_NOT_FOUND, msg::kNotFound};
const Trace kNoMoreRecords{PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords};

std::vector<std::string> RecordCalls() { return ScriptedEngine::Journal(kRecordCalls); }

std::string Lower(std::string text) {
    // The detour through unsigned char is needed because tolower is undefined for negative values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// A controller over the scripted engine with a registered logger, named as the module names it.
class ScriptedEngineTest : public testing::Test {
protected:
    void SetUp() override {
        // Loading comes first and is fatal on failure, so that no later step runs without the
        // scripted engine.
        ASSERT_TRUE(ScriptedEngine::Load()) << "the scripted Vaultrec.dll was not loaded";
        ASSERT_TRUE(m_logger.Register(TRACE_SOURCE_NAME));
        char name[MAX_PATH] = {};
        CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
        // The controller is only constructed here, not set up: the tests for missing secrets and
        // for a controller without set-up start from this state.
        m_controller = std::make_unique<CITProfileDbController>(&m_logger, name);
    }

    // What the test looks at starts here: no journal, no traces, no scripts before it.
    void Watch() {
        // This also drops scripted failures, so FailNth and FailNext have to be called after
        // Watch, and anything a test needs stored has to be stored before it.
        ScriptedEngine::Reset();
        m_log.Mark();
    }

    // Declared before the controller, which keeps a pointer to it: members are destroyed in
    // reverse order, so the logger outlives the controller.
    CEvQOSTraceLogger m_logger;
    std::unique_ptr<CITProfileDbController> m_controller;
    testsupport::TraceLog m_log;
};

// Set up on the all-users database and open, as the entry points hold it.
class ScriptedControllerTest : public ScriptedEngineTest {
protected:
    void SetUp() override {
        ScriptedEngineTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this test the
        // code below could use a controller that was never created.
        if (HasFatalFailure()) return;
        unsigned long exists = 1;
        ASSERT_EQ(m_controller->InitDefault(&exists), 0u);
        ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    }
    void TearDown() override {
        // The controller is null when the base SetUp failed early, and TearDown runs even then.
        if (m_controller) m_controller->Close();
    }

    void Store(unsigned id, unsigned codec = G711_64kbps) {
        const WLAN_VOIP_QOS_PROFILE profile = Profile(id, codec);
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_EQ(m_controller->AddProfile(Key(id).c_str(), &profile), 0u);
    }
};

// ---------------------------------------------------------------------------------------------
// Record operations: one engine answer scripted per case.

struct EngineAnswerCase {
    // One row of the table below: what the engine is told to answer, the operation to run, and all
    // that must follow from it. The name also becomes part of the test's name, so it has to be
    // unique and made of letters, digits or underscores.
    const char* name;
    const char* scriptedCall;  // null: the engine answers as it would
    unsigned nth;              // which call of it (1 = the first of the operation)
    int answer;
    std::function<ResultCode(CITProfileDbController&)> operation;
    ResultCode result;
    // In the order they are written: when an inner step fails, its trace comes before that of the
    // operation around it.
    std::vector<Trace> traces;
    std::vector<std::string> journal;  // record calls, in order
    int profileCount;                  // afterwards; profiles 1 and 2 are stored before
    unsigned codecOfProfile1;          // afterwards; kDeleted when it is gone
};

constexpr unsigned kDeleted = 0xFFFFFFFFu;

// Its codec differs from the G711_64kbps stored for profile 1, so reading the codec back tells
// whether the update took effect.
const WLAN_VOIP_QOS_PROFILE kModified = Profile(1, G729_8kbps, 30, VIDEO, 1);

ResultCode Add3(CITProfileDbController& c) {
    const WLAN_VOIP_QOS_PROFILE profile = Profile(3);
    return c.AddProfile("3", &profile);
}
ResultCode Add1(CITProfileDbController& c) {
    // The other codec would show if adding an existing key overwrote the stored profile.
    const WLAN_VOIP_QOS_PROFILE profile = Profile(1, G722_64kbps);
    return c.AddProfile("1", &profile);
}
ResultCode Modify1(CITProfileDbController& c) { return c.ModifyProfile("1", &kModified); }
ResultCode Modify3(CITProfileDbController& c) { return c.ModifyProfile("3", &kModified); }
ResultCode Delete1(CITProfileDbController& c) { return c.DeleteProfile("1"); }
ResultCode Delete3(CITProfileDbController& c) { return c.DeleteProfile("3"); }
ResultCode Get1(CITProfileDbController& c) {
    // The value 77 in each field marks a record that was not written to.
    WLAN_VOIP_QOS_PROFILE record = Profile(77, 77, 77, 77, 77);
    const ResultCode result = c.GetProfile("1", &record);
    // A failed read leaves the caller's record as it was.
    if (result != 0) {
        EXPECT_EQ(record.ProfileID, 77u);
    }
    return result;
}

// The key is looked up twice: ModifyProfile asks first, and the update step asks again before it
// tests for a foreign lock, takes its own lock, writes and unlocks. This vector has to stand
// before the table that copies it, because objects of one source file are initialised in the order
// of their definition.
const std::vector<std::string> kUpdateSteps = {
    "Exists(1,1)",     "Exists(1,1)", "IsLockedByAnotherUser(1,1)",
    "LockRecord(1,1)", "Update(1,1):20", "UnlockRecord(1,1)"};

// The journal shows how far an operation got. A failing LockRecord, for example, ends the journal
// at that call: nothing is written, and no lock needs releasing. For a modification the caller
// sees only PROFILE_E_UPDATE_FAILED once the first lookup has succeeded, while the trace before it
// names the actual cause. Scripting the second Exists to answer 0 plays a record that vanishes
// between the two lookups, which traces "not found" and still returns the update failure.
const EngineAnswerCase kEngineAnswerCases[] = {
    {"AddStoresNewRecord", nullptr, 0, 0, Add3, 0, {},
     {"Exists(1,3)", "Exists(1,3)", "Save(1,3):10.0.0.0:20"}, 3, G711_64kbps},
    {"AddFailingSaveIsWriteFailed", "Save", 1, kEngineFailure, Add3, PROFILE_E_WRITE_FAILED,
     {{PROFILE_E_WRITE_FAILED, msg::kWriteFailed}},
     {"Exists(1,3)", "Exists(1,3)", "Save(1,3):10.0.0.0:20"}, 2, G711_64kbps},
    {"AddExistingKeyStoresNothing", nullptr, 0, 0, Add1, PROFILE_E_ALREADY_EXISTS,
     {{PROFILE_E_ALREADY_EXISTS, msg::kAlreadyExists}}, {"Exists(1,1)"}, 2, G711_64kbps},
    {"ModifyLocksUpdatesUnlocks", nullptr, 0, 0, Modify1, 0, {}, kUpdateSteps, 2, G729_8kbps},
    {"ModifyFailingUpdateStillUnlocks", "Update", 1, kEngineFailure, Modify1,
     PROFILE_E_UPDATE_FAILED,
     {{PROFILE_E_WRITE_FAILED, msg::kWriteFailed}, {PROFILE_E_UPDATE_FAILED, msg::kUpdateFailed}},
     kUpdateSteps, 2, G711_64kbps},
    {"ModifyOfRecordLockedByAnotherUserTakesNoLock", "IsLockedByAnotherUser", 1, 1, Modify1,
     PROFILE_E_UPDATE_FAILED,
     {{PROFILE_E_RECORD_LOCKED, msg::kRecordLocked}, {PROFILE_E_UPDATE_FAILED, msg::kUpdateFailed}},
     {"Exists(1,1)", "Exists(1,1)", "IsLockedByAnotherUser(1,1)"}, 2, G711_64kbps},
    {"ModifyFailingLockUpdatesNothing", "LockRecord", 1, kEngineFailure, Modify1,
     PROFILE_E_UPDATE_FAILED,
     {{PROFILE_E_RECORD_LOCK_FAILED, msg::kRecordLockFailed},
      {PROFILE_E_UPDATE_FAILED, msg::kUpdateFailed}},
     {"Exists(1,1)", "Exists(1,1)", "IsLockedByAnotherUser(1,1)", "LockRecord(1,1)"}, 2,
     G711_64kbps},
    {"ModifyOfRecordGoneBeforeTheUpdate", "Exists", 2, 0, Modify1, PROFILE_E_UPDATE_FAILED,
     {kNotFound, {PROFILE_E_UPDATE_FAILED, msg::kUpdateFailed}}, {"Exists(1,1)", "Exists(1,1)"}, 2,
     G711_64kbps},
    {"ModifyOfMissingProfile", nullptr, 0, 0, Modify3, PROFILE_E_NOT_FOUND, {kNotFound},
     {"Exists(1,3)"}, 2, G711_64kbps},
    {"DeleteMakesNoUnlockCall", nullptr, 0, 0, Delete1, 0, {},
     {"Exists(1,1)", "LockRecord(1,1)", "Delete(1,1)"}, 1, kDeleted},
    {"DeleteFailingUnlocks", "Delete", 1, kEngineFailure, Delete1, PROFILE_E_DELETE_FAILED,
     {{PROFILE_E_DELETE_FAILED, msg::kDeleteFailed}},
     {"Exists(1,1)", "LockRecord(1,1)", "Delete(1,1)", "UnlockRecord(1,1)"}, 2, G711_64kbps},
    {"DeleteFailingLockDeletesNothing", "LockRecord", 1, kEngineFailure, Delete1,
     PROFILE_E_RECORD_LOCK_FAILED, {{PROFILE_E_RECORD_LOCK_FAILED, msg::kRecordLockFailed}},
     {"Exists(1,1)", "LockRecord(1,1)"}, 2, G711_64kbps},
    {"DeleteOfMissingProfile", nullptr, 0, 0, Delete3, PROFILE_E_NOT_FOUND, {kNotFound},
     {"Exists(1,3)"}, 2, G711_64kbps},
    {"GetFailingReadIsNotFound", "Get", 1, kEngineFailure, Get1, PROFILE_E_NOT_FOUND, {kNotFound},
     {"Get(1,1)"}, 2, G711_64kbps},
};

// Lets the test framework print the case by name instead of dumping the bytes of the struct.
void PrintTo(const EngineAnswerCase& c, std::ostream* os) { *os << c.name; }

class EngineAnswers : public ScriptedControllerTest,
                      public testing::WithParamInterface<EngineAnswerCase> {};

// Runs one table row in three stages: store profiles 1 and 2, run the operation with the scripted
// answer, then read the database back to see what really changed. Results, traces and engine calls
// are checked before the read-back, which would add entries of its own.
TEST_P(EngineAnswers, BecomeResultsTracesAndEngineCalls) {
    const EngineAnswerCase& c = GetParam();
    Store(1);
    Store(2);
    Watch();
    if (c.scriptedCall) ScriptedEngine::FailNth(c.scriptedCall, c.nth, c.answer);

    EXPECT_EQ(c.operation(*m_controller), c.result);
    EXPECT_EQ(Traces(m_log), c.traces);
    EXPECT_EQ(RecordCalls(), c.journal);

    // Clears scripts that may be left over, so the checks below get the engine's ordinary answers.
    ScriptedEngine::Reset();
    EXPECT_EQ(m_controller->GetProfileCount(), c.profileCount);
    WLAN_VOIP_QOS_PROFILE stored{};
    if (c.codecOfProfile1 == kDeleted) {
        EXPECT_EQ(m_controller->GetProfile("1", &stored), PROFILE_E_NOT_FOUND);
    } else {
        ASSERT_EQ(m_controller->GetProfile("1", &stored), 0u);
        EXPECT_EQ(stored.Codec, c.codecOfProfile1);
    }
    // Catches a path that reports the right failure but forgets to release its lock.
    EXPECT_EQ(ScriptedEngine::HeldLocks(), 0u) << "a record lock was left behind";
}

INSTANTIATE_TEST_SUITE_P(Controller, EngineAnswers, testing::ValuesIn(kEngineAnswerCases),
                         [](const testing::TestParamInfo<EngineAnswerCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// A failed change hands its record lock back before it traces the failure: the engine's calls and
// the traces in the one order in which they happened.

// Each trace is recorded with the length that the engine's journal had when it was written.
std::vector<std::pair<unsigned, unsigned long>> g_timedTraces;
// The function that the replacement stands in for. Timeline sets it, and it has to be set before
// the controller traces anything.
decltype(&EvTraceString) g_evTraceString = nullptr;

unsigned long WINAPI TimedEvTraceString(unsigned long handle, unsigned long level,
                                        unsigned long eventId, const char* text, void* reserved1,
                                        void* reserved2, unsigned char reserved3) {
    // The position is noted before forwarding. A trace written after four engine calls is stored
    // with 4 and so belongs behind the fourth call.
    g_timedTraces.emplace_back(ScriptedEngine::JournalLength(), eventId);
    return g_evTraceString(handle, level, eventId, text, reserved1, reserved2, reserved3);
}

// Redirects this program's trace calls to TimedEvTraceString and merges what it recorded with the
// engine's journal. Create it after Watch: the positions count from the start of the journal, so
// the journal must not be emptied between recording and Entries.
class Timeline {
public:
    Timeline()
        : m_replacement({&__imp_EvTraceString}, "Journix.dll", "EvTraceString",
                        reinterpret_cast<void*>(&TimedEvTraceString)) {
        g_timedTraces.clear();
        g_evTraceString = m_replacement.Original<decltype(g_evTraceString)>();
    }
    // Must be checked before use: without the replacement no trace would be recorded, and the
    // timeline would hold engine calls only.
    bool Recording() const { return m_replacement.Replaced(); }

    // The record calls of the journal, each trace as "Trace(<code>)" where it came.
    static std::vector<std::string> Entries() {
        const std::vector<std::string> journal = ScriptedEngine::Journal();
        std::vector<std::string> entries;
        size_t trace = 0;
        // Walks over the gaps between calls: at each length come first the traces written when the
        // journal was that long, then the call that made it longer. With four calls and a trace at
        // position 4, the trace comes out fifth. The loop includes the full length so that traces
        // after the last call are not lost.
        for (unsigned length = 0; length <= journal.size(); ++length) {
            for (; trace < g_timedTraces.size() && g_timedTraces[trace].first == length; ++trace) {
                char text[32];
                std::snprintf(text, sizeof(text), "Trace(%08lX)", g_timedTraces[trace].second);
                entries.push_back(text);
            }
            // Past the last call there are only traces, and journal[length] would be out of range.
            if (length == journal.size()) break;
            const std::string& call = journal[length];
            for (const auto& recordCall : kRecordCalls) {
                // The bracket is part of the comparison, so "Get" does not also match
                // "GetFirstRecordID(1)".
                if (call.compare(0, recordCall.size() + 1, recordCall + "(") == 0) {
                    entries.push_back(call);
                }
            }
        }
        return entries;
    }

private:
    testsupport::ImportReplacement m_replacement;
};

TEST_F(ScriptedControllerTest, FailedChangeUnlocksItsRecordBeforeItTracesTheFailure) {
    struct Case {
        const char* failingCall;
        std::function<ResultCode(CITProfileDbController&)> operation;
        std::vector<std::string> timeline;
    };
    // A failed delete traces once, a failed update twice: first the write failure, then the
    // failure of the whole modification. In both cases UnlockRecord has to come before the first
    // trace.
    const Case cases[] = {
        {"Delete", Delete1,
         {"Exists(1,1)", "LockRecord(1,1)", "Delete(1,1)", "UnlockRecord(1,1)", "Trace(8004330B)"}},
        {"Update", Modify1,
         {"Exists(1,1)", "Exists(1,1)", "IsLockedByAnotherUser(1,1)", "LockRecord(1,1)",
          "Update(1,1):20", "UnlockRecord(1,1)", "Trace(80043301)", "Trace(8004330E)"}},
    };
    // Storing once is enough, because the failed delete of the first case leaves the profile for
    // the second.
    Store(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingCall);
        Watch();
        // A new object per case clears the recorded traces, right after Watch has emptied the
        // journal that they refer to.
        Timeline timeline;
        ASSERT_TRUE(timeline.Recording());
        ScriptedEngine::FailNext(c.failingCall, kEngineFailure);
        EXPECT_NE(c.operation(*m_controller), 0u);
        EXPECT_EQ(Timeline::Entries(), c.timeline);
    }
}

// ---------------------------------------------------------------------------------------------
// Enumeration.

TEST_F(ScriptedControllerTest, EnumerationCopiesEveryRecordInListingOrder) {
    // The IDs are stored as 3, 1, 2 on purpose: the listing has to keep this order and not sort by
    // ID.
    Store(3);
    Store(1, G729_8kbps);
    Store(2);
    WLAN_VOIP_QOS_PROFILE records[3] = {};
    WLAN_VOIP_QOS_PROFILE* list[3] = {&records[0], &records[1], &records[2]};
    unsigned long delivered = 0;
    Watch();

    // Reaching the end is reported and traced as PROFILE_E_NO_MORE_RECORDS even though every
    // record was delivered, so callers have to go by the count.
    EXPECT_EQ(m_controller->GetAllProfiles(list, 3, &delivered), PROFILE_E_NO_MORE_RECORDS);
    EXPECT_EQ(delivered, 3u);
    EXPECT_EQ(records[0].ProfileID, 3u);
    EXPECT_EQ(records[1].ProfileID, 1u);
    EXPECT_EQ(records[1].Codec, static_cast<unsigned>(G729_8kbps));
    EXPECT_EQ(records[2].ProfileID, 2u);
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kNoMoreRecords});
}

TEST_F(ScriptedControllerTest, EnumerationOfEmptyTableWritesNothing) {
    WLAN_VOIP_QOS_PROFILE record = Profile(77);
    WLAN_VOIP_QOS_PROFILE* list[1] = {&record};
    Watch();

    // An empty table returns 0, unlike a listing that delivered records, yet the trace is the
    // same. The delivered count is left out here, as the parameter is optional.
    EXPECT_EQ(m_controller->GetAllProfiles(list, 1), 0u);
    EXPECT_EQ(record.ProfileID, 77u);
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kNoMoreRecords});
}

TEST_F(ScriptedControllerTest, UnreadableListedRecordRaisesNotFoundAfterCopyingThoseBefore) {
    Store(1);
    Store(2);
    Store(3);
    // The ID 77 marks the slots that must stay untouched behind the failing record.
    WLAN_VOIP_QOS_PROFILE records[3] = {Profile(77), Profile(77), Profile(77)};
    WLAN_VOIP_QOS_PROFILE* list[3] = {&records[0], &records[1], &records[2]};
    unsigned long delivered = 0;
    Watch();
    // The second Get belongs to the second listed record, so exactly one has been copied when the
    // failure comes.
    ScriptedEngine::FailNth("Get", 2, kEngineFailure);

    bool raised = false;
    try {
        // This failure leaves GetAllProfiles as an exception and not as a return value. The count
        // must already be up to date at that moment, since the caller gets nothing else.
        m_controller->GetAllProfiles(list, 3, &delivered);
    } catch (RaisedCode code) {  // the code itself, nothing else
        raised = true;
        EXPECT_EQ(static_cast<ResultCode>(code), PROFILE_E_NOT_FOUND);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(delivered, 1u);
    EXPECT_EQ(records[0].ProfileID, 1u);
    EXPECT_EQ(records[1].ProfileID, 77u);
    EXPECT_EQ(records[2].ProfileID, 77u);
    EXPECT_EQ(Traces(m_log), (std::vector<Trace>{kNotFound, kNotFound}));
    // The journal ends with the failing read: the third record is not even asked for.
    EXPECT_EQ(RecordCalls(), (std::vector<std::string>{"GetFirstRecordID(1)", "Get(1,1)",
                                                       "GetNextRecordID(1)", "Get(1,2)"}));
}

TEST_F(ScriptedControllerTest, EnumerationNeverWritesPastTheCallersArray) {
    Store(1);
    Store(2);
    Store(3);
    WLAN_VOIP_QOS_PROFILE records[3] = {Profile(77), Profile(77), Profile(77)};
    WLAN_VOIP_QOS_PROFILE* list[3] = {&records[0], &records[1], &records[2]};
    unsigned long delivered = 0;
    Watch();

    // The limit of 2 lies below the three stored records, and the result is the same as at the
    // true end of the table. A caller cannot tell from it that records were left out.
    EXPECT_EQ(m_controller->GetAllProfiles(list, 2, &delivered), PROFILE_E_NO_MORE_RECORDS);
    EXPECT_EQ(delivered, 2u);
    EXPECT_EQ(records[1].ProfileID, 2u);
    EXPECT_EQ(records[2].ProfileID, 77u);
    // Two reads and no third: the listing stops before it fetches a record that has no slot.
    EXPECT_EQ(ScriptedEngine::Journal({"Get"}), (std::vector<std::string>{"Get(1,1)", "Get(1,2)"}));
}

TEST_F(ScriptedControllerTest, EnumerationWithoutArrayAsksTheEngineNothing) {
    Store(1);
    Watch();
    // The missing array is refused before any record call, although a profile is there to be
    // listed.
    EXPECT_EQ(m_controller->GetAllProfiles(nullptr, 1), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kInvalidParameter});
    EXPECT_TRUE(RecordCalls().empty());
}

// ---------------------------------------------------------------------------------------------
// Keys: the engine always receives a lower-cased copy, whole.

std::string MixedCaseKey(size_t length) {
    std::string key;
    // Alternates upper and lower case while walking through the alphabet: "AbCd" and so on up to
    // 'z' at position 25, then 'A' again. A shorter key is therefore the beginning of a longer
    // one.
    for (size_t i = 0; i < length; ++i) key += static_cast<char>((i % 2 ? 'a' : 'A') + i % 26);
    return key;
}

// The key of a journal entry such as "Save(1,key):10.0.0.0:20".
std::string KeyOf(const std::string& entry) {
    // The key lies between the first comma and the next closing bracket. An entry without a comma,
    // such as "GetFirstRecordID(1)", has no key, so callers must filter those out.
    const size_t start = entry.find(',') + 1;
    return entry.substr(start, entry.find(')', start) - start);
}

class KeyLengths : public ScriptedControllerTest, public testing::WithParamInterface<size_t> {};

// Takes one mixed-case key through save, lookup, read, update, listing and delete, and then checks
// the key in every journal entry that has one. A single operation that shortened the key or kept
// its capitals would fail here.
TEST_P(KeyLengths, ReachEngineWholeAndLowerCasedInEveryOperation) {
    const std::string key = MixedCaseKey(GetParam());
    const std::string original = key;
    const WLAN_VOIP_QOS_PROFILE profile = Profile(9);
    WLAN_VOIP_QOS_PROFILE read{};
    WLAN_VOIP_QOS_PROFILE* list[1] = {&read};
    Watch();

    EXPECT_EQ(m_controller->SaveProfile(key.c_str(), &profile, PROFILE_TABLE), 0u);
    EXPECT_EQ(m_controller->RecordExists(key.c_str(), PROFILE_TABLE), PROFILE_E_ALREADY_EXISTS);
    // The qualified name selects the base class's GetProfile, which takes the table as a third
    // argument, instead of the two-argument one used elsewhere in these tests.
    EXPECT_EQ(m_controller->CProfileDbController::GetProfile(key.c_str(), &read, PROFILE_TABLE), 0u);
    EXPECT_EQ(m_controller->UpdateProfile(key.c_str(), &profile, PROFILE_TABLE), 0u);
    // The listing hands the key back whole, so the record it names can be read.
    EXPECT_EQ(m_controller->GetAllProfiles(list, 1), PROFILE_E_NO_MORE_RECORDS);
    EXPECT_EQ(m_controller->DeleteRecord(key.c_str(), PROFILE_TABLE), 0u);

    // The lower-casing has to happen in a copy; the caller's text stays as it was.
    EXPECT_EQ(key, original);
    // The two listing calls are left out because their entries carry no key for KeyOf to find.
    const auto journal = ScriptedEngine::Journal(
        {"Exists", "Get", "Save", "Update", "Delete", "LockRecord", "UnlockRecord"});
    ASSERT_FALSE(journal.empty());
    for (const auto& entry : journal) EXPECT_EQ(KeyOf(entry), Lower(key)) << entry;
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kNoMoreRecords});
}

// The lengths cover the shortest key, both sides of 63 and 64 characters, and 255, the longest
// that is accepted; the next test starts at 256.
INSTANTIATE_TEST_SUITE_P(Controller, KeyLengths, testing::Values(1, 62, 63, 64, 255));

TEST_F(ScriptedControllerTest, KeyLongerThanTheEngineListsIsRefusedNotCut) {
    const WLAN_VOIP_QOS_PROFILE profile = Profile(9);
    for (size_t length : {256u, 300u}) {
        const std::string key = MixedCaseKey(length);
        // Stored under its first 255 characters, a cut key would name this record.
        const std::string cut = key.substr(0, 255);
        // With this record in place, a key that was silently cut would find, change or delete it
        // instead of being refused.
        ASSERT_EQ(m_controller->SaveProfile(cut.c_str(), &profile, PROFILE_TABLE), 0u);
        WLAN_VOIP_QOS_PROFILE read{};
        Watch();

        EXPECT_EQ(m_controller->RecordExists(key.c_str(), PROFILE_TABLE), PROFILE_E_INVALID_PARAMETER);
        EXPECT_EQ(m_controller->CProfileDbController::GetProfile(key.c_str(), &read, PROFILE_TABLE), PROFILE_E_INVALID_PARAMETER);
        EXPECT_EQ(m_controller->SaveProfile(key.c_str(), &profile, PROFILE_TABLE), PROFILE_E_INVALID_PARAMETER);
        EXPECT_EQ(m_controller->UpdateProfile(key.c_str(), &profile, PROFILE_TABLE), PROFILE_E_INVALID_PARAMETER);
        EXPECT_EQ(m_controller->DeleteRecord(key.c_str(), PROFILE_TABLE), PROFILE_E_INVALID_PARAMETER);
        // Five operations, one trace each.
        EXPECT_EQ(Traces(m_log), std::vector<Trace>(5, kInvalidParameter));
        EXPECT_TRUE(RecordCalls().empty()) << length;
        // Succeeds only if the refused delete left the record alone. It also clears the way for
        // the second length, whose first 255 characters are the same.
        ASSERT_EQ(m_controller->DeleteRecord(cut.c_str(), PROFILE_TABLE), 0u);
    }
}

TEST_F(ScriptedControllerTest, ExistenceTestLowerCasesCallersKeyOnlyWhenPresent) {
    const WLAN_VOIP_QOS_PROFILE profile = Profile(9);
    ASSERT_EQ(m_controller->SaveProfile("present", &profile, PROFILE_TABLE), 0u);
    // Writable arrays, because RecordExistsLowerKey changes the caller's buffer itself, unlike the
    // operations that work on a copy.
    char present[] = "PreSent";
    char absent[] = "AbSent";

    EXPECT_EQ(m_controller->RecordExistsLowerKey(present, PROFILE_TABLE), PROFILE_E_ALREADY_EXISTS);
    EXPECT_STREQ(present, "present");
    EXPECT_EQ(m_controller->RecordExistsLowerKey(absent, PROFILE_TABLE), PROFILE_E_NOT_FOUND);
    EXPECT_STREQ(absent, "AbSent");
}

// ---------------------------------------------------------------------------------------------
// A controller that was never set up.

struct NotSetUpCase {
    const char* name;
    std::function<ResultCode(CITProfileDbController&)> operation;
    // Counts are signed, so their -1 is expected here as 0xFFFFFFFF.
    ResultCode result;
    std::vector<Trace> traces;
};

const WLAN_VOIP_QOS_PROFILE kAny = Profile(1);
// A place for output that the refused calls are given; its contents are not checked.
WLAN_VOIP_QOS_PROFILE g_scratch;

// The refusals differ by operation. AddProfile leaves two identical traces, and ModifyProfile
// returns "not found" after an "invalid parameter" trace, whereas the others return and trace the
// invalid parameter once. The two counts trace nothing and only return -1.
const NotSetUpCase kNotSetUpCases[] = {
    {"CountIsMinusOne", [](CITProfileDbController& c) { return static_cast<ResultCode>(c.GetProfileCount()); },
     0xFFFFFFFFu, {}},
    {"RefreshedCountIsMinusOne",
     [](CITProfileDbController& c) { return static_cast<ResultCode>(c.RefreshProfileCount()); },
     0xFFFFFFFFu, {}},
    {"AddTracesTwice", [](CITProfileDbController& c) { return c.AddProfile("1", &kAny); },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter, kInvalidParameter}},
    {"ModifyIsNotFound", [](CITProfileDbController& c) { return c.ModifyProfile("1", &kAny); },
     PROFILE_E_NOT_FOUND, {kInvalidParameter, kNotFound}},
    {"Delete", [](CITProfileDbController& c) { return c.DeleteProfile("1"); },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
    {"Get", [](CITProfileDbController& c) { return c.GetProfile("1", &g_scratch); },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
    {"FindFreeProfileId",
     [](CITProfileDbController& c) {
         unsigned long id = 0;
         return c.FindFreeProfileId(&id);
     },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
    {"List",
     [](CITProfileDbController& c) {
         WLAN_VOIP_QOS_PROFILE* list[1] = {&g_scratch};
         return c.GetAllProfiles(list, 1);
     },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
    {"FirstRecord",
     [](CITProfileDbController& c) { return c.GetFirstRecord(&g_scratch, sizeof(g_scratch), PROFILE_TABLE); },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
    {"UpdateRecord",
     [](CITProfileDbController& c) { return c.UpdateRecord("1", &g_scratch, sizeof(g_scratch), PROFILE_TABLE); },
     PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
};

void PrintTo(const NotSetUpCase& c, std::ostream* os) { *os << c.name; }

// Derives from ScriptedEngineTest directly, so that neither InitDefault nor Open has run on the
// controller.
class NotSetUp : public ScriptedEngineTest, public testing::WithParamInterface<NotSetUpCase> {};

TEST_P(NotSetUp, ControllerRefusesWithoutAskingTheEngine) {
    const NotSetUpCase& c = GetParam();
    Watch();
    EXPECT_EQ(c.operation(*m_controller), c.result);
    EXPECT_EQ(Traces(m_log), c.traces);
    // No call at all: the count and the record reads are not among the record calls.
    EXPECT_EQ(ScriptedEngine::Journal(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Controller, NotSetUp, testing::ValuesIn(kNotSetUpCases),
                         [](const testing::TestParamInfo<NotSetUpCase>& info) {
                             return std::string(info.param.name);
                         });

// The existence test answers neither "exists" nor "absent" here: the search ends with that answer
// and leaves the ID one past the ID it tried, as create's steps then see it.
TEST_F(ScriptedEngineTest, FreeIdSearchWithNeitherAnswerLeavesTheIdPastTheOneTried) {
    Watch();
    // The 77 has to be overwritten: the search does not start from the caller's value but tries ID
    // 1 and leaves 2.
    unsigned long id = 77;
    EXPECT_EQ(m_controller->FindFreeProfileId(&id), PROFILE_E_INVALID_PARAMETER);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(Traces(m_log), std::vector<Trace>{kInvalidParameter});
}

// ---------------------------------------------------------------------------------------------
// Set-up hands the installation's open code and passphrase to the engine and traces neither.

TEST_F(ScriptedEngineTest, SetUpPassesTheInstallationsSecretsToTheEngineOnly) {
    const std::string openCode =
        testsupport::MachineText(storetest::kModuleConfigKey, "DbOpenCode");
    const std::string passphrase =
        testsupport::MachineText(storetest::kModuleConfigKey, "DbPassphrase");
    // Makes sure that the installation really holds both texts, so that the comparisons with what
    // the engine received mean something.
    ASSERT_TRUE(IsGuidText(openCode.c_str()));
    ASSERT_TRUE(IsGuidText(passphrase.c_str()));
    Watch();

    unsigned long exists = 1;
    ASSERT_EQ(m_controller->InitDefault(&exists), 0u);
    ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    // Encryption has to be enabled before the database is opened, and each happens once.
    EXPECT_EQ(ScriptedEngine::Journal({"EnableEncryption", "Open"}),
              (std::vector<std::string>{"EnableEncryption(1,3)", "Open(3000)"}));
    EXPECT_EQ(ScriptedEngine::LastOpenCode(), openCode);
    EXPECT_EQ(ScriptedEngine::LastPassphrase(), passphrase);

    // Failures of every kind trace their messages, never a secret.
    const WLAN_VOIP_QOS_PROFILE profile = Profile(1);
    ASSERT_EQ(m_controller->AddProfile("1", &profile), 0u);
    // The deliberate failures leave four traces: one for the key that exists already, two for the
    // failed update (the write and the modification) and one for deleting a missing profile. The
    // exact count makes sure that the loop below has all of them to search.
    m_controller->AddProfile("1", &profile);
    ScriptedEngine::FailNext("Update", kEngineFailure);
    m_controller->ModifyProfile("1", &profile);
    m_controller->DeleteProfile("2");
    m_controller->Close();
    const auto traces = Traces(m_log);
    EXPECT_EQ(traces.size(), 4u);
    for (const auto& trace : traces) {
        EXPECT_EQ(trace.second.find(openCode), std::string::npos);
        EXPECT_EQ(trace.second.find(passphrase), std::string::npos);
    }
}

struct MissingSecretCase {
    const char* name;
    const char* value;     // the registry value of the module's configuration
    // Null and a text of the wrong form are both cases, since a value that is present but no GUID
    // text has to stop the set-up too.
    const char* replaced;  // its new text; null deletes it
};

// Each case spoils one value and leaves the other valid, so either one alone must be enough for
// the refusal. One replacement is in lower case without braces, the other in upper case with them.
const MissingSecretCase kMissingSecretCases[] = {
    {"OpenCodeMissing", "DbOpenCode", nullptr},
    {"OpenCodeNotGuid", "DbOpenCode", "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"},
    {"PassphraseMissing", "DbPassphrase", nullptr},
    {"PassphraseNotGuid", "DbPassphrase", "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"},
};

void PrintTo(const MissingSecretCase& c, std::ostream* os) { *os << c.name; }

class MissingSecret : public ScriptedEngineTest,
                      public testing::WithParamInterface<MissingSecretCase> {};

TEST_P(MissingSecret, SetUpRefusesBeforeTheEngineHearsOfIt) {
    const MissingSecretCase& c = GetParam();
    ASSERT_TRUE(c.replaced ? storetest::SetMachineText(storetest::kModuleConfigKey, c.value, c.replaced)
                           : storetest::DeleteMachineValue(storetest::kModuleConfigKey, c.value));
    // The module works from its loaded configuration, so the changed registry value counts only
    // after this reload. The controller was constructed before the change, so the refusal has to
    // come from the set-up calls and not from construction.
    ReloadModuleConfigForTest();
    Watch();

    unsigned long exists = 1;
    EXPECT_EQ(m_controller->InitDefault(&exists), PROFILE_E_INVALID_PARAMETER);
    // The output keeps the caller's value when set-up is refused.
    EXPECT_EQ(exists, 1u);
    // The path given by the caller makes no difference: this way of setting up needs the same two
    // secrets and is refused with a trace of its own.
    EXPECT_EQ(m_controller->InitFromPath("C:\\ProgramData\\elsewhere.enc"), PROFILE_E_INVALID_PARAMETER);
    EXPECT_FALSE(m_controller->IsInitialized());
    EXPECT_EQ(Traces(m_log), (std::vector<Trace>{kInvalidParameter, kInvalidParameter}));
    EXPECT_TRUE(ScriptedEngine::Journal({"EnableEncryption"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Controller, MissingSecret, testing::ValuesIn(kMissingSecretCases),
                         [](const testing::TestParamInfo<MissingSecretCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
