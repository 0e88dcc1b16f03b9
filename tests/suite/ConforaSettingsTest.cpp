// The settings library stand-in: items are the installation's registry values.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "suite/Confora.h"

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Velto\\Wireless\\Settings";

void SetText(const char* value, const std::string& text) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, value, REG_SZ, text.c_str(),
                              static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

TEST(ConforaSettings, TextItemIsReadWhenItFits) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT, 0, 0);
    char folder[260];
    std::memset(folder, 'x', sizeof(folder));
    ASSERT_EQ(settings.GetSetting(VELTO_SETTING_INSTALL_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_STREQ(folder, "C:\\Program Files\\Velto\\Wireless");
    ASSERT_EQ(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_STREQ(folder, "C:\\Program Files\\Velto\\Wireless");

    // 259 characters and the NUL fill the buffer exactly.
    const std::string longest = "C:\\" + std::string(256, 'a');
    SetText("0", longest);
    ASSERT_EQ(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_EQ(std::string(folder), longest);
}

TEST(ConforaSettings, TextItemThatCannotBeReadGivesANegativeResult) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT);
    char folder[260];

    SetText("0", "C:\\" + std::string(257, 'a'));  // one too long for the buffer
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);
    EXPECT_EQ(folder[0], '\0');

    ASSERT_EQ(RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, "0"), ERROR_SUCCESS);
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)), 0);

    // Item 431 is a number, not a text.
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, folder, sizeof(folder)),
              0);
    EXPECT_LT(settings.GetSetting(VELTO_SETTING_INSTALL_FOLDER, nullptr, 260), 0);
}

TEST(ConforaSettings, NumberItemIsWrittenOnlyWhenKnown) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT);
    int value = 1;
    EXPECT_EQ(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, &value), 0);
    EXPECT_EQ(value, 0);

    const DWORD refused = 7;
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, "431", REG_DWORD, &refused,
                              sizeof(refused)),
              ERROR_SUCCESS);
    EXPECT_EQ(settings.GetSetting(VELTO_SETTING_PUBLIC_API_AVAILABILITY, &value), 0);
    EXPECT_EQ(value, 7);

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
    std::memset(storage, 0xCC, sizeof(storage));
    CUserSettings* user = new (storage) CUserSettings(0, 0);
    EXPECT_EQ(sizeof(CUserSettings), 528u);
    EXPECT_EQ(sizeof(CVeltoSettings), 1856u);
    EXPECT_STREQ(user->m_szFirstPath, "");
    EXPECT_STREQ(user->m_szSecondPath, "");
}

}  // namespace
