// What the journals of mixed runs say, checked: the codes each operation gave, counted and held
// against the codes it may give, and the profiles that the databases must hold afterwards.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/entry/MixedOperations.h"

namespace entrytest {

// The codes that a call of each operation may give: success, and the failures that the situation
// of the test can cause.
struct AllowedCodes {
    std::set<unsigned long> byOperation[5];
    AllowedCodes& Allow(Operation operation, std::set<unsigned long> codes);
    bool Allows(Operation operation, unsigned long code) const;
};

struct JournalFindings {
    std::map<std::pair<Operation, unsigned long>, unsigned> calls;  // by operation and code
    std::vector<std::string> problems;  // codes not allowed, wrong lists, an ID held twice
    // By mode: ID and content of every profile whose create gave 0 and that was not deleted.
    std::map<unsigned long, WLAN_VOIP_QOS_PROFILE> expected[2];
};

JournalFindings Examine(const std::vector<JournalEntry>& entries, const AllowedCodes& allowed);

// Lines of "operation code calls" for the test's output.
std::string CallsByCode(const JournalFindings& findings);

// What is wrong with the stored profiles: they must be exactly the base rows, unchanged, and the
// expected profiles with their content, each ID once.
std::vector<std::string> CompareStored(
    const std::vector<WLAN_VOIP_QOS_PROFILE>& stored,
    const std::vector<WLAN_VOIP_QOS_PROFILE>& base,
    const std::map<unsigned long, WLAN_VOIP_QOS_PROFILE>& expected);

// "0", "E_FAIL", the name of one of the library's codes, or the value in hex.
std::string CodeName(unsigned long code);

}  // namespace entrytest
