// A suite library that cannot be found raises a structured exception at the first call into it,
// which passes through the entry point to the caller; it must not leave the module's call lock
// held behind it.
#include <gtest/gtest.h>

#include "tests/entry/EntryTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace entrytest {
namespace {

using testsupport::ChildProcess;

constexpr DWORD kModuleNotFound = 0xC06D007E;

struct MissingLibrary {
    const char* library;
    Mode mode;
};

void PrintTo(const MissingLibrary& missing, std::ostream* out) {
    *out << missing.library << " in " << ModeName(missing.mode) << " mode";
}

// The database library is first called when the module state is built, the settings library
// by the availability checks before it.
const MissingLibrary kMissingLibraries[] = {
    {"Vaultrec.dll", Mode::User},
    {"Vaultrec.dll", Mode::ITAdmin},
    {"Confora.dll", Mode::User},
    {"Confora.dll", Mode::ITAdmin},
};

class MissingLibraryAtFirstCall : public testing::TestWithParam<MissingLibrary> {
protected:
    DWORD RunChild(const char* how) {
        ChildProcess child;
        const std::string arguments =
            std::string(GetParam().library) + " " + ModeName(GetParam().mode) + " " + how;
        if (!child.Start("entry_missing_library.exe", arguments)) return 1;
        if (!child.Wait(60000)) return 1;
        return child.ExitCode();
    }
};

TEST_P(MissingLibraryAtFirstCall, RaisesTheStructuredExceptionThroughTheEntryPoint) {
    EXPECT_EQ(RunChild("uncaught"), kModuleNotFound);
}

TEST_P(MissingLibraryAtFirstCall, LeavesNoModuleLockBehindWhenTheCallerCatchesIt) {
    EXPECT_EQ(RunChild("caught"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, MissingLibraryAtFirstCall, testing::ValuesIn(kMissingLibraries),
                         [](const testing::TestParamInfo<MissingLibrary>& info) {
                             std::string name = info.param.library;
                             name = name.substr(0, name.find('.'));
                             return name + (info.param.mode == Mode::User ? "User" : "ITAdmin");
                         });

}  // namespace
}  // namespace entrytest
