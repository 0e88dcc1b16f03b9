// The settings library stand-in: items are the installation's registry values.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "suite/Confora.h"
#include "suite/confora/ConstructionArguments.h"

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Velto\\Wireless\\Settings";

// The stored size counts the terminating NUL, as a REG_SZ value should. A failed ASSERT_EQ leaves
// this helper but not the calling test, which runs on with the value unset.
void SetText(const char* value, const std::string& text) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, value, REG_SZ, text.c_str(),
                              static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

TEST(ConforaSettings, TextItemIsReadWhenItFits) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT, 0, 0);
    char folder[260];
    // With no zero byte in the buffer beforehand, EXPECT_STREQ matches only if GetSetting wrote
    // the terminator itself.
    std::memset(folder, 'x', sizeof(folder));
    ASSERT_EQ(settings.GetSetting(VELTO_SETTING_INSTALL_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_STREQ(folder, "C:\\Program Files\\Velto\\Wireless");
    ASSERT_EQ(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_STREQ(folder, "C:\\Program Files\\Velto\\Wireless");

    // 259 characters and the NUL fill the buffer exactly.
    const std::string longest = "C:\\" + std::string(256, 'a');
    // "C:\" gives 3 characters and the rest 256, so 259 plus the NUL make 260, which is
    // sizeof(folder).
    SetText("0", longest);
    ASSERT_EQ(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_EQ(std::string(folder), longest);
}

TEST(ConforaSettings, TextItemThatCannotBeReadGivesANegativeResult) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT);
    char folder[260];

    // Here 3 + 257 = 260 characters need 261 bytes with the NUL, one more than the buffer has.
    SetText("0", "C:\\" + std::string(257, 'a'));  // one too long for the buffer
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);
    // The buffer was not initialised, so this holds the failed call to writing an empty string
    // instead of leaving old bytes or a cut path.
    EXPECT_EQ(folder[0], '\0');

    // The delete succeeds only if the value exists, which the SetText above sees to. From here on
    // the item is missing rather than too long.
    ASSERT_EQ(RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, "0"), ERROR_SUCCESS);
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);

    // Item 431 is a number, not a text.
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, folder, sizeof(folder)),
              0);
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_INSTALL_FOLDER, nullptr, 260), 0);
}

TEST(ConforaSettings, NumberItemIsWrittenOnlyWhenKnown) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT);
    // The start value differs from the expected 0, so a call that reports success without writing
    // is caught.
    int value = 1;
    EXPECT_EQ(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, &value), 0);
    EXPECT_EQ(value, 0);

    const DWORD refused = 7;
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, "431", REG_DWORD, &refused,
                              sizeof(refused)),
              ERROR_SUCCESS);
    EXPECT_EQ(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, &value), 0);
    EXPECT_EQ(value, 7);

    // The value is set back to 1, which is neither of the numbers read before (0 and 7), so a
    // failing call that writes either of them shows up.
    value = 1;
    ASSERT_EQ(RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, "431"), ERROR_SUCCESS);
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, &value), 0);
    EXPECT_EQ(value, 1);
    // A text item is no number: the caller's value stays.
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_INSTALL_FOLDER, &value), 0);
    EXPECT_EQ(value, 1);
}

TEST(ConforaSettings, UserSettingsStartWithTwoEmptyPaths) {
    unsigned char storage[sizeof(CUserSettings)];
    // Filling the storage first makes a member that the constructor leaves unset show up as 0xCC
    // instead of as a zero that happened to be there.
    std::memset(storage, 0xCC, sizeof(storage));
    CUserSettings* user = new (storage) CUserSettings(0, 0);
    // Both sizes are pinned because a member added, removed or resized in the headers changes the
    // object layout that callers and library share.
    EXPECT_EQ(sizeof(CUserSettings), 528u);
    EXPECT_EQ(sizeof(CVeltoSettings), 1856u);
    EXPECT_STREQ(user->m_szFirstPath, "");
    EXPECT_STREQ(user->m_szSecondPath, "");
}

// What a caller passed shows in the library's own bytes of the object, and nowhere else.
TEST(ConforaSettings, ObjectsKeepTheArgumentsTheyWereConstructedWith) {
    struct Case {
        IT_SETTING_LOC location;
        unsigned long flags;
        int mode;
    };
    for (const Case& c : {Case{IT_SETTING_LOC_DEFAULT, 0, 0}, Case{IT_SETTING_LOC(1), 0, 0},
                          Case{IT_SETTING_LOC_DEFAULT, 1, 0}, Case{IT_SETTING_LOC_DEFAULT, 0, 1},
                          Case{IT_SETTING_LOC(7), 0xFFFFFFFFul, -2}}) {
        // The trace names the three arguments in a failure message, as all cases run through the
        // same expectations.
        SCOPED_TRACE(std::to_string(c.location) + ", " + std::to_string(c.flags) + ", " +
                     std::to_string(c.mode));
        alignas(CVeltoSettings) unsigned char veltoStorage[sizeof(CVeltoSettings)];
        std::memset(veltoStorage, 0xCC, sizeof(veltoStorage));
        CVeltoSettings* velto = new (veltoStorage) CVeltoSettings(c.location, c.flags, c.mode);
        const confora::VeltoConstruction kept = confora::ConstructionOf(*velto);
        EXPECT_EQ(kept.location, static_cast<std::uint32_t>(c.location));
        EXPECT_EQ(kept.flags, c.flags);
        EXPECT_EQ(kept.mode, c.mode);
        // Everything in m_data behind the kept arguments must be zero. The strings are built with
        // explicit lengths because the bytes contain NULs, at which a C string comparison would
        // stop.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(velto->m_data) + sizeof(kept),
                              sizeof(velto->m_data) - sizeof(kept)),
                  std::string(sizeof(velto->m_data) - sizeof(kept), '\0'));
        // An object made by placement new is not destroyed with its storage, so the destructor is
        // called by hand.
        velto->~CVeltoSettings();

        alignas(CUserSettings) unsigned char userStorage[sizeof(CUserSettings)];
        std::memset(userStorage, 0xCC, sizeof(userStorage));
        CUserSettings* user = new (userStorage) CUserSettings(c.flags, c.mode);
        EXPECT_EQ(confora::ConstructionOf(*user).flags, c.flags);
        EXPECT_EQ(confora::ConstructionOf(*user).mode, c.mode);
        const size_t pathBytes = sizeof(user->m_szFirstPath) + sizeof(user->m_szSecondPath);
        // The bytes are read from the start of the object, so this also requires the two paths to
        // be its first members, with no gap between them.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(userStorage), pathBytes),
                  std::string(pathBytes, '\0'))
            << "both paths empty, every byte";
    }
}

}  // namespace
