// The deterministic sequence of changes that the crash test's writer applies, one library call
// per step, and the same sequence applied to a plain model of the database.
#pragma once

#include <algorithm>
#include <string>

#include "tests/suite/VaultrecTestSupport.h"

namespace vaultrectest {

constexpr unsigned kCrashKeys = 24;

inline std::string CrashStepKey(unsigned step) {
    return std::to_string((step * 7) % kCrashKeys + 1);
}

// Absent: Save. Present: Delete on every fourth step, else Update.
inline bool CrashStepDeletes(unsigned step) { return step % 4 == 0; }

inline int ApplyCrashStep(CSecureDbEngine& engine, unsigned step) {
    const std::string key = CrashStepKey(step);
    const Bytes data = RecordData(step);
    if (engine.Exists(key.c_str(), kTable) != 1) {
        return engine.Save(key.c_str(), kVersion, data.data(), DWORD(data.size()), kTable);
    }
    if (CrashStepDeletes(step)) return engine.Delete(key.c_str(), kTable);
    return engine.Update(key.c_str(), data.data(), DWORD(data.size()), kTable);
}

inline void ApplyCrashStep(Listing& model, unsigned step) {
    const std::string key = CrashStepKey(step);
    auto found = std::find_if(model.begin(), model.end(),
                              [&](const Listing::value_type& entry) { return entry.first == key; });
    if (found == model.end()) {
        model.emplace_back(key, RecordData(step));
    } else if (CrashStepDeletes(step)) {
        model.erase(found);
    } else {
        found->second = RecordData(step);
    }
}

}  // namespace vaultrectest
