// The call frame against the scripted database engine: what a failing lock, a failing close and a
// failing operation make of the call's result, its traces, and the opens and closes it does.
// The twins are called directly, so the module state works on the IT administrator database.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Corvanel.h"
#include "api/ResultCodes.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"

namespace {

using storetest::Profile;
using storetest::ScriptedEngine;
using storetest::Trace;
using storetest::Traces;

constexpr int kEngineFailure = 105;

const Trace kLockedTrace{PROFILE_E_DATABASE_LOCKED, msg::kDatabaseLocked};
const Trace kExceptionTrace{PROFILE_E_UNEXPECTED, msg::kUnexpectedException};
const Trace kCloseTrace{PROFILE_E_UNEXPECTED, msg::kUnexpectedError};
const Trace kNotFoundTrace{PROFILE_E_NOT_FOUND, msg::kNotFound};
const Trace kNoMoreTrace{PROFILE_E_NO_MORE_RECORDS, msg::kNoMoreRecords};

// Two stored profiles and the records a list writes into: one element each, and a third record
// behind them that must stay as it is.
struct Caller {
    WLAN_VOIP_QOS_PROFILE records[3] = {Profile(70, 7), Profile(71, 7), Profile(72, 7)};
    WLAN_VOIP_QOS_PROFILE* elements[3] = {&records[0], &records[1], &records[2]};
    unsigned long count = 0xC0FFEE;
    WLAN_VOIP_QOS_PROFILE created = Profile(0, G726_16kbps, 20);
};

// How the scripted call fails: with the engine's failure answer, or by running out of memory.
enum class EngineFault { FailingAnswer, BadAlloc };

struct FrameCase {
    const char* name;
    const char* scriptedCall;  // null: the engine answers as it would
    unsigned nth;
    std::function<unsigned long(Caller&)> call;
    unsigned long result;
    std::vector<Trace> traces;
    std::vector<std::string> opensAndCloses;
    std::function<void(const Caller&)> check;
    EngineFault fault = EngineFault::FailingAnswer;
};

const FrameCase kFrameCases[] = {
    {"LockThatFailsIsEFailWithTwoEventsAndNoClose", "Open", 1,
     [](Caller& c) { return Wlan_VoIP_QueryNumQoSProfiles_Internal(&c.count); }, ResultCode(E_FAIL),
     {kLockedTrace, kExceptionTrace}, {"Open(3000)"},
     [](const Caller& c) { EXPECT_EQ(c.count, 0xC0FFEEu) << "written after a failed lock"; }},
    {"CloseThatFailsKeepsTheResultAndWritesTwoEvents", "Close", 1,
     [](Caller& c) { return Wlan_VoIP_QueryNumQoSProfiles_Internal(&c.count); }, 0,
     {kCloseTrace, kExceptionTrace}, {"Open(3000)", "Close()"},
     [](const Caller& c) { EXPECT_EQ(c.count, 2u); }},
    {"UnreadableListedRecordIsNotFoundAndStillCloses", "Get", 2,
     [](Caller& c) { return Wlan_VoIP_QueryQoSProfiles_Internal(c.elements); }, PROFILE_E_NOT_FOUND,
     {kNotFoundTrace, kNotFoundTrace}, {"Open(3000)", "Close()"},
     [](const Caller& c) {
         EXPECT_EQ(c.records[0].ProfileID, 1u);
         EXPECT_EQ(c.records[1].ProfileID, 71u) << "the unread record was written";
         EXPECT_EQ(c.records[2].ProfileID, 72u);
     }},
    {"ListWritesTheCallersRecordsInTheEnginesOrder", nullptr, 0,
     [](Caller& c) { return Wlan_VoIP_QueryQoSProfiles_Internal(c.elements); }, 0,
     {kNoMoreTrace}, {"Open(3000)", "Close()"},
     [](const Caller& c) {
         EXPECT_EQ(c.records[0].ProfileID, 1u);
         EXPECT_EQ(c.records[1].ProfileID, 2u);
         EXPECT_EQ(c.records[2].ProfileID, 72u) << "written behind the last profile";
         EXPECT_EQ(c.elements[0], &c.records[0]) << "the elements themselves were written";
     }},
    {"FailedAddKeepsTheNewIdInTheCallersRecord", "Save", 1,
     [](Caller& c) { return Wlan_VoIP_CreateQoSProfile_Internal(&c.created); },
     PROFILE_E_WRITE_FAILED, {{PROFILE_E_WRITE_FAILED, msg::kWriteFailed}},
     {"Open(3000)", "Close()"}, [](const Caller& c) { EXPECT_EQ(c.created.ProfileID, 3u); }},
    {"InvalidRecordNeverOpensTheDatabase", nullptr, 0,
     [](Caller&) {
         WLAN_VOIP_QOS_PROFILE invalid = Profile(1, G711_64kbps, 20, 9);
         return Wlan_VoIP_ModifyQoSProfile_Internal(&invalid);
     },
     PROFILE_E_INVALID_USAGE_MODEL, {}, {}, [](const Caller&) {}},
    {"InvalidRecordGivenToCreateNeverOpensTheDatabase", nullptr, 0,
     [](Caller&) {
         WLAN_VOIP_QOS_PROFILE invalid = Profile(0, G711_64kbps, 20, 9);
         return Wlan_VoIP_CreateQoSProfile_Internal(&invalid);
     },
     PROFILE_E_INVALID_USAGE_MODEL, {}, {}, [](const Caller&) {}},
    {"ExhaustedMemoryInTheOperationIsUnexpectedWithOneEventAndCloses", "GetRecordCount", 1,
     [](Caller& c) { return Wlan_VoIP_QueryNumQoSProfiles_Internal(&c.count); },
     PROFILE_E_UNEXPECTED, {kExceptionTrace}, {"Open(3000)", "Close()"},
     [](const Caller& c) { EXPECT_EQ(c.count, 0xC0FFEEu) << "written without a count"; },
     EngineFault::BadAlloc},
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class CallFrameAgainstTheEngine : public testing::TestWithParam<FrameCase> {};

TEST_P(CallFrameAgainstTheEngine, GivesItsResultTracesAndOpens) {
    const FrameCase& c = GetParam();
    ASSERT_TRUE(ScriptedEngine::Load());
    // The state is built and two profiles are stored before the case looks.
    for (unsigned i = 0; i < 2; ++i) {
        WLAN_VOIP_QOS_PROFILE profile = Profile(0);
        ASSERT_EQ(Wlan_VoIP_CreateQoSProfile_Internal(&profile), 0u);
    }
    ScriptedEngine::Reset();
    testsupport::TraceLog log;
    if (c.scriptedCall && c.fault == EngineFault::BadAlloc) {
        ScriptedEngine::ThrowNth(c.scriptedCall, c.nth);
    } else if (c.scriptedCall) {
        ScriptedEngine::FailNth(c.scriptedCall, c.nth, kEngineFailure);
    }

    Caller caller;
    EXPECT_EQ(c.call(caller), c.result);
    EXPECT_EQ(Traces(log), c.traces);
    EXPECT_EQ(ScriptedEngine::Journal({"Open", "Close"}), c.opensAndCloses);
    c.check(caller);
}

INSTANTIATE_TEST_SUITE_P(Frame, CallFrameAgainstTheEngine, testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
