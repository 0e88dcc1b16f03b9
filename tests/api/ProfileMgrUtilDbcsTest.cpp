// The folder name under a double-byte ANSI code page (932), where the trail byte of a character
// can have the value of a backslash. The test program runs with a Japanese locale (see
// CMakeLists.txt), which gives Wine's processes that code page.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "api/ProfileMgrUtil.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/ShellFolders.h"

namespace {

// Shift-JIS: both characters end in the byte 0x5C.
const std::string kNou = "\x94\x5C";      // U+80FD
const std::string kHyou = "\x95\x5C";     // U+8868
const std::string kRyoku = "\x97" "\xCD"; // U+529B

class DoubleByteFolderName : public testing::Test {
protected:
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
    }

    // Moves the common application data folder to C:\<parent>\<last>.
    void Move(const std::string& parent, const std::string& last) {
        const std::string top = "C:\\" + parent;
        const std::string path = top + "\\" + last;
        CreateDirectoryA(top.c_str(), nullptr);
        CreateDirectoryA(path.c_str(), nullptr);
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << "no file names of code page 932 here (is the ja_JP locale missing?)";
        }
        ASSERT_TRUE(testsupport::SetCommonAppDataFolder(path));
        char actual[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, actual)));
        ASSERT_EQ(std::string(actual), path);
    }
};

TEST_F(DoubleByteFolderName, TrailBytesAreNeverTakenForBackslashes) {
    // A byte-wise search would stop inside the characters and give the wrong component.
    Move(kNou + kRyoku, "Data" + kHyou);
    if (IsSkipped() || HasFatalFailure()) return;
    char out[260] = {};
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out, sizeof(out), false), 4u);
    EXPECT_EQ(std::string(out), kNou + kRyoku);
}

TEST_F(DoubleByteFolderName, CutNeverSplitsACharacter) {
    Move(kNou + kRyoku, "Data");
    if (IsSkipped() || HasFatalFailure()) return;
    struct Case {
        unsigned int size;
        std::string text;
    };
    const Case cases[] = {{1, ""}, {2, ""}, {3, kNou}, {4, kNou}, {5, kNou + kRyoku}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char out[8];
        std::memset(out, 'z', sizeof(out));
        EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out, c.size, false), 4u);
        EXPECT_EQ(std::string(out), c.text);
        EXPECT_EQ(out[c.size], 'z') << "written past the buffer";
    }
}

TEST_F(DoubleByteFolderName, TheAllUsersDatabaseLandsInTheMovedFolder) {
    // The all-users name stands in the middle of the path, and both of its characters and the
    // last folder's end in a byte that reads as a backslash.
    Move(kNou + kRyoku, "Data" + kHyou);
    if (IsSkipped() || HasFatalFailure()) return;
    testsupport::CorvanelModule module;
    ASSERT_TRUE(module.Loaded());
    unsigned long count = 0;
    ASSERT_EQ(module.Public().Count(&count), 0u);
    EXPECT_EQ(count, 28u);
    const std::string folder = "C:\\" + kNou + kRyoku + "\\Data" + kHyou + "\\Velto\\Wireless\\WLANProfiles";
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_NE(GetFileAttributesA((folder + "\\ITQOSProfiles.enc").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
