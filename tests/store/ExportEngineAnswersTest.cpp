// The export and the import against the scripted engine: how the engine's chunks and answers
// become the container and the result, and which engine calls the exchange makes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/ModuleConfig.h"
#include "api/TraceLogger.h"
#include "store/ExportContainer.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ScriptedControllerFixture.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"

using storetest::Bytes;
using storetest::ReadBytes;
using storetest::ScriptedEngine;
using storetest::Trace;
using storetest::Traces;
using storetest::WriteBytes;

namespace {

// The failure the tests script into an engine call. They expect the controller's own codes in its
// place, PROFILE_E_READ_FAILED from the export and kFail from the import, so this number must not
// reach a result.
constexpr int kEngineFailure = 105;
constexpr ResultCode kFail = static_cast<ResultCode>(E_FAIL);
const std::string kFolder = "C:\\exchange\\";
const std::string kContainer = kFolder + "profiles.qos";

// Repeatable bytes that need no stored sample. The cast keeps the low eight bits, so index 0 gives
// 5, index 1 gives 18 and index 20 gives 265 - 256 = 9; the sequence starts over every 256 bytes.
// Size 0 gives an empty vector.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t n = 0; n < size; ++n) bytes[n] = static_cast<uint8_t>(n * 13 + 5);
    return bytes;
}

class ScriptedExportTest : public storetest::ScriptedControllerTest {
protected:
    void SetUp() override {
        ScriptedControllerTest::SetUp();
        // The result is left unchecked because the call also fails when the folder already exists,
        // which serves the tests just as well.
        CreateDirectoryA(kFolder.c_str(), nullptr);
    }
};

TEST_F(ScriptedExportTest, ChunksGoIntoTheContainerAsTheEngineHandsThemOut) {
    struct Case {
        const char* what;
        size_t size;
        unsigned long chunk;
        unsigned emptyLastAt;  // the call that answers 37 with no bytes; 0 for none
        size_t copied;
        std::vector<std::string> calls;
    };
    // The first argument is 0 on the opening call and 1 on those that follow. The second is the
    // room offered, which stays 15360 even when the engine hands out only 50 bytes at a time.
    const std::string first = "GetDatabaseBytes(0,15360)";
    const std::string next = "GetDatabaseBytes(1,15360)";
    // 40000 bytes come as 15360 + 15360 + 9280, hence three calls. In the last case two chunks of
    // 50 arrive and the third call ends the database without bytes, so 100 of the 150 are copied
    // and the export still succeeds.
    const Case cases[] = {
        {"three chunks of the buffer's size at most", 40000, 15360, 0, 40000, {first, next, next}},
        {"the whole database in one", 1000, 15360, 0, 1000, {first}},
        {"an empty database", 0, 15360, 0, 0, {first}},
        {"an empty last chunk", 150, 50, 3, 100, {first, next, next}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes database = Pattern(c.size);
        ScriptedEngine::SetDatabaseBytes(database.data(), static_cast<unsigned long>(c.size),
                                         c.chunk);
        // Each round expects its own calls alone in the journal, so the watch is renewed before
        // the export.
        Watch();
        if (c.emptyLastAt) {
            ScriptedEngine::FailNth("GetDatabaseBytes", c.emptyLastAt, DBE_LAST_CHUNK);
        }
        ASSERT_EQ(m_controller->ExportDatabase(kContainer.c_str()), 0u);
        EXPECT_EQ(ScriptedEngine::Journal({"GetDatabaseBytes"}), c.calls);
        const Bytes container = ReadBytes(kContainer);
        // This has to stop the test on a mismatch: the slice below starts at the prefix size and
        // would run past the end of a shorter container.
        ASSERT_EQ(container.size(), EXPORT_CONTAINER_PREFIX_SIZE + c.copied);
        EXPECT_EQ(Bytes(container.begin() + EXPORT_CONTAINER_PREFIX_SIZE, container.end()),
                  Bytes(database.begin(), database.begin() + c.copied));
        EXPECT_TRUE(Traces(m_log).empty());
    }
}

// The engine hands out 1000 bytes but claims 12345. The export succeeds with the claim in its
// header, and the container is still 280 + 1000 = 1280 bytes long.
TEST_F(ScriptedExportTest, DatabaseSizeIsTheEngineAnswerAndIsNotCompared) {
    const Bytes database = Pattern(1000);
    ScriptedEngine::SetDatabaseBytes(database.data(), 1000, 15360);
    Watch();
    ScriptedEngine::AnswerAlways("GetDatabaseFileSize", 12345);
    ASSERT_EQ(m_controller->ExportDatabase(kContainer.c_str()), 0u);
    const Bytes container = ReadBytes(kContainer);
    ASSERT_EQ(container.size(), 1280u);
    uint32_t size = 0;
    // The size is the last four bytes of the 280-byte prefix, hence offset 276.
    std::memcpy(&size, container.data() + 276, sizeof(size));
    EXPECT_EQ(size, 12345u);
}

TEST_F(ScriptedExportTest, FailedChunkIsReadFailedAndKeepsTheFileThatWasThere) {
    const Bytes old = Pattern(777);
    ASSERT_TRUE(WriteBytes(kContainer, old));
    const Bytes database = Pattern(40000);
    ScriptedEngine::SetDatabaseBytes(database.data(), 40000, 15360);
    Watch();
    // The second of three chunks fails, after the first 15360 bytes have been handed out, so the
    // export has to give up halfway rather than before it began.
    ScriptedEngine::FailNth("GetDatabaseBytes", 2, kEngineFailure);

    EXPECT_EQ(m_controller->ExportDatabase(kContainer.c_str()), PROFILE_E_READ_FAILED);
    EXPECT_EQ(Traces(m_log), (std::vector<Trace>{{PROFILE_E_READ_FAILED, msg::kReadFailed}}));
    EXPECT_EQ(ReadBytes(kContainer), old);
    // Nothing but the old file in the folder.
    WIN32_FIND_DATAA found;
    // The search covers names that match *.tmp. INVALID_HANDLE_VALUE means no match and is the
    // wanted outcome; a handle exists to close only when the expectation has failed.
    HANDLE search = FindFirstFileA((kFolder + "*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST_F(ScriptedExportTest, DatabaseBytesNeedAFileToWriteTo) {
    const Bytes database = Pattern(100);
    ScriptedEngine::SetDatabaseBytes(database.data(), 100, 15360);
    Watch();
    EXPECT_EQ(m_controller->WriteDatabaseBytes(INVALID_HANDLE_VALUE), PROFILE_E_INVALID_PARAMETER);
    // The handle is refused before the engine is asked for its first chunk.
    EXPECT_TRUE(ScriptedEngine::Journal({"GetDatabaseBytes"}).empty());

    // A file that can only be read: the write fails.
    ASSERT_TRUE(WriteBytes(kContainer, {}));
    // OPEN_EXISTING needs the empty file written above. The handle itself is valid, so it gets
    // past the parameter check and fails only at the write.
    HANDLE readOnly = CreateFileA(kContainer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_controller->WriteDatabaseBytes(readOnly), PROFILE_E_WRITE_FAILED);
    CloseHandle(readOnly);
    // Both calls fall under one watch, so the two traces are expected together and in call order.
    const std::vector<Trace> expected = {{PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter},
                                         {PROFILE_E_WRITE_FAILED, msg::kWriteFailed}};
    EXPECT_EQ(Traces(m_log), expected);
}

// A container whose header names a key and algorithms of its own; its database bytes mean
// nothing to the scripted engine, whose databases live in memory.
void WriteScriptedContainer(const char* key) {
    QOS_EXPORT_PREAMBLE preamble = {EXPORT_FORMAT_VERSION, EXPORT_HEADER_SIZE};
    // Zeroing ends the key with a NUL and leaves the size field 0, although 500 database bytes
    // follow.
    QOS_EXPORT_HEADER header{};
    header.HashAlg = 5;  // values of its own, which the scripted engine takes as they come
    header.EncryptAlg = 6;
    // The key must fit its 260-byte field with the terminator, so 259 characters at most.
    std::strcpy(header.Key, key);
    Bytes bytes(sizeof(preamble) + sizeof(header));
    std::memcpy(bytes.data(), &preamble, sizeof(preamble));
    std::memcpy(bytes.data() + sizeof(preamble), &header, sizeof(header));
    const Bytes database = Pattern(500);
    bytes.insert(bytes.end(), database.begin(), database.end());
    ASSERT_TRUE(WriteBytes(kContainer, bytes));
}

TEST_F(ScriptedExportTest, ExchangeOpensTheContainersDatabaseWithItsKeyThenDeletesAndAdds) {
    Store(1);
    Store(2);
    WriteScriptedContainer("KEY-OF-THE-OTHER-INSTALLATION");
    Watch();

    EXPECT_EQ(m_controller->ImportDatabase(kContainer.c_str(), 0), 0u);
    EXPECT_EQ(ScriptedEngine::LastPassphrase(), "KEY-OF-THE-OTHER-INSTALLATION");
    // The only Open in the journal is the temporary database's: its passphrase and algorithms come
    // from the container, its open code from this installation.
    EXPECT_EQ(ScriptedEngine::LastOpenCode(), QosDbOpenCode());
    // The whole journal is compared, so an added or reordered call fails the test. Both records
    // are listed before the first is deleted, and the temporary engine outlives both phases.
    const std::vector<std::string> expected = {
        "EnableEncryption(1,3)",  // the controller set up again on its database
        "CSecureDbEngine()", "EnableEncryption(5,6)", "Open(3000)",
        // the delete phase on the current database
        "GetRecordCount(1)", "GetFirstRecordID(1)", "Get(1,1)", "GetNextRecordID(1)", "Get(1,2)",
        "GetNextRecordID(1)", "Exists(1,1)", "LockRecord(1,1)", "Delete(1,1)", "Exists(1,2)",
        "LockRecord(1,2)", "Delete(1,2)",
        // the add phase: the container's database holds nothing
        "GetRecordCount(1)", "Close()", "~CSecureDbEngine()"};
    EXPECT_EQ(ScriptedEngine::Journal(), expected);
}

TEST_F(ScriptedExportTest, ExchangeFailuresAreEFailAndKeepTheProfiles) {
    Store(1);
    WriteScriptedContainer("KEY");
    struct Case {
        const char* what;
        const char* call;
    };
    // The first Open is the temporary database's; the first Get is the delete phase's listing.
    for (const Case& c : {Case{"the temporary database does not open", "Open"},
                          Case{"a listed record cannot be read", "Get"}}) {
        SCOPED_TRACE(c.what);
        Watch();
        ScriptedEngine::FailNth(c.call, 1, kEngineFailure);
        EXPECT_EQ(m_controller->ImportDatabase(kContainer.c_str(), 0), kFail);
        // Even the failed listing comes before any change to the current database.
        EXPECT_TRUE(ScriptedEngine::Journal({"Delete", "Save"}).empty());
        // The temporary database is closed and its engine gone, whatever failed.
        const std::vector<std::string> journal = ScriptedEngine::Journal();
        EXPECT_EQ(journal.back(), "~CSecureDbEngine()");
        // PROFILE_E_ALREADY_EXISTS is the answer for a profile that is there. The second round
        // depends on it too, since its Get needs a record to read.
        EXPECT_EQ(m_controller->ProfileExists("1"), PROFILE_E_ALREADY_EXISTS);
    }
}

}  // namespace
