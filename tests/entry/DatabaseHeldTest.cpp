// Another process holds a database of the module open for longer than the module's lock
// timeout of 3000 ms: every call fails with E_FAIL and the two lock events, changes nothing, and
// the database is intact once the holder lets go. A call that its own checks refuse never waits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "api/ResultCodes.h"
#include "store/DefaultProfiles.h"
#include "tests/entry/EntryTestSupport.h"
#include "tests/entry/JournalCheck.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/TraceLog.h"

namespace entrytest {
namespace {

using testsupport::ChildProcess;
using testsupport::CorvanelModule;
using Event = storetest::Trace;

constexpr DWORD kShortestWaitMs = 2500;  // a failed lock must have waited for its timeout
constexpr DWORD kLongestRefusalMs = 2000;  // a call refused before the lock waits for nothing

// entry_db_holder with the database open until Release().
class HeldDatabase {
public:
    HeldDatabase() : m_ready("held-ready"), m_release("held-release") {}

    bool Hold(Mode mode, bool dropFile) {
        std::string arguments =
            std::string(ModeName(mode)) + " " + m_ready.Name() + " " + m_release.Name();
        if (dropFile) arguments += " drop-file";
        if (!m_holder.Start("entry_db_holder.exe", arguments)) return false;
        HANDLE waits[2] = {m_ready.Handle(), m_holder.Handle()};
        return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    bool Release() { return m_release.Set() && m_holder.Wait(30000) && m_holder.ExitCode() == 0; }

private:
    NamedEvent m_ready;
    NamedEvent m_release;
    ChildProcess m_holder;
};

const std::vector<Event> kLockEvents = {{PROFILE_E_DATABASE_LOCKED, msg::kDatabaseLocked},
                                        {PROFILE_E_UNEXPECTED, msg::kUnexpectedException}};

// One call while the database is held: it must give E_FAIL and leave the caller's data alone.
struct HeldCall {
    const char* name;
    // Makes the call and tells what it changed of the caller's data, empty when nothing.
    std::function<std::string(const testsupport::CorvanelApi&, unsigned long& result)> call;
};

std::string Unchanged(bool unchanged) { return unchanged ? "" : "the caller's data changed"; }

const std::vector<HeldCall>& HeldCalls() {
    static const std::vector<HeldCall> calls = {
        {"create",
         [](const testsupport::CorvanelApi& api, unsigned long& result) {
             WLAN_VOIP_QOS_PROFILE record = Content(1, 0, 1);
             record.ProfileID = 777;
             result = api.Create(&record);
             return Unchanged(record.ProfileID == 777);
         }},
        {"modify",
         [](const testsupport::CorvanelApi& api, unsigned long& result) {
             WLAN_VOIP_QOS_PROFILE record = Content(1, 0, 2);
             record.ProfileID = 1;
             result = api.Modify(&record);
             return std::string();
         }},
        {"delete",
         [](const testsupport::CorvanelApi& api, unsigned long& result) {
             result = api.Delete(1);
             return std::string();
         }},
        {"count",
         [](const testsupport::CorvanelApi& api, unsigned long& result) {
             unsigned long count = 777;
             result = api.Count(&count);
             return Unchanged(count == 777);
         }},
        {"list",
         [](const testsupport::CorvanelApi& api, unsigned long& result) {
             WLAN_VOIP_QOS_PROFILE records[DEFAULT_PROFILE_COUNT];
             std::memset(records, 0x5A, sizeof(records));
             WLAN_VOIP_QOS_PROFILE* elements[DEFAULT_PROFILE_COUNT];
             for (unsigned i = 0; i < DEFAULT_PROFILE_COUNT; ++i) elements[i] = &records[i];
             result = api.List(elements);
             WLAN_VOIP_QOS_PROFILE untouched[DEFAULT_PROFILE_COUNT];
             std::memset(untouched, 0x5A, sizeof(untouched));
             return Unchanged(std::memcmp(records, untouched, sizeof(records)) == 0);
         }},
    };
    return calls;
}

class DatabaseHeld : public testing::TestWithParam<Mode> {
protected:
    const testsupport::CorvanelApi& Api() const {
        return GetParam() == Mode::User ? m_module.Public() : m_module.Internal();
    }
    // Builds the module state for the mode and lists what is stored, one profile at least (the
    // defaults in user mode), before anyone holds the database.
    void ListStored(std::vector<WLAN_VOIP_QOS_PROFILE>& stored) {
        ASSERT_TRUE(m_module.Loaded());
        if (GetParam() == Mode::ITAdmin) {
            WLAN_VOIP_QOS_PROFILE first = Content(1, 0, 0);
            ASSERT_EQ(Api().Create(&first), 0u);
            ASSERT_EQ(first.ProfileID, 1u);
        }
        unsigned long result = 1;
        stored = CorvanelModule::Profiles(Api(), &result);
        ASSERT_EQ(result, 0u);
        ASSERT_FALSE(stored.empty());
    }
    CorvanelModule m_module;
};

TEST_P(DatabaseHeld, EveryOperationFailsWithTheLockEventsAndChangesNothing) {
    std::vector<WLAN_VOIP_QOS_PROFILE> before;
    ASSERT_NO_FATAL_FAILURE(ListStored(before));
    unsigned long result = 1;

    HeldDatabase held;
    ASSERT_TRUE(held.Hold(GetParam(), false));
    for (const HeldCall& call : HeldCalls()) {
        SCOPED_TRACE(call.name);
        testsupport::TraceLog log;
        const ULONGLONG started = GetTickCount64();
        result = 0;
        EXPECT_EQ(call.call(Api(), result), "");
        EXPECT_EQ(result, kFail) << CodeName(result);
        EXPECT_GE(GetTickCount64() - started, kShortestWaitMs);
        EXPECT_EQ(storetest::Traces(log), kLockEvents);
    }
    ASSERT_TRUE(held.Release());

    const auto after = CorvanelModule::Profiles(Api(), &result);
    ASSERT_EQ(result, 0u);
    for (const auto& problem : CompareStored(after, before, {})) ADD_FAILURE() << problem;
}

// Validation comes before the lock: an invalid record for create gets its code at once and
// untraced, never E_FAIL after the lock's timeout.
TEST_P(DatabaseHeld, AnInvalidRecordToCreateIsRefusedWithoutWaitingForTheLock) {
    std::vector<WLAN_VOIP_QOS_PROFILE> before;
    ASSERT_NO_FATAL_FAILURE(ListStored(before));

    HeldDatabase held;
    ASSERT_TRUE(held.Hold(GetParam(), false));
    WLAN_VOIP_QOS_PROFILE record = Content(1, 0, 3);
    record.UsageModel = 9;  // no usage model has this value
    record.ProfileID = 777;
    const WLAN_VOIP_QOS_PROFILE given = record;
    testsupport::TraceLog log;
    const ULONGLONG started = GetTickCount64();
    const unsigned long result = Api().Create(&record);
    const ULONGLONG took = GetTickCount64() - started;
    EXPECT_EQ(result, PROFILE_E_INVALID_USAGE_MODEL) << CodeName(result);
    EXPECT_LT(took, kLongestRefusalMs) << "the refused create waited for the held database";
    EXPECT_TRUE(storetest::Traces(log).empty());
    EXPECT_EQ(std::memcmp(&record, &given, sizeof(record)), 0) << Describe(record);
    ASSERT_TRUE(held.Release());

    unsigned long listed = 1;
    const auto after = CorvanelModule::Profiles(Api(), &listed);
    ASSERT_EQ(listed, 0u);
    for (const auto& problem : CompareStored(after, before, {})) ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Modes, DatabaseHeld, testing::Values(Mode::User, Mode::ITAdmin),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param == Mode::User ? "User" : "ITAdmin");
                         });

// Held while the installation is used for the first time: the build cannot lock the new
// database for the defaults and goes on without them; the call then fails on its own lock.
TEST(DatabaseHeldAtFirstUse, TheBuildGoesOnWithoutTheDefaults) {
    CorvanelModule module;
    ASSERT_TRUE(module.Loaded());
    HeldDatabase held;
    ASSERT_TRUE(held.Hold(Mode::User, true));
    ASSERT_EQ(GetFileAttributesA(UserDatabasePath().c_str()), INVALID_FILE_ATTRIBUTES)
        << "the installation must look unused";

    testsupport::TraceLog log;
    const ULONGLONG started = GetTickCount64();
    unsigned long count = 777;
    EXPECT_EQ(module.Public().Count(&count), kFail);
    EXPECT_EQ(count, 777u);
    EXPECT_GE(GetTickCount64() - started, 2 * kShortestWaitMs) << "two locks, each timed out";
    std::vector<Event> twice = kLockEvents;
    twice.insert(twice.end(), kLockEvents.begin(), kLockEvents.end());
    EXPECT_EQ(storetest::Traces(log), twice);
    ASSERT_TRUE(held.Release());

    // The state was built: the database that missed the defaults keeps lacking them, here and
    // in the next process that uses it.
    EXPECT_EQ(module.Public().Count(&count), 0u);
    EXPECT_EQ(count, 0u);
    ChildProcess next;
    ASSERT_TRUE(next.Start("entry_caller.exe", "user:count=0"));
    ASSERT_TRUE(next.Wait(60000));
    EXPECT_EQ(next.ExitCode(), 0u);
}

}  // namespace
}  // namespace entrytest
