// A second program of the suite that makes a few calls and checks what they give.
//   entry_caller <step>...
// Steps, in the order given:
//   ready:<event>         set the named event (tells the test that this program is loaded)
//   wait:<event>          wait until the named event is set (a start barrier)
//   <mode>:create:<n>     n creates of valid profiles, each giving 0
//   <mode>:count=<n>      a count giving 0 and n
//   <mode>:list-null      a list without an array, giving PROFILE_E_INVALID_PARAMETER
//   <mode>:delete-absent  a delete of ID 0, which no profile has: PROFILE_E_NOT_FOUND
//   <mode>:create-invalid a create of a record with an invalid codec: PROFILE_E_INVALID_CODEC
// <mode> is user (the public functions) or itadmin (the _Internal ones). Exit codes: 0 every step
// gave what it expects, 2 bad arguments, 3 the module was not found, 10 + n step n (from 0) did not.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/entry/EntryTestSupport.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

using entrytest::Mode;

constexpr unsigned kCallerWorker = 200;  // marks the content of the profiles this program makes

bool Expect(const char* what, unsigned long result, unsigned long expected) {
    if (result == expected) return true;
    std::fprintf(stderr, "entry_caller: %s gave 0x%08lx, expected 0x%08lx\n", what, result, expected);
    return false;
}

// False when the step is malformed (*known false) or did not give what it expects.
bool RunStep(const testsupport::CorvanelModule& module, const std::string& step, bool* known) {
    *known = true;
    if (step.rfind("ready:", 0) == 0) return entrytest::SetNamedEvent(step.substr(6));
    if (step.rfind("wait:", 0) == 0) return entrytest::WaitForNamedEvent(step.substr(5), 60000);
    const size_t colon = step.find(':');
    Mode mode;
    if (colon == std::string::npos || !entrytest::ParseMode(step.substr(0, colon), mode)) {
        *known = false;
        return false;
    }
    const auto& api = mode == Mode::User ? module.Public() : module.Internal();
    const std::string call = step.substr(colon + 1);
    static unsigned sequence = 0;
    if (call.rfind("create:", 0) == 0) {
        const unsigned long n = std::strtoul(call.c_str() + 7, nullptr, 10);
        for (unsigned long i = 0; i < n; ++i) {
            WLAN_VOIP_QOS_PROFILE profile = entrytest::Content(kCallerWorker, 0, ++sequence);
            if (!Expect("create", api.Create(&profile), 0)) return false;
        }
        return true;
    }
    if (call.rfind("count=", 0) == 0) {
        unsigned long count = ULONG_MAX;
        return Expect("count", api.Count(&count), 0) &&
               Expect("the count", count, std::strtoul(call.c_str() + 6, nullptr, 10));
    }
    if (call == "list-null") return Expect("list", api.List(nullptr), PROFILE_E_INVALID_PARAMETER);
    if (call == "delete-absent") return Expect("delete", api.Delete(0), PROFILE_E_NOT_FOUND);
    if (call == "create-invalid") {
        WLAN_VOIP_QOS_PROFILE profile = entrytest::Content(kCallerWorker, 0, 0);
        profile.Codec = 99;
        return Expect("create", api.Create(&profile), PROFILE_E_INVALID_CODEC);
    }
    *known = false;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    testsupport::LoadInstalledSuite();
    testsupport::CorvanelModule module;
    if (!module.Loaded()) return 3;
    for (int i = 1; i < argc; ++i) {
        bool known = true;
        if (!RunStep(module, argv[i], &known)) return known ? 10 + (i - 1) : 2;
    }
    return 0;
}
