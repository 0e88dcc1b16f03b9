// The long form of the paths that an export is given, and the staging beside a target that has
// none.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "store/LongPath.h"
#include "store/StagedFile.h"
#include "tests/support/FileApiCodePage.h"
#include "win32/UniqueHandle.h"

namespace {

struct LongPathCase {
    const char* name;
    std::string path;
    std::wstring longPath;
    unsigned codePage = 0;  // the code page the case needs the file functions to read in, 0 for any
    bool oem = false;       // the file functions set to the OEM code page
};

// GoogleTest finds this by argument type and prints the short name in place of the bytes of the
// struct.
void PrintTo(const LongPathCase& c, std::ostream* os) { *os << c.name; }

const LongPathCase kLongPathCases[] = {
    {"FullPath", "C:\\exchange\\x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"Slashes", "C:/exchange/x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"DotLevels", "C:\\exchange\\.\\sub\\..\\x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"TrailingDotsAndSpaces", "C:\\exchange\\x.qos. .", L"\\\\?\\C:\\exchange\\x.qos"},
    {"NameInTheCurrentFolder", "x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"DriveAndRelativeName", "C:x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"FolderOfTheCurrentDrive", "\\exchange\\x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"Share", "\\\\server\\share\\f\\x.qos", L"\\\\?\\UNC\\server\\share\\f\\x.qos"},
    {"ShareWithSlashes", "//server/share/x.qos", L"\\\\?\\UNC\\server\\share\\x.qos"},
    // Taken literally, dot levels and all.
    {"AlreadyLong", "\\\\?\\C:\\exchange\\.\\x.qos", L"\\\\?\\C:\\exchange\\.\\x.qos"},
    {"ShareAlreadyLong", "\\\\?\\UNC\\server\\share\\x.qos", L"\\\\?\\UNC\\server\\share\\x.qos"},
    {"NtForm", "\\??\\C:\\exchange\\.\\x.qos", L"\\\\?\\C:\\exchange\\.\\x.qos"},
    {"ShareInNtForm", "\\??\\UNC\\server\\share\\x.qos", L"\\\\?\\UNC\\server\\share\\x.qos"},
    // A slash in the prefix makes it a path to resolve, and its full path is in the long form
    // already: no share.
    {"LongFormWithSlashes", "//?/C:/exchange/./x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"LongFormWithSlashesBehindIt", "\\\\?/C:/exchange/x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    {"DeviceForm", "\\\\.\\C:\\exchange\\x.qos", L"\\\\?\\C:\\exchange\\x.qos"},
    // A DOS device name is no file in its folder: the text stays as the file functions read it.
    {"DeviceName", "C:\\exchange\\NUL", L"C:\\exchange\\NUL"},
    {"DeviceNameWithExtension", "C:/exchange/nul.qos", L"C:/exchange/nul.qos"},
    {"DeviceNameInTheCurrentFolder", "con.qos", L"con.qos"},
    // Below the device form, the same name is a file.
    {"DeviceNameInDeviceForm", "\\\\.\\C:\\exchange\\nul.qos", L"\\\\?\\C:\\exchange\\nul.qos"},
    {"MaxPath", "C:\\" + std::string(257, 'x'), L"\\\\?\\C:\\" + std::wstring(257, L'x')},
    // CreateFileA takes no longer path, and so opens nothing for it.
    {"BeyondMaxPath", "C:\\" + std::string(258, 'x'), L""},
    // The same limit holds for a path in the long form: CreateFileA takes it up to MAX_PATH.
    {"LongFormMaxPath", "\\\\?\\C:\\" + std::string(253, 'x'),
     L"\\\\?\\C:\\" + std::wstring(253, L'x')},
    {"LongFormBeyondMaxPath", "\\\\?\\C:\\" + std::string(254, 'x'), L""},
    // Code page 1252 puts the euro sign at 0x80.
    {"BeyondAscii", "C:\\exchange\\\x80" "uro.qos", L"\\\\?\\C:\\exchange\\\u20ACuro.qos", 1252},
    // Code page 437 puts C with cedilla there.
    {"BeyondAsciiInOem", "C:\\exchange\\\x80" "uro.qos", L"\\\\?\\C:\\exchange\\\u00C7uro.qos", 437,
     true},
    {"Empty", "", L""},
};

class LongPaths : public testing::TestWithParam<LongPathCase> {
protected:
    void SetUp() override {
        // The result is ignored because the call also fails when the folder is already there; the
        // assertion on the next line catches a folder that could not be made.
        CreateDirectoryA("C:\\exchange", nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\exchange"));
    }
};

TEST_P(LongPaths, AreFullAndPrefixed) {
    const LongPathCase& c = GetParam();
    std::optional<testsupport::OemFileApis> oem;
    if (c.oem) oem.emplace();
    const unsigned codePage = AreFileApisANSI() ? GetACP() : GetOEMCP();
    if (c.codePage && codePage != c.codePage) {
        GTEST_SKIP() << "code page " << codePage << ", not " << c.codePage;
    }
    EXPECT_EQ(LongPathOf(c.path.c_str()), c.longPath);
}

INSTANTIATE_TEST_SUITE_P(Paths, LongPaths, testing::ValuesIn(kLongPathCases),
                         [](const testing::TestParamInfo<LongPathCase>& info) {
                             return std::string(info.param.name);
                         });

// A null pointer cannot be held in the table's std::string, so it has a test of its own.
TEST(LongPathWithoutPath, IsEmpty) { EXPECT_EQ(LongPathOf(nullptr), L""); }

// As the ANSI functions did for a target named like a DOS device: the staged file is made in the
// caller's folder part, the rename onto the device fails, and nothing is left.
TEST(DeviceNameTargets, AreStagedInTheCallersFolderAndNeverTakeTheirName) {
    CreateDirectoryA("C:\\exchange", nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\exchange"));
    const char* const staged = "C:\\exchange\\export.*";
    for (const char* target : {"C:\\exchange\\nul.qos", "C:/exchange/NUL", "nul.qos"}) {
        SCOPED_TRACE(target);
        StagedFile file;
        ASSERT_TRUE(file.Create(target));
        WIN32_FIND_DATAA found;
        EXPECT_TRUE(win32::UniqueFindHandle(FindFirstFileA(staged, &found)));
        EXPECT_FALSE(file.Commit());
        EXPECT_FALSE(win32::UniqueFindHandle(FindFirstFileA(staged, &found)));
    }
}

}  // namespace
