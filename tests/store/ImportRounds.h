// What the tests that kill importing processes share: the rounds that the import worker runs
// (container A, one that fails half-way, B, the failing one again, and over), the counter through
// which it publishes the rounds it has done, and a kill at a random moment.
#pragma once

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "tests/store/ContainerTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace storetest {

class ImportRounds {
public:
    // Writes the containers into folder: A and B from seed, and one whose add phase meets a
    // duplicate ID after two profiles. False when one cannot be made.
    bool Make(const std::string& folder, unsigned seed);
    // The same with A and B of the given profiles.
    bool Make(const std::string& folder, const Profiles& profilesOfA, const Profiles& profilesOfB);

    const std::string& First() const { return m_containers[0]; }  // A
    // The profiles after `rounds` rounds, with A before the first: a failing round changes
    // nothing.
    const Profiles& After(unsigned long rounds) const;
    // The worker's command line: import_worker <mode> <counter> <first round> <containers>.
    std::string WorkerArguments(const char* mode, const char* counter, unsigned long first) const;

    // The profiles found after a kill with `published` rounds done for certain: true when they
    // are those from before or after the round in flight, with done set to the rounds they show.
    bool Settle(const Profiles& found, unsigned long published, unsigned long& done) const;

private:
    Profiles m_a, m_b;
    std::vector<std::string> m_containers;  // one per round, in turn
};

// A counter in a named mapping, which another process opens by the name and writes.
class SharedCounter {
public:
    explicit SharedCounter(const char* name);
    ~SharedCounter();
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;

    bool Ready() const { return m_value != nullptr; }
    unsigned long Get() const { return static_cast<unsigned long>(*m_value); }
    void Set(unsigned long value) { *m_value = static_cast<LONG>(value); }

private:
    HANDLE m_mapping = nullptr;
    volatile LONG* m_value = nullptr;
};

// Kills the worker at a random moment: at any moment from its start when anyMoment, else once
// the counter has moved past `from` (the worker is under way), within the next maxMs.
void KillAtRandomMoment(testsupport::ChildProcess& worker, const SharedCounter& counter,
                        unsigned long from, std::mt19937& random, bool anyMoment,
                        unsigned maxMs);

}  // namespace storetest
