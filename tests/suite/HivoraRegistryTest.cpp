// The registry library stand-in (Hivora.dll as installed in the test prefix).
#include <gtest/gtest.h>
#include <windows.h>

#include "suite/Hivora.h"

namespace {

constexpr char kKey[] = "SOFTWARE\\Velto\\Wireless\\RegistryTest";
constexpr char kOtherKey[] = "SOFTWARE\\Velto\\Wireless\\RegistryTest\\Other";
// The default differs from each number the tests store (5, 1, 2 and 0xFFFFFFFE), so a returned
// default cannot pass for a stored value.
constexpr long kDefault = 77;

// RegSetKeyValueA creates the key if it is missing, so tests need no setup of their own before
// they write.
void WriteValue(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, name, type, data, size), ERROR_SUCCESS);
}

void WriteDWord(const char* key, const char* name, DWORD value) {
    WriteValue(key, name, REG_DWORD, &value, sizeof(value));
}

TEST(HivoraRegistry, GetDWordGivesTheStoredValueWithAllItsBits) {
    WriteDWord(kKey, "Small", 5);
    WriteDWord(kKey, "High", 0xFFFFFFFEu);
    CRegistryEx registry;
    ASSERT_NE(registry.OpenOnly(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS), 0);
    EXPECT_EQ(registry.GetDWord("Small", kDefault), 5);
    // As a signed 32-bit long the stored value reads as -2; the cast compares the bits instead of
    // the sign.
    EXPECT_EQ(static_cast<unsigned long>(registry.GetDWord("High", kDefault)), 0xFFFFFFFEu);
}

TEST(HivoraRegistry, GetDWordGivesTheDefaultForAValueThatIsNoDWord) {
    const char text[] = "5";
    // These bytes are what a DWORD of 5 looks like in memory, so REG_BINARY differs from a match
    // in its type alone, not in size or content.
    const unsigned char four[4] = {5, 0, 0, 0};
    const ULONGLONG eight = 5;
    WriteValue(kKey, "Text", REG_SZ, text, sizeof(text));
    WriteValue(kKey, "Binary", REG_BINARY, four, sizeof(four));
    WriteValue(kKey, "Quad", REG_QWORD, &eight, sizeof(eight));
    CRegistryEx registry;
    ASSERT_NE(registry.OpenOnly(HKEY_LOCAL_MACHINE, kKey, KEY_READ), 0);
    for (const char* name : {"Missing", "Text", "Binary", "Quad"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registry.GetDWord(name, kDefault), kDefault);
    }
}

TEST(HivoraRegistry, WithoutAnOpenKeyGetDWordGivesTheDefault) {
    // The value exists, so the defaults below come from the missing open key and not from a
    // missing value.
    WriteDWord(kKey, "Small", 5);
    CRegistryEx registry;
    EXPECT_EQ(registry.GetDWord("Small", kDefault), kDefault);

    // OpenOnly never creates the key.
    EXPECT_EQ(registry.OpenOnly(HKEY_LOCAL_MACHINE, kOtherKey, KEY_ALL_ACCESS), 0);
    EXPECT_EQ(registry.GetDWord("Small", kDefault), kDefault);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOtherKey, 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);

    ASSERT_NE(registry.OpenOnly(HKEY_LOCAL_MACHINE, kKey, KEY_READ), 0);
    registry.Close();
    EXPECT_EQ(registry.GetDWord("Small", kDefault), kDefault);
    // Closing a second time, with no key open, must do no harm.
    registry.Close();
}

TEST(HivoraRegistry, OpenOnlyReplacesTheKeyOpenedBefore) {
    WriteDWord(kKey, "Value", 1);
    WriteDWord(kOtherKey, "Value", 2);
    CRegistryEx registry;
    ASSERT_NE(registry.OpenOnly(HKEY_LOCAL_MACHINE, kKey, KEY_READ), 0);
    // No Close comes between the two opens. The values 1 and 2 tell which key answers.
    ASSERT_NE(registry.OpenOnly(HKEY_LOCAL_MACHINE, kOtherKey, KEY_READ), 0);
    EXPECT_EQ(registry.GetDWord("Value", kDefault), 2);

    // A failed open leaves no key open.
    EXPECT_EQ(registry.OpenOnly(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velto\\NoSuchKey", KEY_READ), 0);
    EXPECT_EQ(registry.GetDWord("Value", kDefault), kDefault);
}

}  // namespace
