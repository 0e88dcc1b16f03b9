// One process of the load test: several threads make mixed calls in user mode once the start
// event is set, then the journal of all of them is written.
//   entry_load_worker <worker> <threads> <operations per thread> <start event> <journal path>
// Exit codes: 0 done, 2 bad arguments, 3 the module was not found, 4 no start, 5 no journal.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/entry/MixedOperations.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const unsigned worker = std::strtoul(argv[1], nullptr, 10);
    const unsigned threads = std::strtoul(argv[2], nullptr, 10);
    const unsigned operations = std::strtoul(argv[3], nullptr, 10);
    testsupport::LoadInstalledSuite();
    testsupport::CorvanelModule module;
    if (!module.Loaded()) return 3;
    if (!entrytest::WaitForNamedEvent(argv[4], 60000)) return 4;

    std::vector<std::vector<entrytest::JournalEntry>> journals(threads);
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            journals[t] = entrytest::RunMixedOperations(
                module, {worker, t, entrytest::ModeChoice::UserOnly, operations});
        });
    }
    for (auto& thread : running) thread.join();

    std::vector<entrytest::JournalEntry> all;
    for (const auto& journal : journals) all.insert(all.end(), journal.begin(), journal.end());
    return entrytest::WriteJournal(argv[5], all) ? 0 : 5;
}
