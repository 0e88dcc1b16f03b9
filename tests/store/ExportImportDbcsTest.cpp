// An export into a long folder named in characters of the double-byte code page 932, whose trail
// byte can have the value of a backslash. The test program runs with a Japanese locale (see
// CMakeLists.txt), which gives Wine's processes that code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "api/PathChecks.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ImportExportFixture.h"

using storetest::ImportExportTest;
using storetest::ReadBytes;

namespace {

const std::string kHyou = "\x95\x5C";  // U+8868

std::string Repeated(const std::string& text, size_t count) {
    std::string result;
    for (size_t n = 0; n < count; ++n) result += text;
    return result;
}

// Folder and name each within the 255 bytes that the path test takes, and each part within 255
// bytes in UTF-8, where the double-byte character takes 3: Wine's files are Linux files.
struct DoubleByteTarget {
    const char* name;
    std::string folder;  // below the exchange folder, with its separator
    std::string file;
    size_t bytes;
    size_t characters;
};

void PrintTo(const DoubleByteTarget& c, std::ostream* os) { *os << c.name; }

const DoubleByteTarget kDoubleByteTargets[] = {
    // The folder 253 bytes, the last character before the separator a double-byte one.
    {"Target259Bytes", std::string(238, 'f') + kHyou + "\\", kHyou + ".qos", 259, 257},
    // Longer in bytes than CreateFileA takes in characters, which it still opens.
    {"Target303Bytes260Characters", std::string(200, 'f') + Repeated(kHyou, 10) + "\\",
     Repeated(kHyou, 33) + ".qos", 303, 260},
};

class DoubleByteLongFolder : public ImportExportTest,
                             public testing::WithParamInterface<DoubleByteTarget> {
protected:
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
        ImportExportTest::SetUp();
    }
};

TEST_P(DoubleByteLongFolder, ExportsAndImportsBack) {
    const DoubleByteTarget& c = GetParam();
    const std::string folder = storetest::kExchangeFolder + c.folder;
    const std::string target = folder + c.file;
    ASSERT_EQ(target.size(), c.bytes);
    // With its terminator.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0),
              static_cast<int>(c.characters) + 1);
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

INSTANTIATE_TEST_SUITE_P(Targets, DoubleByteLongFolder, testing::ValuesIn(kDoubleByteTargets),
                         [](const testing::TestParamInfo<DoubleByteTarget>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
