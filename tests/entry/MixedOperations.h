// A run of mixed creates, modifies, deletes, counts and lists through the exported functions, as
// one thread of a program of the suite makes them, with a journal of what each call gave.
// Modify and delete touch only the profiles that this run created, so the journals of all runs
// together say which profiles the databases must hold afterwards.
#pragma once

#include <string>
#include <vector>

#include "Corvanel.h"
#include "tests/entry/EntryTestSupport.h"
#include "tests/support/CorvanelModule.h"

namespace entrytest {

enum class Operation { Create, Modify, Delete, Count, List };
const char* OperationName(Operation operation);

struct JournalEntry {
    unsigned worker = 0;
    unsigned thread = 0;
    Operation operation = Operation::Count;
    Mode mode = Mode::User;
    unsigned long result = 0;
    // Create: the record after the call (its new ID when the result is 0); modify: the record
    // sent; delete: the ID in ProfileID.
    WLAN_VOIP_QOS_PROFILE profile{};
    unsigned long number = 0;  // count: the count; list: the records it wrote
    std::string problem;       // what a list did wrong, empty when nothing
};

enum class ModeChoice { UserOnly, Alternating };  // alternating: each call picks a mode

struct MixedRun {
    unsigned worker;
    unsigned thread;
    ModeChoice modes;
    unsigned operations;
};

// Runs the operations on the calling thread. Each list comes right after a successful count, into
// exactly that many records followed by guard records, which must stay untouched.
std::vector<JournalEntry> RunMixedOperations(const testsupport::CorvanelModule& module,
                                             const MixedRun& run);

// One entry a line; false when the file cannot be written or read whole.
bool WriteJournal(const std::string& path, const std::vector<JournalEntry>& entries);
bool ReadJournal(const std::string& path, std::vector<JournalEntry>& entries);

}  // namespace entrytest
