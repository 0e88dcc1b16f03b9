// The path tests of import and export.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "api/PathChecks.h"

namespace {

// One row of the table: the path and flag handed to ValidateFilePath, and the answer expected
// back.
struct PathCase {
    // Serves as the printed value and, stripped to letters and digits, as the test name, so two
    // rows may not differ in punctuation or spaces alone.
    const char* what;
    std::string path;
    // Zero selects the read test, any other value the write test; one row passes 7 to pin that
    // down.
    int forWrite;
    int result;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PathCase.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

// Must stay above kPathCases, whose rows are built from it during static initialization, in order
// of definition.
const std::string kFolder = "C:\\paths\\";

// A folder part of exactly `length` characters that names C:\paths\ (dot levels pad it).
std::string FolderOfLength(size_t length) {
    // Starts at 7 characters, so a smaller length still gives 7. Each ".\\" adds two, which
    // reaches odd lengths only: 255 comes out exactly, while 256 stops at 255 and needs the extra
    // separator in front.
    std::string folder = "\\paths\\";
    while (folder.size() + 2 <= length) folder += ".\\";
    if (folder.size() < length) folder.insert(0, "\\");  // a doubled separator names it too
    return folder;
}

class PathChecks : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        // A path without a drive names the current one.
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
        // Results are ignored because the folders remain from the case before; if C:\paths could
        // not be made at all, the file creation below fails and stops the case.
        CreateDirectoryA("C:\\paths", nullptr);
        CreateDirectoryA("C:\\paths\\sub", nullptr);
        CreateDirectoryA("C:\\paths\\dir.x", nullptr);
        HANDLE file = CreateFileA("C:\\paths\\file.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
};

// The length limits are tried on both sides. An extension counts its dot, so "n." with 254 letters
// is the longest accepted. A folder counts its separators but not the drive, which is why "C:" is
// put in front of FolderOfLength.
const PathCase kPathCases[] = {
    // The read test: whatever the file search finds.
    {"read: a file", kFolder + "file.txt", 0, 1},
    {"read: a folder", kFolder + "sub", 0, 1},
    {"read: nothing there", kFolder + "none.qos", 0, 0},
    {"read: a pattern that matches", kFolder + "*.txt", 0, 1},
    {"read: a pattern that matches nothing", kFolder + "*.none", 0, 0},
    {"read: empty", "", 0, 0},
    // The write test: an existing drive and folder, and a name.
    {"write: a new file", kFolder + "new.qos", 1, 1},
    {"write: any non-zero flag", kFolder + "new.qos", 7, 1},
    {"write: an existing file", kFolder + "file.txt", 1, 1},
    {"write: the last part names a folder", kFolder + "sub", 1, 1},
    {"write: slashes", "C:/paths/sub/new.qos", 1, 1},
    {"write: both separators", "C:\\paths/sub\\new.qos", 1, 1},
    {"write: no drive", "\\paths\\new.qos", 1, 1},
    {"write: a drive and a relative folder", "C:paths\\new.qos", 1, 1},
    {"write: a drive and a name only", "C:new.qos", 1, 1},
    {"write: a drive and a relative folder that is not there", "C:none\\new.qos", 1, 0},
    {"write: no extension", kFolder + "new", 1, 1},
    {"write: a name ending in a dot", kFolder + "new.", 1, 1},
    {"write: a dot in the folder only", kFolder + "dir.x\\new", 1, 1},
    {"write: ends with a separator", kFolder, 1, 0},
    {"write: ends with a slash", "C:/paths/", 1, 0},
    {"write: a dot and an extension only", kFolder + ".qos", 1, 0},
    {"write: a folder that does not exist", kFolder + "none\\new.qos", 1, 0},
    {"write: a drive that does not exist", "Q:\\paths\\new.qos", 1, 0},
    {"write: a bare file name", "new.qos", 1, 0},
    {"write: empty", "", 1, 0},
    // Each of folder, name and extension holds at most 255 characters.
    {"write: a name of 255", kFolder + std::string(255, 'n'), 1, 1},
    {"write: a name of 256", kFolder + std::string(256, 'n'), 1, 0},
    {"write: an extension of 255", kFolder + "n." + std::string(254, 'e'), 1, 1},
    {"write: an extension of 256", kFolder + "n." + std::string(255, 'e'), 1, 0},
    {"write: a folder of 255", "C:" + FolderOfLength(255) + "new.qos", 1, 1},
    {"write: a folder of 256", "C:" + FolderOfLength(256) + "new.qos", 1, 0},
};

TEST_P(PathChecks, GiveTheirAnswer) {
    const PathCase& c = GetParam();
    EXPECT_EQ(ValidateFilePath(c.path.c_str(), c.forWrite), c.result) << c.path;
    // For the read rows FileExists has to agree with ValidateFilePath.
    if (c.forWrite == 0) {
        EXPECT_EQ(FileExists(c.path.c_str()), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PathChecks, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here:
                             // "write: a name of 255" becomes "writeanameof255".
                             for (const char* p = info.param.what; *p; ++p) {
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

TEST(PathChecksWithoutPath, GiveZero) {
    EXPECT_EQ(ValidateFilePath(nullptr, 0), 0);
    EXPECT_EQ(ValidateFilePath(nullptr, 1), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
}

// Checks the helper itself: with a wrong length, the folder rows for 255 and 256 would no longer
// sit on either side of the limit.
TEST(PathChecksFolderLengths, PadToTheirLength) {
    EXPECT_EQ(FolderOfLength(255).size(), 255u);
    EXPECT_EQ(FolderOfLength(256).size(), 256u);
}

}  // namespace
