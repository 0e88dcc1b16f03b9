// The secure database engine within one process: records, order, persistence, the bytes it hands
// out, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "suite/vaultrec/EngineResults.h"
#include "tests/suite/FileReplaceRecording.h"
#include "tests/suite/VaultrecTestSupport.h"

using namespace vaultrectest;

namespace {

// Base fixture of all tests here: each one gets a fresh folder and a database path in it, plus
// helpers that write numbered records and read a file back through a separate engine object.
class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        folder = FreshFolder("vaultrec");
        // File names are appended to folder directly, so it has to end with a separator.
        path = folder + "db.enc";
    }

    // Saves the records "1".."count" with data RecordData(n) into the open engine.
    static void SaveNumbered(CSecureDbEngine& engine, int count, int first = 1) {
        // Keys run from first to first + count - 1: SaveNumbered(engine, 1, 6) saves just "6". A
        // failed ASSERT_EQ ends this helper but not the test that called it.
        for (int n = first; n < first + count; ++n) {
            const Bytes data = RecordData(n);
            ASSERT_EQ(engine.Save(std::to_string(n).c_str(), kVersion, data.data(), 20, kTable), 0);
        }
    }

    // The listing that SaveNumbered with the same arguments should leave, in the order of saving:
    // Numbered(2, 2) is "2", "3".
    static Listing Numbered(int count, int first = 1) {
        Listing listing;
        for (int n = first; n < first + count; ++n)
            listing.emplace_back(std::to_string(n), RecordData(n));
        return listing;
    }

    // A small database at path holding "1" and "2", closed.
    void MakeSmallDatabase() {
        // Two saves follow the open, so the file also has a ".bak" beside it when this returns;
        // RefusedOpenTest compares against that backup.
        TestEngine engine;
        ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
        SaveNumbered(engine, 2);
        ASSERT_EQ(engine.Close(), 0);
    }

    // Reads a database through an engine object of its own, so the result comes from the file and
    // not from the memory of the engine under test. That engine must have closed the same path
    // first, or this open waits out its 3000 ms and fails.
    Listing ReadBack(const std::string& where, const char* passphrase = kPassphrase) {
        TestEngine engine(passphrase);
        // A failed open gives a listing with one impossible key instead of an empty one, so it
        // cannot pass for a database without records.
        if (engine.Open(kOpenCode, where.c_str(), 3000) != 0) return {{"<open failed>", {}}};
        Listing listing = ListRecords(engine);
        engine.Close();
        return listing;
    }

    std::string folder;
    std::string path;
};

TEST_F(EngineTest, MissingFileOpensAsEmptyDatabaseAndExistsAfterwards) {
    TestEngine engine;
    ASSERT_FALSE(FileExists(path));
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(engine.GetRecordCount(kTable), 0u);
    char key[256] = {};
    // With no record in the table there is no first key, and the call reports that as a failure.
    EXPECT_NE(engine.GetFirstRecordID(key, 255, kTable), 0);
    ASSERT_EQ(engine.Close(), 0);
    // A database without any record must still be a file that opens; ReadBack would otherwise give
    // its "<open failed>" entry.
    EXPECT_EQ(ReadBack(path), Listing{});
}

TEST_F(EngineTest, MissingFolderFailsAndCreatesNothing) {
    TestEngine engine;
    const std::string nowhere = folder + "absent\\db.enc";
    EXPECT_NE(engine.Open(kOpenCode, nowhere.c_str(), 3000), 0);
    EXPECT_FALSE(FileExists(folder + "absent"));
    // The failed open leaves the object without a database, so there is nothing to close.
    EXPECT_NE(engine.Close(), 0);
}

TEST_F(EngineTest, SaveGetUpdateDeleteAndCount) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 3);
    EXPECT_EQ(engine.GetRecordCount(kTable), 3u);
    EXPECT_EQ(engine.Exists("2", kTable), 1);
    EXPECT_EQ(engine.Exists("4", kTable), 0);

    Bytes data(20);
    ASSERT_EQ(engine.Get("2", data.data(), 20, kTable), 0);
    EXPECT_EQ(data, RecordData(2));

    const Bytes changed = RecordData(99);
    // Update replaces the data of a record that exists; the Get after it reads from the open
    // engine, while ReadBack at the end checks the file.
    EXPECT_EQ(engine.Update("2", changed.data(), 20, kTable), 0);
    ASSERT_EQ(engine.Get("2", data.data(), 20, kTable), 0);
    EXPECT_EQ(data, changed);

    EXPECT_EQ(engine.Delete("1", kTable), 0);
    EXPECT_EQ(engine.Exists("1", kTable), 0);
    EXPECT_EQ(engine.GetRecordCount(kTable), 2u);
    ASSERT_EQ(engine.Close(), 0);

    // "1" is deleted, so the listing starts with "2", which carries the updated data in its old
    // place.
    EXPECT_EQ(ReadBack(path), (Listing{{"2", changed}, {"3", RecordData(3)}}));
}

TEST_F(EngineTest, EachCallRefusesWhatDoesNotFitTheRecordSet) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 1);
    // This copy of the file is the baseline: the refused calls below must leave it the same byte
    // for byte.
    const Bytes before = ReadBytes(path);
    const Bytes other = RecordData(7);
    Bytes data(20);

    // Save accepts only a new key, while Update and Delete accept only an existing one. A caller
    // that does not know which applies has to ask Exists first, as ApplyCrashStep does.
    EXPECT_EQ(engine.Save("1", kVersion, other.data(), 20, kTable), vaultrec::kErrExists);
    EXPECT_EQ(engine.Update("9", other.data(), 20, kTable), vaultrec::kErrNotFound);
    EXPECT_EQ(engine.Delete("9", kTable), vaultrec::kErrNotFound);
    EXPECT_EQ(engine.Get("9", data.data(), 20, kTable), vaultrec::kErrNotFound);
    EXPECT_NE(engine.Save(nullptr, kVersion, other.data(), 20, kTable), 0);
    EXPECT_NE(engine.Save("", kVersion, other.data(), 20, kTable), 0);
    EXPECT_NE(engine.Save("x", kVersion, nullptr, 20, kTable), 0);
    // Exists has no error answer here: a null key counts as a record that is not there.
    EXPECT_EQ(engine.Exists(nullptr, kTable), 0);
    EXPECT_EQ(ReadBytes(path), before);  // no refused call wrote the file

    // The stored data must fit the caller's buffer whole; bytes beyond it stay as they were.
    Bytes small(19, 0xEE);
    EXPECT_EQ(engine.Get("1", small.data(), 19, kTable), vaultrec::kErrBufferTooSmall);
    // The 20-byte record does not fit into 19 bytes, and the refused call copies nothing, not even
    // the part that would fit.
    EXPECT_EQ(small, Bytes(19, 0xEE));
    Bytes large(24, 0xEE);
    ASSERT_EQ(engine.Get("1", large.data(), 24, kTable), 0);
    EXPECT_EQ(Bytes(large.begin(), large.begin() + 20), RecordData(1));
    EXPECT_EQ(Bytes(large.begin() + 20, large.end()), Bytes(4, 0xEE));
}

TEST_F(EngineTest, KeysAreComparedByteForByteAndTablesAreSeparate) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    // Three different contents show which record answers: "key" and "Key" share table 1, and a
    // second "key" lives in table 2.
    const Bytes a = RecordData(1), b = RecordData(2), c = RecordData(3);
    ASSERT_EQ(engine.Save("key", kVersion, a.data(), 20, 1), 0);
    ASSERT_EQ(engine.Save("Key", kVersion, b.data(), 20, 1), 0);
    ASSERT_EQ(engine.Save("key", kVersion, c.data(), 20, 2), 0);
    EXPECT_EQ(engine.GetRecordCount(1), 2u);
    EXPECT_EQ(engine.GetRecordCount(2), 1u);
    EXPECT_EQ(engine.GetRecordCount(3), 0u);
    EXPECT_EQ(ListRecords(engine, 2), (Listing{{"key", c}}));
    EXPECT_EQ(engine.Delete("key", 2), 0);
    // The same key was just deleted from table 2; the one in table 1 must not go with it.
    EXPECT_EQ(engine.Exists("key", 1), 1);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_EQ(ReadBack(path), (Listing{{"key", a}, {"Key", b}}));
}

TEST_F(EngineTest, ListingFollowsFirstSaveAndSurvivesReopen) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    for (const char* key : {"3", "1", "2"}) {
        // The data is derived from the character code of the key, which is why the expected
        // listing below uses RecordData('2') and not RecordData(2).
        const Bytes data = RecordData(key[0]);
        ASSERT_EQ(engine.Save(key, kVersion, data.data(), 20, kTable), 0);
    }
    const Bytes changed = RecordData(100);
    ASSERT_EQ(engine.Update("1", changed.data(), 20, kTable), 0);  // keeps its place
    ASSERT_EQ(engine.Delete("3", kTable), 0);
    const Bytes again = RecordData(101);
    ASSERT_EQ(engine.Save("3", kVersion, again.data(), 20, kTable), 0);  // saved anew: last
    // Traced through: the saves give 3, 1, 2; the update of "1" moves nothing; the delete leaves
    // 1, 2; and the new save puts "3" at the end.
    const Listing expected{{"1", changed}, {"2", RecordData('2')}, {"3", again}};
    EXPECT_EQ(ListRecords(engine), expected);

    // The record enumeration gives the same order.
    Bytes data(20);
    std::vector<Bytes> records;
    for (int r = engine.GetFirstRecord(data.data(), 20, kTable); r == 0;
         r = engine.GetNextRecord(data.data(), 20, kTable)) {
        records.push_back(data);
    }
    EXPECT_EQ(records, (std::vector<Bytes>{changed, RecordData('2'), again}));
    ASSERT_EQ(engine.Close(), 0);

    EXPECT_EQ(ReadBack(path), expected);
    // Close returns the object to a state from which it can open again, without a new
    // EnableEncryption.
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);  // the same object, reopened
    EXPECT_EQ(ListRecords(engine), expected);
}

TEST_F(EngineTest, EnumerationCursorsSurviveChangesAndStopAtTheEnd) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 3);
    char key[256] = {};
    ASSERT_EQ(engine.GetFirstRecordID(key, 255, kTable), 0);
    EXPECT_STREQ(key, "1");
    ASSERT_EQ(engine.Delete("1", kTable), 0);  // the record under the cursor goes
    // The cursor stood on "1", which is gone. The next key must be "2": starting over would be
    // just as wrong as skipping to "3".
    ASSERT_EQ(engine.GetNextRecordID(key, 255, kTable), 0);
    EXPECT_STREQ(key, "2");
    ASSERT_EQ(engine.GetNextRecordID(key, 255, kTable), 0);
    EXPECT_STREQ(key, "3");
    EXPECT_NE(engine.GetNextRecordID(key, 255, kTable), 0);
    // Asked again past the end, the enumeration keeps failing and does not wrap round to the first
    // key.
    EXPECT_NE(engine.GetNextRecordID(key, 255, kTable), 0);
    EXPECT_NE(engine.GetNextRecordID(key, 255, 2), 0);  // a cursor of another table

    // A record that does not fit is not handed out, and the cursor stays before it.
    Bytes data(20);
    EXPECT_EQ(engine.GetFirstRecord(data.data(), 10, kTable), vaultrec::kErrBufferTooSmall);
    ASSERT_EQ(engine.GetNextRecord(data.data(), 20, kTable), 0);
    // "1" was deleted, so "2" is the first record. The failed GetFirstRecord has set the cursor
    // before it, and GetNextRecord therefore gives "2" and not "3".
    EXPECT_EQ(data, RecordData(2));
}

TEST_F(EngineTest, KeyBuffersReceiveAtMostSizeMinusOneCharacters) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    const Bytes data = RecordData(1);
    ASSERT_EQ(engine.Save("abcdef", kVersion, data.data(), 20, kTable), 0);
    char key[8];
    memset(key, 'x', sizeof(key));
    // A size of 4 leaves room for "abc" and the NUL in key[3]; key[4] must keep its 'x'. The call
    // still answers 0, so the result does not tell a caller that the key was cut.
    ASSERT_EQ(engine.GetFirstRecordID(key, 4, kTable), 0);
    EXPECT_STREQ(key, "abc");
    EXPECT_EQ(key[4], 'x');
    // With size 0 there is no room even for the terminator, so this is a failure and not an empty
    // key.
    EXPECT_NE(engine.GetFirstRecordID(key, 0, kTable), 0);
    EXPECT_NE(engine.GetFirstRecordID(nullptr, 255, kTable), 0);
}

TEST_F(EngineTest, RecordsPersistAcrossEngineObjects) {
    {
        TestEngine first;
        ASSERT_EQ(first.Open(kOpenCode, path.c_str(), 3000), 0);
        SaveNumbered(first, 5);
        // The second object opens the same path, which it could not do while the first still held
        // it.
        ASSERT_EQ(first.Close(), 0);
    }
    TestEngine second;
    ASSERT_EQ(second.Open(kOpenCode, path.c_str(), 3000), 0);
    EXPECT_EQ(second.GetRecordCount(kTable), 5u);
    // Saves "6" alone, to show that a reopened database can be extended and that the new record
    // goes behind the five loaded ones.
    SaveNumbered(second, 1, 6);
    ASSERT_EQ(second.Close(), 0);
    EXPECT_EQ(ReadBack(path), Numbered(6));
}

TEST_F(EngineTest, CallsWithoutAnOpenDatabaseFail) {
    TestEngine engine;
    char key[256] = {};
    Bytes data = RecordData(1);
    // Starts at 5 so that the zero expected after the failed reads must come from the calls.
    unsigned long count = 5;
    EXPECT_NE(engine.Close(), 0);
    // GetRecordCount, Exists, IsLockedByAnotherUser and GetDatabaseFileSize answer 0 without an
    // open database, just as they can with one. That 0 is no sign of success, unlike the 0 of the
    // other calls.
    EXPECT_EQ(engine.GetRecordCount(kTable), 0u);
    EXPECT_EQ(engine.Exists("1", kTable), 0);
    EXPECT_NE(engine.GetFirstRecordID(key, 255, kTable), 0);
    EXPECT_NE(engine.GetNextRecordID(key, 255, kTable), 0);
    EXPECT_NE(engine.GetFirstRecord(data.data(), 20, kTable), 0);
    EXPECT_NE(engine.GetNextRecord(data.data(), 20, kTable), 0);
    EXPECT_NE(engine.Get("1", data.data(), 20, kTable), 0);
    EXPECT_NE(engine.Save("1", kVersion, data.data(), 20, kTable), 0);
    EXPECT_NE(engine.Update("1", data.data(), 20, kTable), 0);
    EXPECT_NE(engine.Delete("1", kTable), 0);
    EXPECT_NE(engine.LockRecord("1", kTable), 0);
    EXPECT_NE(engine.UnlockRecord("1", kTable), 0);
    EXPECT_EQ(engine.IsLockedByAnotherUser("1", kTable), 0);
    EXPECT_EQ(engine.GetDatabaseFileSize(), 0u);
    EXPECT_NE(engine.GetDatabaseBytes(DBE_READ_START_CURSOR, data.data(), 20, count), 0);
    // A reading loop takes DBE_LAST_CHUNK as the end of a good read, so a call without a database
    // must not answer it.
    EXPECT_NE(engine.GetDatabaseBytes(DBE_LAST_CHUNK, data.data(), 20, count), DBE_LAST_CHUNK);
    EXPECT_EQ(count, 0u);

    // Closed again after use, the same holds.
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    ASSERT_EQ(engine.Save("1", kVersion, data.data(), 20, kTable), 0);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_NE(engine.Close(), 0);
    EXPECT_EQ(engine.Exists("1", kTable), 0);
    EXPECT_NE(engine.Get("1", data.data(), 20, kTable), 0);
}

TEST_F(EngineTest, SecondOpenOfTheSameObjectFailsAndKeepsTheDatabaseOpen) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 1);
    // The refusal comes from the state of the object, so it applies even though the second path is
    // a different, unused one.
    EXPECT_EQ(engine.Open(kOpenCode, (folder + "other.enc").c_str(), 100),
              vaultrec::kErrAlreadyOpen);
    EXPECT_EQ(engine.Exists("1", kTable), 1);
    // A further save and the read back show that the refused open switched neither the path nor
    // the records.
    SaveNumbered(engine, 1, 2);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_EQ(ReadBack(path), Numbered(2));
}

TEST_F(EngineTest, RecordLocksBelongToThisObject) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 2);
    // A lock needs an existing record, and an unlock needs a lock that is held.
    EXPECT_NE(engine.LockRecord("9", kTable), 0);
    EXPECT_NE(engine.UnlockRecord("1", kTable), 0);
    ASSERT_EQ(engine.LockRecord("1", kTable), 0);
    // Locking again what this object already holds succeeds, but locks are not counted: the single
    // unlock below releases the record, and the second one fails.
    EXPECT_EQ(engine.LockRecord("1", kTable), 0);
    EXPECT_EQ(engine.IsLockedByAnotherUser("1", kTable), 0);
    const Bytes data = RecordData(5);
    // The holder of a lock is not shut out by it and can still change the record.
    EXPECT_EQ(engine.Update("1", data.data(), 20, kTable), 0);
    EXPECT_EQ(engine.UnlockRecord("1", kTable), 0);
    EXPECT_NE(engine.UnlockRecord("1", kTable), 0);

    // A deleted record's lock goes with it, as the caller does not unlock after a delete.
    ASSERT_EQ(engine.LockRecord("2", kTable), 0);
    ASSERT_EQ(engine.Delete("2", kTable), 0);
    EXPECT_NE(engine.UnlockRecord("2", kTable), 0);
    ASSERT_EQ(engine.Close(), 0);
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    EXPECT_NE(engine.UnlockRecord("1", kTable), 0);  // Close dropped the rest
}

TEST_F(EngineTest, EveryChangeKeepsThePreviousFileAsBackup) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 1);
    // The state after the first save; the second save must move exactly these bytes into the
    // backup.
    const Bytes afterFirst = ReadBytes(path);
    SaveNumbered(engine, 1, 2);
    EXPECT_EQ(ReadBytes(path + ".bak"), afterFirst);
    const Bytes afterSecond = ReadBytes(path);
    ASSERT_EQ(engine.Delete("1", kTable), 0);
    // Only one generation is kept: the backup now holds the state after the second save, and the
    // one after the first is gone.
    EXPECT_EQ(ReadBytes(path + ".bak"), afterSecond);
    ASSERT_EQ(engine.Close(), 0);

    // The backup is a database of its own, with the records before the last change.
    const std::string copy = folder + "restored.enc";
    // The backup is opened under a third name, so its contents must not depend on the path they
    // were written to.
    ASSERT_TRUE(WriteBytes(copy, ReadBytes(path + ".bak")));
    EXPECT_EQ(ReadBack(copy), Numbered(2));
    // Numbered(1, 2) is the single record "2", as "1" was deleted last.
    EXPECT_EQ(ReadBack(path), Numbered(1, 2));
}

TEST_F(EngineTest, EnablingOtherEncryptionWhileOpenServesOnlyTheNextOpen) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 1);
    EXPECT_NE(engine.EnableEncryption("other", 9, 9), 0);
    SaveNumbered(engine, 1, 2);  // still written with the key it was opened with
    ASSERT_EQ(engine.Close(), 0);
    // The call above returned a failure, yet it replaced what the next Open uses: this object can
    // no longer open its own file, while ReadBack with the original passphrase can.
    EXPECT_NE(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    EXPECT_EQ(ReadBack(path), Numbered(2));
}

// A change whose file cannot be written fails, and leaves both the file and the records in
// memory as they were: the next change writes the set without it.
struct FailedChange {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture and get all they need
    // as arguments.
    int (*apply)(CSecureDbEngine& engine);
};

// GoogleTest finds PrintTo by argument-dependent lookup and shows this name in messages instead of
// the bytes of the struct.
void PrintTo(const FailedChange& change, std::ostream* out) { *out << change.name; }

// What keeps the new file from being written.
enum class WriteFault { kNewFileCannotBeMade, kFlushFails };

void PrintTo(WriteFault fault, std::ostream* out) {
    *out << (fault == WriteFault::kFlushFails ? "flush fails" : "new file cannot be made");
}

// Each run gets one change and one fault, so every kind of change is tried against every kind of
// fault.
class FailedChangeTest : public EngineTest,
                         public testing::WithParamInterface<std::tuple<FailedChange, WriteFault>> {};

TEST_P(FailedChangeTest, IsUndoneInMemoryAndOnDisk) {
    const auto& [change, fault] = GetParam();
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 2);
    // Taken after two saves, so that both the database and a backup exist and a change to either
    // would show.
    const Bytes before = ReadBytes(path);
    const Bytes backupBefore = ReadBytes(path + ".bak");
    {
        // The block limits the fault to one change: the destructor of the recording turns failing
        // flushes off, so that the save further down can succeed.
        FileReplaceRecording recording;
        ASSERT_TRUE(recording.Recording());
        if (fault == WriteFault::kFlushFails) {
            FileReplaceRecording::FailFlushes(true);
        } else {
            // A directory that already has the name of the new file keeps the engine from creating
            // a file there.
            ASSERT_TRUE(CreateDirectoryA((path + ".new").c_str(), nullptr));
        }

        EXPECT_NE(change.apply(engine), 0);
        for (const std::string& call : FileReplaceRecording::Calls()) {
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // that the entry is a rename.
            EXPECT_NE(call.rfind("Move(", 0), 0u) << "renamed after a failed write: " << call;
        }
    }
    if (fault == WriteFault::kNewFileCannotBeMade) {
        // The directory has to go before the check that no ".new" is left and before the next
        // save, which needs that name.
        ASSERT_TRUE(RemoveDirectoryA((path + ".new").c_str()));
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ReadBytes(path + ".bak"), backupBefore);
    EXPECT_FALSE(FileExists(path + ".new"));
    // The open engine itself is asked here: records changed in memory before the failed write must
    // have been put back.
    EXPECT_EQ(ListRecords(engine), Numbered(2));

    SaveNumbered(engine, 1, 3);
    ASSERT_EQ(engine.Close(), 0);
    // The later save writes the whole set, so a change undone only on disk would come out here:
    // "9" would be present, "1" would have other data or "2" would be missing.
    EXPECT_EQ(ReadBack(path), Numbered(3));
}

// Three changes combined with two faults make six tests.
INSTANTIATE_TEST_SUITE_P(
    Changes, FailedChangeTest,
    testing::Combine(
        testing::Values(
            FailedChange{"Save",
                         [](CSecureDbEngine& engine) {
                             // The test saves "1" and "2" beforehand, so "9" is new and the save
                             // is valid in itself. Were it refused as a duplicate, the expected
                             // failure would have nothing to do with the write.
                             const Bytes data = RecordData(9);
                             return engine.Save("9", kVersion, data.data(), 20, kTable);
                         }},
            FailedChange{"Update",
                         [](CSecureDbEngine& engine) {
                             const Bytes data = RecordData(9);
                             return engine.Update("1", data.data(), 20, kTable);
                         }},
            FailedChange{"Delete",
                         [](CSecureDbEngine& engine) { return engine.Delete("2", kTable); }}),
        testing::Values(WriteFault::kNewFileCannotBeMade, WriteFault::kFlushFails)),
    [](const testing::TestParamInfo<std::tuple<FailedChange, WriteFault>>& info) {
        // Test names may hold only letters, digits and underscores, so the suffix is spelled
        // without the spaces that PrintTo uses. An example is "SaveWhenTheFlushFails".
        const bool flushFails = std::get<1>(info.param) == WriteFault::kFlushFails;
        return std::string(std::get<0>(info.param).name) +
               (flushFails ? "WhenTheFlushFails" : "WhenTheNewFileCannotBeMade");
    });

// Every write of the database file flushes the new file, whole, before it renames it over the
// path: the rename may reach the disk before data that was never flushed.
struct DurableChange {
    const char* name;
    bool onExistingDatabase;  // else the change is the open that makes the database
    // The path is needed by the change that opens the database; the others work on the engine that
    // is already open and ignore it.
    int (*apply)(CSecureDbEngine& engine, const std::string& path);
};

void PrintTo(const DurableChange& change, std::ostream* out) { *out << change.name; }

class DurableChangeTest : public EngineTest, public testing::WithParamInterface<DurableChange> {};

TEST_P(DurableChangeTest, FlushesTheWholeNewFileBeforeItsRename) {
    const DurableChange& change = GetParam();
    TestEngine engine;
    // The preparation runs before the recording starts, so its own flushes and renames do not
    // appear in the list.
    if (change.onExistingDatabase) {
        ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
        SaveNumbered(engine, 2);
    }
    {
        FileReplaceRecording recording;
        ASSERT_TRUE(recording.Recording());
        ASSERT_EQ(change.apply(engine, path), 0);
        // The size is read from the finished file. A flush made before the last byte was written
        // would have recorded a smaller one and would not match.
        const size_t written = ReadBytes(path).size();
        ASSERT_GT(written, 0u);
        // The list must match exactly: one flush, then one rename, and nothing else. A backup made
        // through a further MoveFileExA, or a second flush, would fail this too.
        EXPECT_EQ(FileReplaceRecording::Calls(),
                  (std::vector<std::string>{FileReplaceRecording::FlushEntry(path + ".new", written),
                                            FileReplaceRecording::MoveEntry(path + ".new", path)}));
    }
    ASSERT_EQ(engine.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DurableChangeTest,
    testing::Values(
        DurableChange{"NewDatabase", false,
                      [](CSecureDbEngine& engine, const std::string& path) {
                          // No file exists yet, so this open has to write an empty database and
                          // goes through the same flush and rename as a change.
                          return engine.Open(kOpenCode, path.c_str(), 3000);
                      }},
        DurableChange{"Save", true,
                      [](CSecureDbEngine& engine, const std::string&) {
                          const Bytes data = RecordData(9);
                          return engine.Save("9", kVersion, data.data(), 20, kTable);
                      }},
        DurableChange{"Update", true,
                      [](CSecureDbEngine& engine, const std::string&) {
                          const Bytes data = RecordData(9);
                          return engine.Update("1", data.data(), 20, kTable);
                      }},
        DurableChange{"Delete", true,
                      [](CSecureDbEngine& engine, const std::string&) {
                          return engine.Delete("2", kTable);
                      }}),
    [](const testing::TestParamInfo<DurableChange>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, NewDatabaseWhoseFlushFailsIsNotOpenedAndLeavesNoFile) {
    TestEngine engine;
    {
        FileReplaceRecording recording;
        ASSERT_TRUE(recording.Recording());
        FileReplaceRecording::FailFlushes(true);
        // An open that cannot write the new database reports failure instead of going on with a
        // database that exists only in memory.
        EXPECT_NE(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    }
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(path + ".new"));
    EXPECT_NE(engine.Close(), 0);
    // Leaving the block turned the failure off. The same object can now open the path, which shows
    // that the failed attempt held on to nothing.
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    EXPECT_EQ(engine.GetRecordCount(kTable), 0u);
    ASSERT_EQ(engine.Close(), 0);
}

// The bytes handed out, in chunks of any size, are the file as on disk; written to another path
// they open with the same values.
class DatabaseBytesTest : public EngineTest, public testing::WithParamInterface<unsigned long> {};

TEST_P(DatabaseBytesTest, HandsOutTheFileInChunksThatReopenElsewhere) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 28);
    const Bytes onDisk = ReadBytes(path);
    // The reported size has to agree with the file, since a caller may use it to plan how much to
    // read.
    EXPECT_EQ(engine.GetDatabaseFileSize(), onDisk.size());

    const unsigned long chunkSize = GetParam();
    Bytes handedOut;
    // The buffer is exactly one chunk long, so the call may write no more than the size it was
    // given.
    std::vector<uint8_t> buffer(chunkSize);
    unsigned long count = 0;
    int cursor = DBE_READ_START_CURSOR;
    int result = 0;
    int calls = 0;
    do {
        result = engine.GetDatabaseBytes(cursor, buffer.data(), chunkSize, count);
        ASSERT_TRUE(result == 0 || result == DBE_LAST_CHUNK) << result;
        ASSERT_LE(count, chunkSize);
        // The bytes are appended before the result is looked at, because the call that answers
        // DBE_LAST_CHUNK can still deliver bytes.
        handedOut.insert(handedOut.end(), buffer.begin(), buffer.begin() + count);
        cursor = DBE_READ_NEXT_CURSOR;
        // Ends the test if the library never reports a last chunk. With chunks of one byte the
        // loop needs about one call per byte, so the file has to stay well below 100000 bytes.
        ASSERT_LT(++calls, 100000);
    } while (result == 0);
    EXPECT_EQ(handedOut, onDisk);
    ASSERT_EQ(engine.Close(), 0);

    const std::string elsewhere = folder + "imported.enc";
    // The copy is written under another name and opened by a new object, as a caller that exports
    // the bytes would do.
    ASSERT_TRUE(WriteBytes(elsewhere, handedOut));
    EXPECT_EQ(ReadBack(elsewhere), Numbered(28));
}

INSTANTIATE_TEST_SUITE_P(ChunkSizes, DatabaseBytesTest, testing::Values(1ul, 7ul, 1024ul, 15360ul));

TEST_F(EngineTest, DatabaseBytesNeedAStartAndStartOverAtCursorZero) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 1);
    const Bytes onDisk = ReadBytes(path);
    // Ten bytes more than the file needs, so that a single call can deliver all of it.
    Bytes buffer(onDisk.size() + 10);
    unsigned long count = 0;
    // Continuing is refused as long as no read has been started, and so is a cursor that is
    // neither start nor next.
    EXPECT_NE(engine.GetDatabaseBytes(DBE_READ_NEXT_CURSOR, buffer.data(), 15360, count), 0);
    EXPECT_NE(engine.GetDatabaseBytes(5, buffer.data(), 15360, count), 0);

    // The answer is 0 and not DBE_LAST_CHUNK, as more than these 10 bytes remain to be read.
    ASSERT_EQ(engine.GetDatabaseBytes(DBE_READ_START_CURSOR, buffer.data(), 10, count), 0);
    EXPECT_EQ(count, 10u);
    // Cursor 0 again: the first byte again, and the whole file in one last chunk.
    ASSERT_EQ(
        engine.GetDatabaseBytes(DBE_READ_START_CURSOR, buffer.data(), DWORD(buffer.size()), count),
        DBE_LAST_CHUNK);
    EXPECT_EQ(count, onDisk.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + count), onDisk);
    // Past the end: an empty last chunk.
    EXPECT_EQ(engine.GetDatabaseBytes(DBE_READ_NEXT_CURSOR, buffer.data(), 10, count),
              DBE_LAST_CHUNK);
    EXPECT_EQ(count, 0u);
}

// What the import does while it holds the database open: it renames the database and its
// backup aside, changes records, and then either discards or restores what it set aside.
class RenamesWhileOpenTest : public EngineTest {
protected:
    void SetUp() override {
        // The base must run first, as it sets the path that everything below uses.
        EngineTest::SetUp();
        ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
        SaveNumbered(engine, 3);  // two changes before: P.bak exists
        oldDatabase = ReadBytes(path);
        oldBackup = ReadBytes(path + ".bak");
        ASSERT_FALSE(oldBackup.empty());
        // Set aside (delete P.bak.tit; rename P.bak; delete P.tit; rename P).
        DeleteFileA((path + ".bak.tit").c_str());
        ASSERT_TRUE(MoveFileA((path + ".bak").c_str(), (path + ".bak.tit").c_str()));
        DeleteFileA((path + ".tit").c_str());
        // Both renames happen while the engine has the database open, so it must not keep a file
        // handle that forbids them.
        ASSERT_TRUE(MoveFileA(path.c_str(), (path + ".tit").c_str()));
        ASSERT_FALSE(FileExists(path));
        ASSERT_FALSE(FileExists(path + ".bak"));
    }

    TestEngine engine;
    Bytes oldDatabase;
    Bytes oldBackup;
};

TEST_F(RenamesWhileOpenTest, NextChangeWritesTheWholeSetAtThePathAndDiscardLeavesIt) {
    // Memory still holds 1, 2, 3 although nothing is at the path. The delete therefore writes a
    // new file with "2" and "3", not just the change.
    ASSERT_EQ(engine.Delete("1", kTable), 0);
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(ReadBack(path + ".tit"), Numbered(3));  // what was set aside stays untouched
    SaveNumbered(engine, 1, 4);

    // Discard: delete what was set aside.
    EXPECT_TRUE(DeleteFileA((path + ".bak.tit").c_str()));
    EXPECT_TRUE(DeleteFileA((path + ".tit").c_str()));
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_FALSE(FileExists(path + ".tit"));
    EXPECT_FALSE(FileExists(path + ".bak.tit"));
    // The delete left 2, 3 and the save added "4", so the file holds "2" to "4".
    EXPECT_EQ(ReadBack(path), Numbered(3, 2));
    // The library's backup is the file before the last change, written after the renames.
    const std::string copy = folder + "backup.enc";
    ASSERT_TRUE(WriteBytes(copy, ReadBytes(path + ".bak")));
    // The first change found no file to back up; the second backed up what the first had written,
    // which is "2" and "3".
    EXPECT_EQ(ReadBack(copy), Numbered(2, 2));
}

TEST_F(RenamesWhileOpenTest, RestorePutsTheOldFilesBackWhileOpen) {
    ASSERT_EQ(engine.Delete("2", kTable), 0);
    SaveNumbered(engine, 1, 4);
    // It takes both changes to get here: the delete writes the file again, and the save then turns
    // that file into the backup.
    ASSERT_TRUE(FileExists(path + ".bak"));

    // Restore (delete P.bak; rename P.bak.tit; delete P; rename P.tit), all while open.
    EXPECT_TRUE(DeleteFileA((path + ".bak").c_str()));
    EXPECT_TRUE(MoveFileA((path + ".bak.tit").c_str(), (path + ".bak").c_str()));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_TRUE(MoveFileA((path + ".tit").c_str(), path.c_str()));
    // The engine now remembers 1, 3, 4 while the restored file holds 1, 2, 3. If Close wrote its
    // records, it would undo the restore.
    ASSERT_EQ(engine.Close(), 0);  // writes nothing

    EXPECT_EQ(ReadBytes(path), oldDatabase);
    EXPECT_EQ(ReadBytes(path + ".bak"), oldBackup);
    EXPECT_FALSE(FileExists(path + ".tit"));
    EXPECT_FALSE(FileExists(path + ".bak.tit"));
    EXPECT_EQ(ReadBack(path), Numbered(3));
}

TEST_F(RenamesWhileOpenTest, ChangeWithNothingAtThePathMakesNoBackup) {
    SaveNumbered(engine, 1, 4);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(path + ".bak"));
    EXPECT_EQ(ReadBytes(path + ".bak.tit"), oldBackup);
    EXPECT_EQ(ReadBytes(path + ".tit"), oldDatabase);
}

// Two engine objects, one process: the open of one excludes the other, also on one thread.
TEST_F(EngineTest, SecondObjectWaitsOutItsTimeoutWhileTheFirstHoldsTheDatabase) {
    TestEngine first;
    TestEngine second;
    ASSERT_EQ(first.Open(kOpenCode, path.c_str(), 3000), 0);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(second.Open(kOpenCode, path.c_str(), 500), vaultrec::kErrLockTimeout);
    const ULONGLONG waited = GetTickCount64() - start;
    // The lower limit is 50 ms below the timeout, because GetTickCount64 advances in coarse steps.
    // The upper one catches an open that waits far longer than asked.
    EXPECT_GE(waited, 450u);
    EXPECT_LT(waited, 2000u);
    EXPECT_NE(second.Close(), 0);
    ASSERT_EQ(first.Close(), 0);
    // The first object still exists, so it was its Close that freed the database. With nobody
    // holding it, a timeout of 0 is enough.
    EXPECT_EQ(second.Open(kOpenCode, path.c_str(), 0), 0);
}

TEST_F(EngineTest, WaitingOpenOnAnotherThreadGetsTheDatabaseWhenTheHolderCloses) {
    TestEngine first;
    ASSERT_EQ(first.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(first, 1);
    // The -1 stays if the open never assigns a result. The thread writes both variables, and they
    // are read only after join, so they need no lock.
    int result = -1;
    Listing seen;
    std::thread waiter([&] {
        TestEngine second;
        result = second.Open(kOpenCode, path.c_str(), 10000);
        if (result == 0) seen = ListRecords(second);
    });
    // Gives the thread time to reach its Open and wait there. Its timeout of 10000 ms leaves ample
    // room for the steps that follow.
    Sleep(300);
    SaveNumbered(first, 1, 2);  // the waiter must see this change
    ASSERT_EQ(first.Close(), 0);
    waiter.join();
    EXPECT_EQ(result, 0);
    // Both records must be seen, so the waiting open has to read the file after it gets the
    // database and not before it starts to wait.
    EXPECT_EQ(seen, Numbered(2));
}

TEST_F(EngineTest, LockDoesNotHoldTheDatabaseFileItself) {
    TestEngine engine;
    ASSERT_EQ(engine.Open(kOpenCode, path.c_str(), 3000), 0);
    SaveNumbered(engine, 2);
    // Another reader can open the file with any sharing, and nothing holds it exclusively.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A share mode of 0 makes CreateFileA fail if anyone else has the file open for reading,
    // writing or deleting. Success shows that the engine excludes others by some means other than
    // a handle on this file.
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// Open refuses, and the file stays as it was, byte for byte.
class RefusedOpenTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeSmallDatabase();
        original = ReadBytes(path);
        originalBackup = ReadBytes(path + ".bak");
        // An empty original would let the loops over its bytes run zero times and pass without
        // testing anything.
        ASSERT_FALSE(original.empty());
    }

    // The engine must refuse the file as it is now, leave it unchanged, and no change reaches it.
    void ExpectRefused(CSecureDbEngine& engine, const Bytes& content) {
        // Any failure counts, whatever its code. The Save after it must fail as well, and the file
        // is compared a second time because a write by that Save or by Close would otherwise go
        // unnoticed.
        EXPECT_NE(engine.Open(kOpenCode, path.c_str(), 3000), 0);
        EXPECT_EQ(ReadBytes(path), content);
        const Bytes data = RecordData(9);
        EXPECT_NE(engine.Save("9", kVersion, data.data(), 20, kTable), 0);
        EXPECT_NE(engine.Close(), 0);
        EXPECT_EQ(ReadBytes(path), content);
        EXPECT_EQ(ReadBytes(path + ".bak"), originalBackup);
    }

    Bytes original;
    Bytes originalBackup;
};

TEST_F(RefusedOpenTest, WrongOpenCode) {
    TestEngine engine;
    EXPECT_EQ(engine.Open("A1B2C3D4-0000-4000-8000-0123456789AC", path.c_str(), 3000),
              vaultrec::kErrBadFile);
    EXPECT_EQ(engine.Open("", path.c_str(), 3000), vaultrec::kErrBadFile);
    EXPECT_NE(engine.Open(nullptr, path.c_str(), 3000), 0);
    EXPECT_EQ(ReadBytes(path), original);
    // The right code still opens the file with both records, so the refused attempts did it no
    // damage.
    EXPECT_EQ(ReadBack(path), Numbered(2));
}

TEST_F(RefusedOpenTest, WrongPassphrase) {
    // Three ways to lack the right passphrase: another one, an empty one, and an engine that was
    // never given any.
    TestEngine wrong("7C1D5E2A-93B4-4F60-8A1E-2B3C4D5E6F71");
    ExpectRefused(wrong, original);
    TestEngine empty("");
    ExpectRefused(empty, original);
    CSecureDbEngine never;  // no encryption enabled at all
    ExpectRefused(never, original);
    EXPECT_EQ(ReadBack(path), Numbered(2));
}

TEST_F(RefusedOpenTest, UnknownAlgorithmValues) {
    // The first number is the hash, the second the cipher. Cipher 3 comes with several hashes and
    // hash 1 with several ciphers, so checking just one of the two is not enough.
    const std::pair<unsigned long, unsigned long> pairs[] = {
        {0, 0}, {1, 0}, {0, 3}, {2, 3}, {1, 1}, {1, 2}, {1, 4}, {3, 1}, {0xFFFFFFFF, 3}};
    for (const auto& [hash, cipher] : pairs) {
        SCOPED_TRACE(std::to_string(hash) + "/" + std::to_string(cipher));
        CSecureDbEngine engine;
        EXPECT_NE(engine.EnableEncryption(kPassphrase, hash, cipher), 0);
        // EnableEncryption has already reported the failure, but a caller may ignore that, so Open
        // has to refuse by itself.
        ExpectRefused(engine, original);
        // Nor does a missing file become a database under unknown algorithms.
        const std::string fresh = folder + "fresh.enc";
        EXPECT_NE(engine.Open(kOpenCode, fresh.c_str(), 3000), 0);
        EXPECT_FALSE(FileExists(fresh));
    }
    EXPECT_EQ(ReadBack(path), Numbered(2));
}

TEST_F(RefusedOpenTest, TruncatedAtEveryLength) {
    TestEngine engine;
    // Length 0 is included: an empty file that exists must be refused, unlike a missing one, which
    // Open turns into a new database.
    for (size_t length = 0; length < original.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes cut(original.begin(), original.begin() + length);
        ASSERT_TRUE(WriteBytes(path, cut));
        ExpectRefused(engine, cut);
    }
    Bytes longer = original;
    // One extra byte at the end is refused too, so the engine has to account for the whole file
    // and not stop after the last part it needs.
    longer.push_back(0);
    ASSERT_TRUE(WriteBytes(path, longer));
    ExpectRefused(engine, longer);
}

TEST_F(RefusedOpenTest, AlteredByteAtEveryPosition) {
    TestEngine engine;
    for (size_t at = 0; at < original.size(); ++at) {
        // Flipping the lowest or the highest bit changes any byte: 0x00 becomes 0x01 or 0x80. Each
        // pass starts from the original, so exactly one byte differs.
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
            SCOPED_TRACE("offset " + std::to_string(at) + " xor " + std::to_string(flip));
            Bytes altered = original;
            altered[at] ^= flip;
            ASSERT_TRUE(WriteBytes(path, altered));
            ExpectRefused(engine, altered);
            if (HasFatalFailure()) return;
        }
    }
    // The last altered copy is still at the path, so the original has to be put back before it is
    // read.
    ASSERT_TRUE(WriteBytes(path, original));
    EXPECT_EQ(ReadBack(path), Numbered(2));
}

}  // namespace
