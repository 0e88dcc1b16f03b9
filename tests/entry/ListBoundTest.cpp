// The list has no length. It must never write through more elements than the caller can have
// provided: not more than the count that the caller last received in the same mode, even when a
// second process has added profiles since.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tests/entry/EntryTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CorvanelModule.h"

namespace entrytest {
namespace {

using testsupport::ChildProcess;
using testsupport::CorvanelModule;

// The cases count from this number in user mode and from none in IT administrator mode, so both
// databases must be in that state before each case starts.
constexpr unsigned kDefaults = 28;
// Must exceed the number of profiles a peer adds after a count. With 28 provided and 3 added, a
// list without a bound writes 31 records, which still fit in the 32 allocated.
constexpr unsigned kGuards = 4;
// Not zero, so that a record overwritten with zeros also shows as written.
constexpr unsigned char kUntouched = 0x5A;

struct Step {
    enum Kind { Count, CountOnAnotherThread, Peer, List } kind;
    Mode mode;
    std::string peerSteps;  // Peer: the steps of entry_caller
    unsigned long number;   // Count: the count it must give; List: the elements it gets
};

struct BoundCase {
    const char* name;
    std::vector<Step> steps;
    unsigned long written;  // records the closing list must write
};

void PrintTo(const BoundCase& bound, std::ostream* out) { *out << bound.name; }

Step CountIn(Mode mode, unsigned long expected) { return {Step::Count, mode, "", expected}; }
Step CountOnAnotherThread(Mode mode, unsigned long expected) {
    return {Step::CountOnAnotherThread, mode, "", expected};
}
// The peer's mode is part of its step text; Mode::User only fills the field and is not read.
Step PeerRuns(const std::string& steps) { return {Step::Peer, Mode::User, steps, 0}; }
Step ListIn(Mode mode, unsigned long elements) { return {Step::List, mode, "", elements}; }

// In the first case the count gives 28 and the peer raises the stored number to 31, yet the list
// must write 28 records and leave the 4 guards alone. In the second, a new count on the same
// thread gives 31, and the list may then write 31.
const BoundCase kBoundCases[] = {
    {"LastCountBoundsTheListAfterAnotherProcessAdded",
     {CountIn(Mode::User, kDefaults), PeerRuns("user:create:3"), ListIn(Mode::User, kDefaults)},
     kDefaults},
    {"ALaterCountRaisesTheBound",
     {CountIn(Mode::User, kDefaults), PeerRuns("user:create:3"), CountIn(Mode::User, kDefaults + 3),
      ListIn(Mode::User, kDefaults + 3)},
     kDefaults + 3},
    {"WithoutACountEveryRecordIsWritten",
     {PeerRuns("user:create:3"), ListIn(Mode::User, kDefaults + 3)},
     kDefaults + 3},
    {"ACountInITAdminModeDoesNotBoundUserMode",
     {CountIn(Mode::ITAdmin, 0), PeerRuns("user:create:3"), ListIn(Mode::User, kDefaults + 3)},
     kDefaults + 3},
    {"ACountInUserModeDoesNotBoundITAdminMode",
     {PeerRuns("itadmin:create:30"), CountIn(Mode::User, kDefaults), ListIn(Mode::ITAdmin, 30)},
     30},
    // The caller's array was sized on this thread; a larger count that another thread received
    // since says nothing about it.
    {"ALargerCountOnAnotherThreadDoesNotRaiseThisThreadsBound",
     {CountIn(Mode::User, kDefaults), PeerRuns("user:create:3"),
      CountOnAnotherThread(Mode::User, kDefaults + 3), ListIn(Mode::User, kDefaults)},
     kDefaults},
};

// Each case gets its own fixture object and so its own CorvanelModule. The case without a count
// relies on no count being remembered from an earlier case.
class ListBound : public testing::TestWithParam<BoundCase> {
protected:
    const testsupport::CorvanelApi& Api(Mode mode) const {
        return mode == Mode::User ? m_module.Public() : m_module.Internal();
    }

    void CountGives(Mode mode, unsigned long expected) const {
        // Starts at a value no case expects, so a call that returns 0 without storing a count
        // fails the check below.
        unsigned long count = ULONG_MAX;
        ASSERT_EQ(Api(mode).Count(&count), 0u);
        ASSERT_EQ(count, expected);
    }

    CorvanelModule m_module;
};

// Compares bytes, not fields, so a change anywhere in the record shows, padding included.
bool Untouched(const WLAN_VOIP_QOS_PROFILE& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof(record); ++i) {
        if (bytes[i] != kUntouched) return false;
    }
    return true;
}

TEST_P(ListBound, WritesNoRecordBehindWhatTheCallerProvided) {
    ASSERT_TRUE(m_module.Loaded());
    const BoundCase& bound = GetParam();
    for (const Step& step : bound.steps) {
        switch (step.kind) {
            case Step::Count:
                CountGives(step.mode, step.number);
                break;
            case Step::CountOnAnotherThread:
                // Joined at once, so the steps stay in order and the references captured by the
                // lambda stay valid while the thread runs.
                std::thread([&] { CountGives(step.mode, step.number); }).join();
                break;
            case Step::Peer: {
                ChildProcess peer;
                ASSERT_TRUE(peer.Start("entry_caller.exe", step.peerSteps));
                ASSERT_TRUE(peer.Wait(60000));
                ASSERT_EQ(peer.ExitCode(), 0u) << step.peerSteps;
                break;
            }
            case Step::List: {
                // The caller's elements, then guard elements that it did not provide.
                std::vector<WLAN_VOIP_QOS_PROFILE> records(step.number + kGuards);
                // The vector zeroes its records, so the fill pattern has to be laid over them
                // before the call.
                std::memset(records.data(), kUntouched, records.size() * sizeof(records[0]));
                std::vector<WLAN_VOIP_QOS_PROFILE*> elements;
                // The guards get pointers too, so that a write past the provided elements lands in
                // memory that the test owns and can inspect. The vector must not grow after this,
                // or the pointers would dangle.
                for (auto& record : records) elements.push_back(&record);
                ASSERT_EQ(Api(step.mode).List(elements.data()), 0u);
                std::set<unsigned> ids;
                for (unsigned long i = 0; i < bound.written; ++i) {
                    EXPECT_FALSE(Untouched(records[i])) << "record " << i << " not written";
                    // Distinct IDs show that the list did not fill its quota by repeating a
                    // profile.
                    EXPECT_TRUE(ids.insert(records[i].ProfileID).second) << "ID twice at " << i;
                }
                // Starts at the expected number of records and runs through the guards, so one
                // record too many is reported with its index.
                for (unsigned long i = bound.written; i < records.size(); ++i) {
                    EXPECT_TRUE(Untouched(records[i]))
                        << "record " << i << " written, " << step.number << " provided";
                }
                break;
            }
        }
        // A fatal assertion inside CountGives returns only from that helper. Without this check
        // the later steps would run on a count that was never confirmed.
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListBound, testing::ValuesIn(kBoundCases),
                         [](const testing::TestParamInfo<BoundCase>& info) {
                             // The name becomes part of the test's name, so case names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace entrytest
