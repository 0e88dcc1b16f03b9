// A caller of Corvanel.dll from outside: built with the public headers only and linked with the
// library's import library (and with the settings library, whose own members it also calls), it
// builds, copies and destroys the exported classes through the library's exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <typeinfo>

#include "ConforaSettings.h"
#include "CorvanelError.h"

namespace {

// Checks the binary contract that callers of the exported error and settings classes rely on:
// object sizes, field offsets, zeroed texts, copying and destruction. Several tests build objects
// by placement new in storage prefilled with a pattern, then compare raw memory as well as the
// accessors' answers. Small classes derived from the error class fill its texts or count
// destructions as a caller's own class could. The double-byte tests run only under code page 932.
// The settings library's folder has to be set before the first call into the exported library, so
// main does that ahead of the tests.
static_assert(sizeof(_evt_error) == 784, "the size with which callers allocate the object");
static_assert(sizeof(CUserSettings) == 528 && sizeof(CVeltoSettings) == 1856,
              "the sizes with which callers allocate the objects");

constexpr std::size_t kCodesAt = 8;  // after the virtual table pointer
// Two 4-byte longs fill bytes 8 to 15, and the texts then follow without gaps: 16 + 256 = 272, 272
// + 256 = 528, and 528 + 256 = 784, the size of the whole object.
constexpr std::size_t kSourceAt = 16;
constexpr std::size_t kErrorMessageAt = 272;
constexpr std::size_t kDescriptionAt = 528;
constexpr std::size_t kTextSize = 256;

// Storage for an object, filled with a pattern that a constructor must overwrite.
template <typename T>
struct alignas(T) Storage {
    // Aligned for T, so placement new may build in it. No destructor of T runs on its own; a test
    // that wants one calls it.
    unsigned char bytes[sizeof(T)];
    // Two storages start out identical, so bytes that neither constructor writes still compare
    // equal, while a field that only one of them sets to zero shows up against 0xCC.
    Storage() { std::memset(bytes, 0xCC, sizeof(bytes)); }
};

template <typename T>
const unsigned char* BytesOf(const T& object) {
    return reinterpret_cast<const unsigned char*>(&object);
}

// Everything but the virtual table pointer.
std::string DataOf(const _evt_error& error) {
    // The explicit length keeps the NULs and whatever lies behind them. The virtual table pointer
    // is left out because it differs between a derived object and its base copy; members added by
    // a derived class lie past sizeof(_evt_error) and are not read.
    return std::string(reinterpret_cast<const char*>(BytesOf(error)) + kCodesAt,
                       sizeof(_evt_error) - kCodesAt);
}

// An error whose every text byte is set, the ones after each NUL too, as a class of the caller
// may set them.
class FilledError : public _evt_error {
public:
    FilledError() : _evt_error(-2147024891L, 0x80000001UL) {
        // Each field gets its own text and its own filler letter, so a copy that swapped or
        // shifted fields would not compare equal.
        Fill(m_szSource, "origin", 's');
        Fill(m_szErrorMessage, "message", 'm');
        Fill(m_szDescription, "description", 'd');
    }

private:
    // Taking the array by reference makes sizeof(field) the full 256 bytes and lets no field of
    // another size compile.
    static void Fill(char (&field)[kTextSize], const char* text, char rest) {
        // The filler goes in first, as it would otherwise erase the text. "origin" and its NUL
        // take 7 bytes, leaving 249 letters that a copy stopping at the NUL would lose.
        std::memset(field, rest, sizeof(field));
        std::memcpy(field, text, std::strlen(text) + 1);
    }
};

// Counts destructions in an int that the test owns and that must outlive the object. The override
// on the destructor compiles only while the base destructor is virtual.
class CountedError : public _evt_error {
public:
    explicit CountedError(int* destroyed) : _evt_error(1, 1), m_destroyed(destroyed) {}
    ~CountedError() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

void ExpectSameAnswers(_evt_error& copy, _evt_error& original) {
    EXPECT_EQ(copy.error(), original.error());
    EXPECT_EQ(copy.SpecificErrorCode(), original.SpecificErrorCode());
    EXPECT_STREQ(copy.Source(), original.Source());
    EXPECT_STREQ(copy.ErrorMessage(), original.ErrorMessage());
    EXPECT_STREQ(copy.Description(), original.Description());
    // The string checks above stop at the first NUL; this one alone sees the bytes behind it.
    EXPECT_EQ(DataOf(copy), DataOf(original)) << "every byte of the codes and texts";
}

TEST(ExportedErrorClass, NewObjectHoldsItsCodesAndEmptyTextsInItsLayout) {
    Storage<_evt_error> storage;
    _evt_error* error = new (storage.bytes) _evt_error(-5, 7);
    EXPECT_EQ(error->error(), -5);
    EXPECT_EQ(error->SpecificErrorCode(), 7);
    EXPECT_STREQ(error->Source(), "");
    EXPECT_STREQ(error->ErrorMessage(), "");
    EXPECT_STREQ(error->Description(), "");

    const unsigned char* raw = storage.bytes;
    long codes[2];
    std::memcpy(codes, raw + kCodesAt, sizeof(codes));
    EXPECT_EQ(codes[0], -5);
    EXPECT_EQ(codes[1], 7);
    // Compares addresses, not texts: the accessor must point into the object itself, at the
    // expected offset.
    EXPECT_EQ(error->Source(), reinterpret_cast<const char*>(raw + kSourceAt));
    EXPECT_EQ(error->ErrorMessage(), reinterpret_cast<const char*>(raw + kErrorMessageAt));
    EXPECT_EQ(error->Description(), reinterpret_cast<const char*>(raw + kDescriptionAt));
    // One comparison covers the three adjoining texts, 768 bytes from offset 16 to the end of the
    // object at 784.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + kSourceAt), 3 * kTextSize),
              std::string(3 * kTextSize, '\0'))
        << "all 256 bytes of each text are zeroed";
    // Placement new has no matching delete, so the destructor is called by hand and the storage
    // goes with the scope.
    error->~_evt_error();

    _evt_error* onHeap = new _evt_error(static_cast<long>(0x80043305UL), 0xFFFFFFFFUL);
    EXPECT_EQ(onHeap->error(), static_cast<long>(0x80043305UL));
    // The code is passed unsigned and read back signed: the 32 bits of 0xFFFFFFFF are -1.
    EXPECT_EQ(onHeap->SpecificErrorCode(), -1);
    delete onHeap;
}

TEST(ExportedErrorClass, SourceKeepsUpTo255BytesAndIgnoresNull) {
    _evt_error error(0, 0);
    // Taken before any text is set; the checks below use it to show that the text changes in place
    // and never moves.
    const char* source = error.Source();
    error.source("Corvanel");
    EXPECT_STREQ(source, "Corvanel") << "the pointer shows later changes";
    error.source(nullptr);
    EXPECT_STREQ(error.Source(), "Corvanel");

    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // A field of 256 bytes holds 255 and a NUL, so 255 fits whole and 256 loses its last letter.
    // The empty text comes last, when the field still holds 255 letters that it has to clear.
    for (const Case& c : {Case{255, 255}, Case{256, 255}, Case{1000, 255}, Case{0, 0}}) {
        SCOPED_TRACE(c.length);
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        error.source(text.c_str());
        EXPECT_EQ(std::string(error.Source()), text.substr(0, c.kept));
        EXPECT_EQ(error.Source(), source);
    }
}

TEST(ExportedErrorClass, CopiesCarryEveryByteOfTheTexts) {
    FilledError filled;
    _evt_error& original = filled;
    // Shows that the filled fields are the ones the accessors read; otherwise the copies below
    // could agree on empty texts.
    ASSERT_STREQ(original.ErrorMessage(), "message");

    _evt_error onStack(original);
    ExpectSameAnswers(onStack, original);

    _evt_error* onHeap = new _evt_error(original);
    ExpectSameAnswers(*onHeap, original);
    delete onHeap;

    FilledError derived(filled);  // copies through the base class's copy constructor
    ExpectSameAnswers(derived, original);

    // Starts with other codes and empty texts, so whatever matches afterwards came from the
    // assignment.
    _evt_error assigned(3, 4);
    _evt_error& result = (assigned = original);
    EXPECT_EQ(&result, &assigned);
    ExpectSameAnswers(assigned, original);

    // DataOf returns its own copy of the bytes, so this snapshot stays as it was while the object
    // is assigned to itself.
    const std::string before = DataOf(assigned);
    _evt_error& self = assigned;
    assigned = self;
    EXPECT_EQ(DataOf(assigned), before);
}

TEST(ExportedErrorClass, DestroysThroughItsVirtualTableAndIsKnownByType) {
    int destroyed = 0;
    _evt_error* error = new CountedError(&destroyed);
    // The static type is the base class, so the derived destructor is reached only through the
    // virtual table; a count of 1 also rules out a second run.
    delete error;
    EXPECT_EQ(destroyed, 1);

    try {
        throw FilledError();
    } catch (_evt_error& caught) {
        EXPECT_EQ(caught.error(), -2147024891L);
        EXPECT_STREQ(caught.Description(), "description");
        // Catching by reference keeps the thrown object whole. Caught by value it would be sliced
        // to _evt_error, and typeid would name that class.
        EXPECT_EQ(typeid(caught), typeid(FilledError));
    }
}

TEST(ExportedSettingsHelpers, DefaultConstructorsBuildAsTheSettingsLibraryDoesWithZeros) {
    Storage<CUserSettings> byDefault;
    Storage<CUserSettings> withZeros;
    new (byDefault.bytes) CUserSettings();
    new (withZeros.bytes) CUserSettings(0, 0);
    EXPECT_EQ(std::memcmp(byDefault.bytes, withZeros.bytes, sizeof(CUserSettings)), 0);

    Storage<CVeltoSettings> veltoByDefault;
    Storage<CVeltoSettings> veltoWithZeros;
    CVeltoSettings* velto = new (veltoByDefault.bytes) CVeltoSettings();
    CVeltoSettings* veltoZeros = new (veltoWithZeros.bytes) CVeltoSettings(IT_SETTING_LOC_DEFAULT, 0, 0);
    EXPECT_EQ(std::memcmp(veltoByDefault.bytes, veltoWithZeros.bytes, sizeof(CVeltoSettings)), 0);
    velto->~CVeltoSettings();
    veltoZeros->~CVeltoSettings();

    // Arrays and objects on the stack and the heap are built by the same constructor.
    CUserSettings* several = new CUserSettings[3];
    // Heap memory has no 0xCC prefill, unlike the storage compared with, so this match also needs
    // the constructor to write every byte. The last element shows that the constructor ran along
    // the whole array.
    EXPECT_EQ(std::memcmp(&several[2], withZeros.bytes, sizeof(CUserSettings)), 0);
    delete[] several;
    CVeltoSettings onStack;
    EXPECT_EQ(std::memcmp(&onStack, veltoWithZeros.bytes, sizeof(CVeltoSettings)), 0);
    CVeltoSettings* onHeap = new CVeltoSettings;
    EXPECT_EQ(std::memcmp(onHeap, veltoWithZeros.bytes, sizeof(CVeltoSettings)), 0);
    delete onHeap;
}

// The settings library keeps what its constructors were given, so an object built with any other
// value differs from the default-built one: the default constructors pass nothing but zeros.
TEST(ExportedSettingsHelpers, DefaultConstructorsPassNoOtherValue) {
    Storage<CUserSettings> userByDefault;
    new (userByDefault.bytes) CUserSettings();
    struct UserCase {
        unsigned long flags;
        int mode;
    };
    // Each case moves one argument away from zero, so a difference can be put down to that
    // argument. All-ones values stand beside 1 to cover the high bits.
    for (const UserCase& c : {UserCase{1, 0}, UserCase{0, 1}, UserCase{0xFFFFFFFFul, 0},
                              UserCase{0, -1}}) {
        SCOPED_TRACE(std::to_string(c.flags) + ", " + std::to_string(c.mode));
        Storage<CUserSettings> other;
        new (other.bytes) CUserSettings(c.flags, c.mode);
        EXPECT_NE(std::memcmp(userByDefault.bytes, other.bytes, sizeof(CUserSettings)), 0);
    }

    Storage<CVeltoSettings> veltoByDefault;
    CVeltoSettings* velto = new (veltoByDefault.bytes) CVeltoSettings();
    struct VeltoCase {
        IT_SETTING_LOC location;
        unsigned long flags;
        int mode;
    };
    for (const VeltoCase& c :
         {VeltoCase{IT_SETTING_LOC(1), 0, 0}, VeltoCase{IT_SETTING_LOC_DEFAULT, 1, 0},
          VeltoCase{IT_SETTING_LOC_DEFAULT, 0, 1}, VeltoCase{IT_SETTING_LOC_DEFAULT, 0, -1}}) {
        SCOPED_TRACE(std::to_string(c.location) + ", " + std::to_string(c.flags) + ", " +
                     std::to_string(c.mode));
        Storage<CVeltoSettings> other;
        CVeltoSettings* built = new (other.bytes) CVeltoSettings(c.location, c.flags, c.mode);
        EXPECT_NE(std::memcmp(veltoByDefault.bytes, other.bytes, sizeof(CVeltoSettings)), 0);
        built->~CVeltoSettings();
    }
    // Destroyed only after the loop, which compares every case with this object's bytes.
    velto->~CVeltoSettings();
}

template <typename Settings>
void ExpectAssignmentCopiesEveryByte(Settings& target, Settings& source) {
    unsigned char* raw = reinterpret_cast<unsigned char*>(&source);
    // Neighbouring bytes differ and the values wrap at 256: byte 36 gets 253, byte 37 gets 260 -
    // 256 = 4. The pattern overwrites a live object that is destroyed later, so this helper suits
    // only types whose assignment and destructor follow no pointer held in the object.
    for (std::size_t i = 0; i < sizeof(Settings); ++i) raw[i] = static_cast<unsigned char>(i * 7 + 1);
    Settings& result = (target = source);
    EXPECT_EQ(&result, &target);
    EXPECT_EQ(std::memcmp(&target, &source, sizeof(Settings)), 0);

    Settings& self = target;
    target = self;
    EXPECT_EQ(std::memcmp(&target, &source, sizeof(Settings)), 0);
}

TEST(ExportedSettingsHelpers, AssignmentsCopyEveryByte) {
    CUserSettings user;
    CUserSettings userSource;
    ExpectAssignmentCopiesEveryByte(user, userSource);
    CVeltoSettings velto;
    CVeltoSettings veltoSource;
    ExpectAssignmentCopiesEveryByte(velto, veltoSource);
}

TEST(ExportedSettingsHelpers, SetPathsCopiesEachPathCutTo259Bytes) {
    CUserSettings user;
    // Marks the bytes that SetPaths must leave alone; the last check finds them unchanged after
    // full, cut, null and empty paths.
    std::memset(user.m_reserved, 0x5A, sizeof(user.m_reserved));
    std::string first(259, 'f');
    std::string second(300, 's');
    // The first path fits exactly with its NUL, the second is 41 bytes too long. &text[0] gives a
    // writable pointer, and the string is NUL-terminated behind it.
    user.SetPaths(&first[0], &second[0]);
    EXPECT_EQ(std::string(user.m_szFirstPath), first);
    EXPECT_EQ(std::string(user.m_szSecondPath), second.substr(0, 259));

    // A null path leaves its field as it was.
    std::string other = "C:\\Other";
    user.SetPaths(nullptr, &other[0]);
    EXPECT_EQ(std::string(user.m_szFirstPath), first);
    EXPECT_STREQ(user.m_szSecondPath, "C:\\Other");
    user.SetPaths(&other[0], nullptr);
    EXPECT_STREQ(user.m_szFirstPath, "C:\\Other");
    EXPECT_STREQ(user.m_szSecondPath, "C:\\Other");
    std::string empty;
    // For an empty string &empty[0] points at its NUL, so this is a valid empty path: it clears
    // the field, where a null pointer leaves it.
    user.SetPaths(&empty[0], &empty[0]);
    EXPECT_STREQ(user.m_szFirstPath, "");
    EXPECT_STREQ(user.m_szSecondPath, "");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(user.m_reserved), sizeof(user.m_reserved)),
              std::string(sizeof(user.m_reserved), '\x5A'))
        << "the settings library's own bytes";
}

// Under a double-byte ANSI code page (932, run with a Japanese locale), cuts never end in half of
// a character.
class DoubleByteTexts : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
    }
    const std::string kNou = "\x94\x5C";  // U+80FD, its trail byte is a backslash
};

TEST_F(DoubleByteTexts, SetPathsNeverSplitsACharacter) {
    CUserSettings user;
    std::string split = std::string(258, 'a') + kNou;  // the character would take bytes 258 and 259
    std::string fits = std::string(257, 'a') + kNou;   // 259 bytes
    user.SetPaths(&split[0], &fits[0]);
    // Byte 259 would be the lead byte 0x94 alone, so the whole character goes and the result is
    // one byte shorter than the limit.
    EXPECT_EQ(std::string(user.m_szFirstPath), std::string(258, 'a'));
    EXPECT_EQ(std::string(user.m_szSecondPath), fits);
}

TEST_F(DoubleByteTexts, SourceNeverSplitsACharacter) {
    _evt_error error(0, 0);
    // 254 + 2 = 256 bytes exceed the limit of 255, so the character is dropped; below, 253 + 2 =
    // 255 fits and keeps it.
    error.source((std::string(254, 'a') + kNou).c_str());
    EXPECT_EQ(std::string(error.Source()), std::string(254, 'a'));
    error.source((std::string(253, 'a') + kNou).c_str());
    EXPECT_EQ(std::string(error.Source()), std::string(253, 'a') + kNou);
}

}  // namespace

int main(int argc, char** argv) {
    // As a host of the suite does: the settings library lies in the folder that "QuarinBinDir"
    // names, and Corvanel.dll binds it at its first call.
    char folder[MAX_PATH] = {};
    // Size in bytes, and overwritten by the call. A missing value or a longer path makes the call
    // fail, and the search order then stays as it is.
    DWORD size = sizeof(folder);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velto\\Wireless", "QuarinBinDir", RRF_RT_REG_SZ,
                     nullptr, folder, &size) == ERROR_SUCCESS) {
        SetDllDirectoryA(folder);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
