/*
 * Turns the journals of parallel runs into a list of problems and the profiles that should remain.
 * Examine replays each run's successful calls and merges what the runs still hold into one map per
 * mode. CompareStored holds such a map, joined with base rows, against what was read from a
 * database. Findings are collected as text instead of ending the check, so one pass can report
 * several, and an empty list means nothing was found wrong.
 */
#include "tests/entry/JournalCheck.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "api/ResultCodes.h"

namespace entrytest {

namespace {

// The index must agree with JournalFindings::expected, where the load test reads slot 0 for user
// mode.
int ModeIndex(Mode mode) { return mode == Mode::User ? 0 : 1; }

std::string Who(const JournalEntry& entry) {
    return "worker " + std::to_string(entry.worker) + " thread " + std::to_string(entry.thread) +
           " " + OperationName(entry.operation) + " (" + ModeName(entry.mode) + ")";
}

}  // namespace

// Replaces the operation's earlier set instead of adding to it. An operation never passed here
// keeps an empty set, so Allows refuses even 0 for it.
AllowedCodes& AllowedCodes::Allow(Operation operation, std::set<unsigned long> codes) {
    byOperation[static_cast<int>(operation)] = std::move(codes);
    return *this;
}

bool AllowedCodes::Allows(Operation operation, unsigned long code) const {
    return byOperation[static_cast<int>(operation)].count(code) != 0;
}

std::string CodeName(unsigned long code) {
    if (code == 0) return "0";
    if (code == kFail) return "E_FAIL";
    if (const ResultCodeInfo* info = FindResultCode(code)) return info->name;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lx", code);
    return text;
}

JournalFindings Examine(const std::vector<JournalEntry>& entries, const AllowedCodes& allowed) {
    JournalFindings findings;
    // Each run's own profiles, replayed in the run's order.
    using Held = std::map<unsigned long, WLAN_VOIP_QOS_PROFILE>;
    std::map<std::pair<unsigned, unsigned>, Held[2]> held;
    for (const JournalEntry& entry : entries) {
        ++findings.calls[{entry.operation, entry.result}];
        if (!allowed.Allows(entry.operation, entry.result)) {
            findings.problems.push_back(Who(entry) + " gave " + CodeName(entry.result));
        }
        if (!entry.problem.empty()) findings.problems.push_back(Who(entry) + ": " + entry.problem);
        // A failed call is counted above but taken to have changed nothing, so the replay skips
        // it.
        if (entry.result != 0) continue;
        Held& own = held[{entry.worker, entry.thread}][ModeIndex(entry.mode)];
        // Create, modify and delete of one ID leave nothing behind, so a run's entries must come
        // in call order; how different runs interleave does not matter.
        switch (entry.operation) {
            case Operation::Create:
            case Operation::Modify:
                own[entry.profile.ProfileID] = entry.profile;
                break;
            case Operation::Delete:
                own.erase(entry.profile.ProfileID);
                break;
            default:
                break;
        }
    }
    for (const auto& run : held) {
        for (int mode = 0; mode < 2; ++mode) {
            for (const auto& profile : run.second[mode]) {
                // insert refuses an ID that another run already placed in this mode, and the first
                // run's content stays. The same ID in the other mode is no clash.
                if (!findings.expected[mode].insert(profile).second) {
                    findings.problems.push_back("ID " + std::to_string(profile.first) +
                                                " was created for two runs and kept by both");
                }
            }
        }
    }
    return findings;
}

std::string CallsByCode(const JournalFindings& findings) {
    std::ostringstream out;
    for (const auto& row : findings.calls) {
        out << "  " << OperationName(row.first.first) << " " << CodeName(row.first.second) << ": "
            << row.second << "\n";
    }
    return out.str();
}

std::vector<std::string> CompareStored(
    const std::vector<WLAN_VOIP_QOS_PROFILE>& stored,
    const std::vector<WLAN_VOIP_QOS_PROFILE>& base,
    const std::map<unsigned long, WLAN_VOIP_QOS_PROFILE>& expected) {
    std::vector<std::string> problems;
    std::map<unsigned long, WLAN_VOIP_QOS_PROFILE> wanted = expected;
    for (const auto& row : base) {
        // On a clash the expected profile stays in the map, and the base row's content is not
        // compared.
        if (!wanted.emplace(row.ProfileID, row).second) {
            problems.push_back("ID " + std::to_string(row.ProfileID) + " expected twice");
        }
    }
    std::map<unsigned long, WLAN_VOIP_QOS_PROFILE> seen;
    for (const auto& profile : stored) {
        // Of two rows with one ID, only the first is compared further.
        if (!seen.emplace(profile.ProfileID, profile).second) {
            problems.push_back("ID " + std::to_string(profile.ProfileID) + " is stored twice");
        }
    }
    // With IDs 1 and 2 wanted and 2 and 3 stored, this pass reports 3 and the last one reports 1.
    for (const auto& profile : seen) {
        const auto want = wanted.find(profile.first);
        if (want == wanted.end()) {
            problems.push_back("stored but not expected: " + Describe(profile.second));
        } else if (!SameContent(profile.second, want->second)) {
            problems.push_back("stored " + Describe(profile.second) + ", expected " +
                               Describe(want->second));
        }
    }
    for (const auto& profile : wanted) {
        if (!seen.count(profile.first)) problems.push_back("missing: " + Describe(profile.second));
    }
    return problems;
}

}  // namespace entrytest
