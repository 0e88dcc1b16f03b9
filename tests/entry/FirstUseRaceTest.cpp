// Processes that use a new installation for the first time at the same moment: only one of
// them may add the default profiles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "store/DefaultProfiles.h"
#include "tests/entry/EntryTestSupport.h"
#include "tests/entry/JournalCheck.h"
#include "tests/support/ChildProcess.h"

namespace entrytest {
namespace {

using testsupport::ChildProcess;
using testsupport::CorvanelModule;

// Every kind of first call builds the module state before it looks at its argument.
const char* const kFirstCalls[] = {"user:count=28", "user:list-null", "user:delete-absent",
                                   "user:create-invalid"};

// What each round takes away to make the installation new again. Without the folders the
// processes also create the same folder levels at the same moment.
struct FreshInstallation {
    const char* name;
    bool removeFolders;
};
const FreshInstallation kFreshInstallations[] = {{"DatabaseFilesRemoved", false},
                                                 {"DatabaseFoldersRemoved", true}};
void PrintTo(const FreshInstallation& fresh, std::ostream* out) { *out << fresh.name; }

class FirstUseRace : public testing::TestWithParam<FreshInstallation> {};

TEST_P(FirstUseRace, ProcessesStartedTogetherAddTheDefaultsOnce) {
    constexpr unsigned kRounds = 12;
    constexpr unsigned kProcesses = 4;
    const std::vector<WLAN_VOIP_QOS_PROFILE> defaults(g_DefaultProfiles,
                                                      g_DefaultProfiles + DEFAULT_PROFILE_COUNT);
    for (unsigned round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(RemoveUserDatabaseFiles(GetParam().removeFolders));

        NamedEvent start("first-use");
        std::vector<std::unique_ptr<NamedEvent>> ready;
        std::vector<std::unique_ptr<ChildProcess>> processes;
        std::vector<HANDLE> readyHandles;
        for (unsigned i = 0; i < kProcesses; ++i) {
            ready.push_back(std::make_unique<NamedEvent>("first-use-ready"));
            readyHandles.push_back(ready.back()->Handle());
            processes.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(processes.back()->Start(
                "entry_caller.exe", "ready:" + ready.back()->Name() + " wait:" + start.Name() +
                                        " " + kFirstCalls[(round + i) % 4]));
        }
        ASSERT_EQ(WaitForMultipleObjects(kProcesses, readyHandles.data(), TRUE, 60000),
                  WAIT_OBJECT_0);
        ASSERT_TRUE(start.Set());
        for (unsigned i = 0; i < kProcesses; ++i) {
            ASSERT_TRUE(processes[i]->Wait(60000));
            EXPECT_EQ(processes[i]->ExitCode(), 0u)
                << "process " << i << ": " << kFirstCalls[(round + i) % 4];
        }

        // Looked at from a module that is unloaded again, so that nothing here keeps the
        // database's files open for the next round.
        CorvanelModule module;
        ASSERT_TRUE(module.Loaded());
        unsigned long result = 1;
        const auto stored = CorvanelModule::Profiles(module.Public(), &result);
        ASSERT_EQ(result, 0u);
        for (const auto& problem : CompareStored(stored, defaults, {})) ADD_FAILURE() << problem;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, FirstUseRace, testing::ValuesIn(kFreshInstallations),
                         [](const testing::TestParamInfo<FreshInstallation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace entrytest
