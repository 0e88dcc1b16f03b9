/*
 * Exercises how the all-users folder name is taken from the common application data path, and
 * checks that clearing a profile zeroes the whole record. Fixture tests first point the shell's
 * folder at a path of their own, then compare the returned length and the buffer with that path. A
 * marker text in the buffer tells a refused call, which leaves it alone, from one that wrote an
 * empty name. The scrambled form also depends on the installed key, so those tests install or
 * remove it before they call.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "api/ProfileMgrUtil.h"
#include "tests/scrambler/ScramblerKey.h"
#include "tests/support/ShellFolders.h"

namespace {

using testsupport::MoveCommonAppData;

const char kUntouched[] = "untouched";

struct OutBuffer {
    char bytes[260];
    OutBuffer() { std::strcpy(bytes, kUntouched); }
    bool Untouched() const { return std::strcmp(bytes, kUntouched) == 0; }
};

std::string CommonAppDataPath() {
    char path[MAX_PATH] = {};
    // A failed lookup gives an empty string, which equals none of the expected paths, so the
    // comparison at the caller reports it.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

TEST(ClearProfile, ZeroesAllTwentyBytes) {
    WLAN_VOIP_QOS_PROFILE record;
    std::memset(&record, 0xA5, sizeof(record));
    EXPECT_EQ(CProfileMgrUtil::ClearProfile(&record), 0);
    const WLAN_VOIP_QOS_PROFILE zero{};
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof(record)), 0);
}

TEST(AllUsersFolderName, FolderDirectlyUnderTheRootGivesNoName) {
    // The expected 0 holds only for this path: ProgramData is the last component and just the root
    // stands above it, so no name is left to return.
    ASSERT_EQ(CommonAppDataPath(), "C:\\ProgramData");
    ASSERT_TRUE(scramblertest::InstallKey(scramblertest::KnownKey()));
    for (bool scramble : {false, true}) {
        OutBuffer out;
        EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out.bytes, sizeof(out.bytes), scramble), 0u);
        EXPECT_TRUE(out.Untouched()) << out.bytes;
    }
}

TEST(AllUsersFolderName, RefusesMissingOrEmptyBuffer) {
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(nullptr, 260, false), 0u);
    OutBuffer out;
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out.bytes, 0, false), 0u);
    EXPECT_TRUE(out.Untouched());
}

class MovedCommonAppData : public testing::Test {
protected:
    // GTEST_SKIP leaves only this function, so a test must check IsSkipped() after the call or it
    // would go on with the unmoved folder.
    void Move(const std::string& path) {
        ASSERT_TRUE(MoveCommonAppData(path));
        if (CommonAppDataPath() != path) {
            GTEST_SKIP() << "the shell does not follow the moved folder within the process";
        }
    }
};

TEST_F(MovedCommonAppData, NameIsTheComponentAboveTheLast) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Top\\Data", "Top"},
        {"C:\\Users\\Public\\Shared Data\\Application Data", "Shared Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Move(c.path);
        if (IsSkipped()) return;
        OutBuffer out;
        EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out.bytes, sizeof(out.bytes), false),
                  std::strlen(c.name));
        EXPECT_STREQ(out.bytes, c.name);
    }
}

TEST_F(MovedCommonAppData, LongNameIsCutToTheBufferAndCountedWhole) {
    Move("C:\\Users\\Public\\Shared Data\\Application Data");
    if (IsSkipped()) return;
    struct Case {
        unsigned int size;
        const char* text;
    };
    // A size counts the terminator: 5 keeps the four characters "Shar", and 12 is the first that
    // holds all 11 of "Shared Data". The return value stays 11 throughout, so a caller can detect
    // a cut by comparing it with the size.
    const Case cases[] = {{1, ""}, {2, "S"}, {5, "Shar"}, {11, "Shared Dat"}, {12, "Shared Data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char out[16];
        std::memset(out, 'z', sizeof(out));
        EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out, c.size, false), 11u);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(out[c.size], 'z') << "written past the buffer";
    }
}

TEST_F(MovedCommonAppData, ScrambledNameRestoresWithTheKey) {
    Move("C:\\Users\\Public\\Shared Data\\Application Data");
    if (IsSkipped()) return;
    ASSERT_TRUE(scramblertest::InstallKey(scramblertest::KnownKey()));

    OutBuffer out;
    std::srand(7);  // the same draws for both calls, so the cut text is a prefix of the whole
    const unsigned int length = CProfileMgrUtil::GetAllUsersFolderName(out.bytes, sizeof(out.bytes), true);
    // The 11 characters of the name become 4 * 11 + 6 = 50 characters of scrambled text.
    EXPECT_EQ(length, 4u * 11 + 6);
    EXPECT_EQ(std::strlen(out.bytes), length);
    auto result = scramblertest::Unscramble(out.bytes, scramblertest::KnownKey());
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "Shared Data");

    char small[10];
    std::srand(7);
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(small, sizeof(small), true), 4u * 11 + 6);
    // Ten bytes hold nine characters and the terminator, yet the call above still reports the full
    // 50.
    EXPECT_EQ(std::string(small), std::string(out.bytes, 9));
}

TEST_F(MovedCommonAppData, ScrambleWithoutKeyOrWithTooLongANameGivesNothing) {
    const std::string longName(127, 'n');
    Move("C:\\" + longName + "\\Data");
    if (IsSkipped()) return;

    ASSERT_TRUE(scramblertest::RemoveKey());
    OutBuffer out;
    // The plain name works without a key and at this length, so the zeros below come from
    // scrambling alone.
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(out.bytes, sizeof(out.bytes), false), 127u);
    EXPECT_EQ(std::string(out.bytes), longName);

    OutBuffer scrambled;
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(scrambled.bytes, sizeof(scrambled.bytes), true), 0u)
        << "no key";
    EXPECT_TRUE(scrambled.Untouched());

    ASSERT_TRUE(scramblertest::InstallKey(scramblertest::KnownKey()));
    EXPECT_EQ(CProfileMgrUtil::GetAllUsersFolderName(scrambled.bytes, sizeof(scrambled.bytes), true), 0u)
        << "127 characters do not scramble";
    EXPECT_TRUE(scrambled.Untouched());
}

}  // namespace
