// Several processes, each with several threads, make mixed calls in user mode at the same time.
// Afterwards the database must hold exactly what the calls reported.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

#include "store/DefaultProfiles.h"
#include "tests/entry/JournalCheck.h"
#include "tests/support/ChildProcess.h"

namespace entrytest {
namespace {

using testsupport::ChildProcess;
using testsupport::CorvanelModule;

std::string JournalPath(unsigned worker) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "entry-load-" + std::to_string(worker) + ".txt";
}

TEST(Load, ProcessesWithThreadsKeepWhatEachCallReported) {
    constexpr unsigned kWorkers = 6;
    constexpr unsigned kThreads = 4;
    constexpr unsigned kOperations = 40;

    CorvanelModule module;
    ASSERT_TRUE(module.Loaded());
    // The workers meet an installation that is in use: the defaults are there.
    ASSERT_EQ(CorvanelModule::Profiles(module.Public()).size(), DEFAULT_PROFILE_COUNT);

    NamedEvent start("load");
    ASSERT_TRUE(start.Valid());
    std::vector<std::unique_ptr<ChildProcess>> workers;
    for (unsigned w = 1; w <= kWorkers; ++w) {
        workers.push_back(std::make_unique<ChildProcess>());
        ASSERT_TRUE(workers.back()->Start(
            "entry_load_worker.exe", std::to_string(w) + " " + std::to_string(kThreads) + " " +
                                         std::to_string(kOperations) + " " + start.Name() + " " +
                                         JournalPath(w)));
    }
    ASSERT_TRUE(start.Set());

    std::vector<JournalEntry> entries;
    for (unsigned w = 1; w <= kWorkers; ++w) {
        ChildProcess& worker = *workers[w - 1];
        ASSERT_TRUE(worker.Wait(180000)) << "worker " << w << " did not finish";
        ASSERT_EQ(worker.ExitCode(), 0u) << "worker " << w;
        ASSERT_TRUE(ReadJournal(JournalPath(w), entries)) << "journal of worker " << w;
    }
    ASSERT_GE(entries.size(), size_t{kWorkers} * kThreads * kOperations);

    // Contention is the only cause of failure here: a call that cannot lock the database within
    // its timeout gives E_FAIL. Modify and delete touch only the caller's own profiles.
    AllowedCodes allowed;
    for (Operation operation : {Operation::Create, Operation::Modify, Operation::Delete,
                                Operation::Count, Operation::List}) {
        allowed.Allow(operation, {0, kFail});
    }
    const JournalFindings findings = Examine(entries, allowed);
    std::cout << "Calls by operation and result (" << kWorkers << " processes, " << kThreads
              << " threads each, " << kOperations << " calls per thread):\n"
              << CallsByCode(findings);
    for (const auto& problem : findings.problems) ADD_FAILURE() << problem;

    unsigned long result = 1;
    const auto stored = CorvanelModule::Profiles(module.Public(), &result);
    ASSERT_EQ(result, 0u) << "the database must open afterwards";
    const std::vector<WLAN_VOIP_QOS_PROFILE> defaults(g_DefaultProfiles,
                                                      g_DefaultProfiles + DEFAULT_PROFILE_COUNT);
    for (const auto& problem : CompareStored(stored, defaults, findings.expected[0])) {
        ADD_FAILURE() << problem;
    }
    std::cout << "Stored afterwards: " << stored.size() << " profiles\n";
}

}  // namespace
}  // namespace entrytest
