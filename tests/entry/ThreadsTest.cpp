// Several threads of one process call the public entry points and the _Internal ones directly,
// each call picking its mode, so that the module state switches modes again and again.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>
#include <vector>

#include "store/DefaultProfiles.h"
#include "tests/entry/JournalCheck.h"

namespace entrytest {
namespace {

using testsupport::CorvanelModule;

TEST(Threads, AlternatingModesKeepEachProfileInItsModesDatabase) {
    constexpr unsigned kThreads = 4;
    constexpr unsigned kOperations = 40;
    CorvanelModule module;
    ASSERT_TRUE(module.Loaded());

    std::vector<std::vector<JournalEntry>> journals(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            journals[t] = RunMixedOperations(module, {1, t, ModeChoice::Alternating, kOperations});
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<JournalEntry> entries;
    for (const auto& journal : journals) entries.insert(entries.end(), journal.begin(), journal.end());

    // No other process uses the databases, so nothing can make a call fail.
    AllowedCodes allowed;
    for (Operation operation : {Operation::Create, Operation::Modify, Operation::Delete,
                                Operation::Count, Operation::List}) {
        allowed.Allow(operation, {0});
    }
    const JournalFindings findings = Examine(entries, allowed);
    std::cout << "Calls by operation and result (" << kThreads << " threads, " << kOperations
              << " calls each):\n"
              << CallsByCode(findings);
    for (const auto& problem : findings.problems) ADD_FAILURE() << problem;

    unsigned long result = 1;
    const auto user = CorvanelModule::Profiles(module.Public(), &result);
    ASSERT_EQ(result, 0u);
    const std::vector<WLAN_VOIP_QOS_PROFILE> defaults(g_DefaultProfiles,
                                                      g_DefaultProfiles + DEFAULT_PROFILE_COUNT);
    for (const auto& problem : CompareStored(user, defaults, findings.expected[0])) {
        ADD_FAILURE() << "all-users database: " << problem;
    }
    const auto itAdmin = CorvanelModule::Profiles(module.Internal(), &result);
    ASSERT_EQ(result, 0u);
    for (const auto& problem : CompareStored(itAdmin, {}, findings.expected[1])) {
        ADD_FAILURE() << "IT administrator database: " << problem;
    }
}

}  // namespace
}  // namespace entrytest
