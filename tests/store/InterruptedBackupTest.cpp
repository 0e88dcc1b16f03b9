// An import's set-aside, its discard and its put-back stopped after each of their steps, as a
// crash would stop them, over an engine that writes a database only when it changes: the next
// open finds the database and its library backup as they were before the import or, once the
// discard has taken effect, as the import left them. The same when a step of the discard or the
// put-back fails because a file cannot be deleted or moved: then the import's result tells
// which of the two the next open finds.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <tuple>

#include "store/DatabaseBackup.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"
#include "win32/UniqueHandle.h"

using storetest::Bytes;
using storetest::DatabaseFiles;
using storetest::Profiles;

namespace {

const std::string kFolder = "C:\\interrupted\\";
const std::string kDatabase = kFolder + "db.enc";
const std::string kBackup = kDatabase + DB_LIBRARY_BACKUP_SUFFIX;
const std::string kSetAside = kDatabase + DB_SET_ASIDE_SUFFIX;
const std::string kSetAsideBackup = kBackup + DB_SET_ASIDE_SUFFIX;
const std::string kFiles[] = {kDatabase, kBackup, kSetAside, kSetAsideBackup};
const Profiles kProfilesBefore = storetest::MakeProfiles(1, 6, 31);
const Profiles kProfilesImported = storetest::MakeProfiles(20, 4, 32);
const Bytes kBackupBefore(150, 0xB0);
const Bytes kBackupImported(90, 0xB1);

enum class DatabaseFile { Holds, Missing, OfNoBytes };

struct Start {
    const char* name;
    DatabaseFile database;
    bool backup;
};

const Start kStarts[] = {
    {"DatabaseAndBackup", DatabaseFile::Holds, true},
    {"DatabaseWithoutBackup", DatabaseFile::Holds, false},
    {"BackupWithoutDatabase", DatabaseFile::Missing, true},
    {"NeitherFile", DatabaseFile::Missing, false},
    {"DatabaseOfNoBytes", DatabaseFile::OfNoBytes, false},
    {"DatabaseOfNoBytesAndBackup", DatabaseFile::OfNoBytes, true},
};

void PrintTo(const Start& start, std::ostream* os) { *os << start.name; }

enum class Ending { Discard, PutBack };

void PrintTo(Ending ending, std::ostream* os) {
    *os << (ending == Ending::Discard ? "discard" : "put back");
}

// Thrown by the step hook where the operation is to stop.
struct Stopped {};
int g_stepsToGo = 0;
void CountStep() {
    if (--g_stepsToGo == 0) throw Stopped{};
}

// The file of a database of the engine that holds profiles.
Bytes DatabaseBytes(const Profiles& profiles) {
    const std::string path = kFolder + "made.enc";
    DeleteFileA(path.c_str());
    std::unique_ptr<CITProfileDbController> made(storetest::NewNamedController(nullptr));
    if (made->InitFromPath(path.c_str()) != 0 || made->Open(DB_OPEN_TIMEOUT_MS) != 0) return {};
    for (const auto& profile : profiles) {
        made->AddProfile(storetest::Key(profile.ProfileID).c_str(), &profile);
    }
    made->Close();
    Bytes bytes = storetest::ReadBytes(path);
    DeleteFileA(path.c_str());
    return bytes;
}

// What the next open of the database is to find.
struct Outcome {
    DatabaseFiles files;
    Profiles profiles;
};

// Lays a start's files, does an import's own writes and checks what the next open finds.
class ImportFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(storetest::ScriptedEngine::Load());
        storetest::ScriptedEngine::KeepInFiles();
        CreateDirectoryA(kFolder.c_str(), nullptr);
        m_before = DatabaseBytes(kProfilesBefore);
        m_imported = DatabaseBytes(kProfilesImported);
        ASSERT_FALSE(m_before.empty());
        ASSERT_FALSE(m_imported.empty());
    }
    void TearDown() override { SetDatabaseBackupStepHook(nullptr); }

    void Lay(const Start& start) {
        for (const std::string& path : kFiles) DeleteFileA(path.c_str());
        if (start.database != DatabaseFile::Missing) {
            ASSERT_TRUE(storetest::WriteBytes(
                kDatabase, start.database == DatabaseFile::Holds ? m_before : Bytes{}));
        }
        if (start.backup) {
            ASSERT_TRUE(storetest::WriteBytes(kBackup, kBackupBefore));
        }
    }

    // Right after Lay: what an import that did not take effect leaves.
    Outcome AsLaid(const Start& start) const {
        Outcome laid{DatabaseFiles::Of(kDatabase),
                     start.database == DatabaseFile::Holds ? kProfilesBefore : Profiles{}};
        // A file of no bytes holds no database: it comes back as none.
        if (start.database == DatabaseFile::OfNoBytes) laid.files.hasDatabase = false;
        return laid;
    }

    // What an import that took effect leaves.
    Outcome Imported() const {
        return {DatabaseFiles{true, m_imported, true, kBackupImported, false}, kProfilesImported};
    }

    // The import's own writes, each a step that a crash may follow.
    void WriteImport(void (*step)()) {
        ASSERT_TRUE(storetest::WriteBytes(kDatabase, m_imported));
        step();
        ASSERT_TRUE(storetest::WriteBytes(kBackup, kBackupImported));
        step();
    }

    void ExpectNextOpenFinds(const Outcome& expected) {
        std::unique_ptr<CITProfileDbController> next(storetest::NewNamedController(nullptr));
        ASSERT_EQ(next->InitFromPath(kDatabase.c_str()), 0u);
        ASSERT_EQ(next->Open(DB_OPEN_TIMEOUT_MS), 0);
        EXPECT_TRUE(storetest::SameProfiles(storetest::ListAll(*next), expected.profiles));
        ASSERT_EQ(next->Close(), 0);
        const DatabaseFiles after = DatabaseFiles::Of(kDatabase);
        EXPECT_EQ(after.hasDatabase, expected.files.hasDatabase);
        EXPECT_EQ(after.database, expected.files.database);
        EXPECT_EQ(after.hasBackup, expected.files.hasBackup);
        EXPECT_EQ(after.backup, expected.files.backup);
        EXPECT_FALSE(after.hasSetAside);
    }

    Bytes m_before, m_imported;
};

class InterruptedBackup : public ImportFilesTest,
                          public testing::WithParamInterface<std::tuple<Start, Ending>> {};

TEST_P(InterruptedBackup, TheNextOpenFindsTheFilesFromBeforeOrAfterTheImport) {
    const Start& start = std::get<0>(GetParam());
    const Ending ending = std::get<1>(GetParam());
    bool finished = false;
    for (int stopAfter = 1; !finished; ++stopAfter) {
        SCOPED_TRACE("stopped after step " + std::to_string(stopAfter));
        ASSERT_LT(stopAfter, 20) << "the steps never end";
        Lay(start);
        if (HasFatalFailure()) return;
        Outcome expected = AsLaid(start);

        DatabaseBackupFiles files;
        ASSERT_TRUE(files.Name(kDatabase.c_str()));
        g_stepsToGo = stopAfter;
        SetDatabaseBackupStepHook(CountStep);
        bool ended = false;  // the discard or the put-back has begun
        try {
            ASSERT_EQ(files.SetAside(), 0u);
            WriteImport(CountStep);
            if (HasFatalFailure()) return;
            ended = true;
            ASSERT_EQ(ending == Ending::Discard ? files.Discard() : files.PutBack(), 0u);
            finished = true;
        } catch (const Stopped&) {
        }
        SetDatabaseBackupStepHook(nullptr);
        // The deletion of the set-aside database is the moment a discard takes effect.
        if (ending == Ending::Discard && ended && !storetest::Exists(kSetAside)) {
            expected = Imported();
        }

        ExpectNextOpenFinds(expected);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, InterruptedBackup,
    testing::Combine(testing::ValuesIn(kStarts), testing::Values(Ending::Discard, Ending::PutBack)),
    [](const testing::TestParamInfo<std::tuple<Start, Ending>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Ending::Discard ? "ThenDiscard" : "ThenPutBack");
    });

// Ways to make a file impossible to delete or move: open without delete sharing (a sharing
// violation), or read-only (access denied on delete; a move takes the attribute along).
enum class Way { HeldOpen, ReadOnly };

void PrintTo(Way way, std::ostream* os) { *os << (way == Way::HeldOpen ? "held open" : "read-only"); }

// Blocks one file after a given step of the discard or the put-back (0: before the first), and
// lets it go again, wherever it has moved.
class Blocking {
public:
    Blocking(const std::string& file, Way way, int afterStep)
        : m_file(file), m_way(way), m_afterStep(afterStep) {
        if (m_afterStep == 0) Block();
    }
    ~Blocking() { LetGo(); }
    Blocking(const Blocking&) = delete;
    Blocking& operator=(const Blocking&) = delete;

    void Step() {
        if (++m_steps == m_afterStep) Block();
    }
    int Steps() const { return m_steps; }

    void LetGo() {
        m_hold.reset();
        // A file moves only between its own name and its set-aside name.
        for (const std::string& path : kFiles) {
            const DWORD attributes = GetFileAttributesA(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
                SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
            }
        }
    }

private:
    // A file that is not there at that moment is left alone.
    void Block() {
        if (m_way == Way::HeldOpen) {
            m_hold.reset(CreateFileA(m_file.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        } else {
            const DWORD attributes = GetFileAttributesA(m_file.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES) {
                SetFileAttributesA(m_file.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
            }
        }
    }

    const std::string m_file;
    const Way m_way;
    const int m_afterStep;
    int m_steps = 0;
    win32::UniqueFile m_hold;
};

Blocking* g_blocking = nullptr;
void StepBlocking() { g_blocking->Step(); }

class BlockedBackup : public ImportFilesTest,
                      public testing::WithParamInterface<std::tuple<Start, Ending, Way>> {};

// A step that fails leaves no import reported as done that the next open undoes, and no import
// reported as failed that stays.
TEST_P(BlockedBackup, TheImportStandsExactlyWhenItsResultSaysSo) {
    const Start& start = std::get<0>(GetParam());
    const Ending ending = std::get<1>(GetParam());
    const Way way = std::get<2>(GetParam());
    for (const std::string& file : kFiles) {
        // Until the ending has fewer steps than the one to block after.
        bool reached = true;
        for (int afterStep = 0; reached; ++afterStep) {
            SCOPED_TRACE(file + " blocked after step " + std::to_string(afterStep));
            ASSERT_LT(afterStep, 20) << "the steps never end";
            Lay(start);
            if (HasFatalFailure()) return;
            const Outcome before = AsLaid(start);

            DatabaseBackupFiles files;
            ASSERT_TRUE(files.Name(kDatabase.c_str()));
            ASSERT_EQ(files.SetAside(), 0u);
            WriteImport([] {});
            if (HasFatalFailure()) return;

            // The end of an import; one whose exchange failed only puts back.
            ResultCode result = E_FAIL;
            {
                Blocking blocking(file, way, afterStep);
                g_blocking = &blocking;
                SetDatabaseBackupStepHook(StepBlocking);
                if (ending == Ending::Discard) result = files.Discard();
                if (result != 0) files.PutBack();
                SetDatabaseBackupStepHook(nullptr);
                g_blocking = nullptr;
                reached = blocking.Steps() >= afterStep;
            }

            SCOPED_TRACE("the import's result: " + std::to_string(result));
            ExpectNextOpenFinds(ending == Ending::Discard && result == 0 ? Imported() : before);
            if (HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, BlockedBackup,
    testing::Combine(testing::ValuesIn(kStarts), testing::Values(Ending::Discard, Ending::PutBack),
                     testing::Values(Way::HeldOpen, Way::ReadOnly)),
    [](const testing::TestParamInfo<std::tuple<Start, Ending, Way>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Ending::Discard ? "ThenDiscard" : "ThenPutBack") +
               (std::get<2>(info.param) == Way::HeldOpen ? "HeldOpen" : "ReadOnly");
    });

}  // namespace
