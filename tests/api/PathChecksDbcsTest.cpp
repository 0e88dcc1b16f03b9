// The path tests under a double-byte ANSI code page (932), where the trail byte of a character can
// have the value of a backslash. The test program runs with a Japanese locale (see
// CMakeLists.txt), which gives Wine's processes that code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "api/PathChecks.h"

namespace {

// Shift-JIS: both characters end in the byte 0x5C.
const std::string kHyou = "\x95\x5C";  // U+8868
const std::string kSo = "\x83\x5C";    // U+30BD

class DoubleBytePaths : public testing::Test {
protected:
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
        CreateDirectoryA("C:\\paths", nullptr);
        const std::string folder = "C:\\paths\\" + kHyou;
        CreateDirectoryA(folder.c_str(), nullptr);
        if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << "no file names of code page 932 here (is the ja_JP locale missing?)";
        }
        HANDLE file = CreateFileA(("C:\\paths\\" + kSo + ".txt").c_str(), GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
};

TEST_F(DoubleBytePaths, TrailBytesAreNeverTakenForSeparators) {
    // Byte by byte, each of these would end in a separator and have no name.
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kHyou).c_str(), 1), 1);
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\new" + kSo).c_str(), 1), 1);
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kHyou + "\\" + kSo + ".qos").c_str(), 1), 1);
    // A folder that ends in such a character and does not exist.
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kSo + "\\new.qos").c_str(), 1), 0);
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kHyou + "\\").c_str(), 1), 0);
}

TEST_F(DoubleBytePaths, ReadTestFindsDoubleByteNames) {
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kSo + ".txt").c_str(), 0), 1);
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kHyou).c_str(), 0), 1);
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + kHyou + kSo).c_str(), 0), 0);
}

TEST_F(DoubleBytePaths, PartsAreCountedInBytes) {
    // 127 double-byte characters and one more byte fill a name of 255; one character more
    // is too long.
    std::string name;
    for (int n = 0; n < 127; ++n) name += kSo;
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + name + "n").c_str(), 1), 1);
    EXPECT_EQ(ValidateFilePath(("C:\\paths\\" + name + kSo).c_str(), 1), 0);
}

}  // namespace
