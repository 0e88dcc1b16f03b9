// An export into a long folder named in characters of the double-byte code page 932, whose trail
// byte can have the value of a backslash. The test program runs with a Japanese locale (see
// CMakeLists.txt), which gives Wine's processes that code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "api/PathChecks.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ImportExportFixture.h"

using storetest::ImportExportTest;
using storetest::ReadBytes;

namespace {

const std::string kHyou = "\x95\x5C";  // U+8868

class DoubleByteLongFolder : public ImportExportTest {
protected:
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
        ImportExportTest::SetUp();
    }
};

TEST_F(DoubleByteLongFolder, ExportsAndImportsBack) {
    // 253 bytes, the last character before the separator a double-byte one; the target 259.
    const std::string folder =
        storetest::kExchangeFolder + std::string(238, 'f') + kHyou + "\\";
    const std::string target = folder + kHyou + ".qos";
    ASSERT_EQ(target.size(), 259u);
    CreateDirectoryA(folder.c_str(), nullptr);
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no file names of code page 932 here (is the ja_JP locale missing?)";
    }
    ASSERT_EQ(ValidateFilePath(target.c_str(), 1), 1);
    const storetest::Profiles exported = storetest::MakeProfiles(1, 4, 17);
    Store(exported);

    ASSERT_EQ(m_controller->ExportDatabase(target.c_str()), 0u);
    const std::string container = storetest::kExchangeFolder + "profiles.qos";
    ASSERT_EQ(m_controller->ExportDatabase(container.c_str()), 0u);
    EXPECT_EQ(ReadBytes(target), ReadBytes(container));
    WIN32_FIND_DATAA found;
    HANDLE staged = FindFirstFileA((folder + "export.*").c_str(), &found);
    EXPECT_EQ(staged, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
    if (staged != INVALID_HANDLE_VALUE) FindClose(staged);

    ASSERT_EQ(m_controller->DeleteProfile("2"), 0u);
    EXPECT_EQ(Import(target), 0u);
    EXPECT_TRUE(storetest::SameProfiles(Current(), exported));
}

}  // namespace
