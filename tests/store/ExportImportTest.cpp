// Export containers and the import with its backup of the database files, against the installed
// secure database library.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api/ModuleConfig.h"
#include "api/PathChecks.h"
#include "api/TraceLogger.h"
#include "store/DatabaseBackup.h"
#include "store/ExportContainer.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ImportExportFixture.h"
#include "tests/store/LongFolders.h"
#include "tests/store/StoreTestSupport.h"
#include "win32/UniqueHandle.h"

using storetest::Bytes;
using storetest::DatabaseFiles;
using storetest::ImportExportTest;
using storetest::Key;
using storetest::kAllUsersDatabase;
using storetest::ListAll;
using storetest::MakeContainer;
using storetest::MakeProfiles;
using storetest::Profile;
using storetest::Profiles;
using storetest::ReadBytes;
using storetest::SameProfiles;
using storetest::Trace;
using storetest::Traces;
using storetest::WriteBytes;

namespace {

const std::string kFolder = storetest::kExchangeFolder;
const std::string kContainer = kFolder + "profiles.qos";
const std::string kSourceDatabase = kFolder + "source.enc";  // where containers are made
const std::string kSetAside = std::string(kAllUsersDatabase) + ".tit";
const std::string kBackup = std::string(kAllUsersDatabase) + ".bak";
const std::string kBackupSetAside = kBackup + ".tit";
constexpr ResultCode kFail = static_cast<ResultCode>(E_FAIL);
constexpr char kOtherPassphrase[] = "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0";

const Trace kInvalidParameter{PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter};

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::strcmp(found.cFileName, ".") && std::strcmp(found.cFileName, "..")) {
            names.insert(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string TempFolder() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof(folder), folder);
    return folder;
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

uint32_t GetU32(const Bytes& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// ---------------------------------------------------------------------------------------------
// The container.

TEST_F(ImportExportTest, ContainerIsPreambleHeaderAndTheDatabaseFile) {
    Store(MakeProfiles(1, 5, 1));
    m_log.Mark();
    ASSERT_EQ(m_controller->ExportDatabase(kContainer.c_str()), 0u);

    const Bytes container = ReadBytes(kContainer);
    const Bytes database = ReadBytes(kAllUsersDatabase);
    ASSERT_FALSE(database.empty());
    ASSERT_EQ(container.size(), EXPORT_CONTAINER_PREFIX_SIZE + database.size());
    const Bytes start = {0x78, 0, 0, 0, 0x10, 0x01, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0};
    EXPECT_EQ(Bytes(container.begin(), container.begin() + 16), start);
    // The passphrase, one NUL, zeros to the end of the field.
    const std::string passphrase = QosDbPassphrase();
    Bytes key(EXPORT_KEY_SIZE, 0);
    std::memcpy(key.data(), passphrase.data(), passphrase.size());
    EXPECT_EQ(Bytes(container.begin() + 16, container.begin() + 276), key);
    EXPECT_EQ(GetU32(container, 276), database.size());
    EXPECT_EQ(Bytes(container.begin() + 280, container.end()), database);
    EXPECT_TRUE(Traces(m_log).empty());
}

TEST_F(ImportExportTest, ExportReplacesAFileWhollyAndLeavesNothingBesideIt) {
    Store(MakeProfiles(1, 3, 2));
    ASSERT_TRUE(WriteBytes(kContainer, Bytes(100000, 0xAB)));
    const std::set<std::string> before = FolderEntries(kFolder);

    ASSERT_EQ(m_controller->ExportDatabase(kContainer.c_str()), 0u);
    EXPECT_EQ(ReadBytes(kContainer).size(),
              EXPORT_CONTAINER_PREFIX_SIZE + ReadBytes(kAllUsersDatabase).size());
    EXPECT_EQ(FolderEntries(kFolder), before);
}

// A failed export keeps the file that was at the path, and leaves no partial container.
TEST_F(ImportExportTest, FailedExportKeepsWhatWasThere) {
    const Bytes old(5000, 0x5A);
    ASSERT_TRUE(WriteBytes(kContainer, old));
    const std::string subfolder = kFolder + "a folder";
    ASSERT_TRUE(CreateDirectoryA(subfolder.c_str(), nullptr));
    const std::set<std::string> entries = FolderEntries(kFolder);

    std::unique_ptr<CITProfileDbController> unset(storetest::NewNamedController(&m_logger));
    struct Case {
        const char* what;
        CITProfileDbController* controller;
        const char* path;
        ResultCode result;
        std::vector<Trace> traces;
    };
    const Case cases[] = {
        {"a controller never set up", unset.get(), kContainer.c_str(), PROFILE_E_INVALID_PARAMETER,
         {kInvalidParameter}},
        {"a path that names a folder", m_controller.get(), subfolder.c_str(), kFail, {}},
        {"a folder that does not exist", m_controller.get(), "C:\\exchange\\none\\x.qos", kFail,
         {}},
        {"no path", m_controller.get(), nullptr, PROFILE_E_INVALID_PARAMETER, {kInvalidParameter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.Mark();
        EXPECT_EQ(c.controller->ExportDatabase(c.path), c.result);
        EXPECT_EQ(Traces(m_log), c.traces);
        EXPECT_EQ(ReadBytes(kContainer), old);
        EXPECT_EQ(FolderEntries(kFolder), entries);
        EXPECT_TRUE(storetest::IsFolder(subfolder));
        EXPECT_FALSE(storetest::Exists("C:\\exchange\\none"));
    }
}

// ---------------------------------------------------------------------------------------------
// Import of what export wrote.

// What is exported, and whether its database is more than the import copies in one piece.
struct RoundTripCase {
    const char* name;
    Profiles exported;
    bool beyondOneCopyBuffer;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// count profiles from ID 3 on, one with the top bit set (stored under "-2147483648") and ID 1.
Profiles ExportedProfiles(unsigned count) {
    Profiles exported = MakeProfiles(3, count, 3);
    exported.push_back(Profile(0x80000000u, G729_8kbps));
    exported.push_back(Profile(1, G711_64kbps));
    return exported;
}

const RoundTripCase kRoundTripCases[] = {
    {"AFewProfiles", ExportedProfiles(4), false},
    {"MoreThanOneCopyBuffer", ExportedProfiles(400), true},
};

class RoundTrip : public ImportExportTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, ImportGivesTheExportedProfilesBackWithTheirIds) {
    const RoundTripCase& c = GetParam();
    Store(c.exported);
    ASSERT_EQ(m_controller->ExportDatabase(kContainer.c_str()), 0u);
    const size_t databaseSize = ReadBytes(kContainer).size() - EXPORT_CONTAINER_PREFIX_SIZE;
    ASSERT_EQ(databaseSize > IMPORT_COPY_BUFFER_SIZE, c.beyondOneCopyBuffer) << databaseSize;
    ASSERT_EQ(m_controller->DeleteProfile("4"), 0u);
    Store({Profile(2)});
    const std::set<std::string> temporary = FolderEntries(TempFolder());

    EXPECT_EQ(Import(kContainer), 0u);
    EXPECT_TRUE(SameProfiles(Current(), c.exported));
    EXPECT_EQ(m_controller->ProfileExists("-2147483648"), PROFILE_E_ALREADY_EXISTS);
    EXPECT_TRUE(m_traces.empty());
    EXPECT_FALSE(DatabaseFiles::Of(kAllUsersDatabase).hasSetAside);
    // The copy of the container's database went with the import.
    EXPECT_EQ(FolderEntries(TempFolder()), temporary);

    // And again, over the same profiles.
    EXPECT_EQ(Import(kContainer), 0u);
    EXPECT_TRUE(SameProfiles(Current(), c.exported));
}

INSTANTIATE_TEST_SUITE_P(Export, RoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImportExportTest, ImportFromAnotherInstallationGivesItsProfiles) {
    const std::string ours = QosDbPassphrase();
    // The other installation: a passphrase of its own, a database of its own.
    ASSERT_TRUE(storetest::SetMachineText(storetest::kModuleConfigKey, "DbPassphrase",
                                          kOtherPassphrase));
    ReloadModuleConfigForTest();
    const Profiles theirs = MakeProfiles(10, 6, 4);
    ASSERT_TRUE(MakeContainer(kSourceDatabase, theirs, kContainer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadBytes(kContainer).data()) + 16),
              kOtherPassphrase);
    ASSERT_TRUE(storetest::SetMachineText(storetest::kModuleConfigKey, "DbPassphrase", ours));
    ReloadModuleConfigForTest();

    Store(MakeProfiles(1, 3, 5));
    EXPECT_EQ(Import(kContainer), 0u);
    EXPECT_TRUE(SameProfiles(Current(), theirs));
    // Ours stays a database of this installation.
    std::unique_ptr<CITProfileDbController> again(storetest::NewNamedController(nullptr));
    ASSERT_EQ(m_controller->Close(), 0);
    unsigned long exists = 1;
    ASSERT_EQ(again->InitDefault(&exists), 0u);
    ASSERT_EQ(again->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_TRUE(SameProfiles(ListAll(*again), theirs));
    EXPECT_EQ(again->Close(), 0);
    ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
}

// An empty database exchanged into an empty one still leaves its file, so that the next set-up
// does not take the installation for a new one.
TEST_F(ImportExportTest, EmptyIntoEmptyLeavesTheDatabaseFile) {
    ASSERT_TRUE(MakeContainer(kSourceDatabase, {}, kContainer));
    const DatabaseFiles before = DatabaseFiles::Of(kAllUsersDatabase);
    ASSERT_TRUE(before.hasDatabase);

    EXPECT_EQ(Import(kContainer), 0u);
    EXPECT_TRUE(Current().empty());
    EXPECT_TRUE(DatabaseFiles::Of(kAllUsersDatabase) == before);
    std::unique_ptr<CITProfileDbController> next(storetest::NewNamedController(nullptr));
    unsigned long exists = 1;
    ASSERT_EQ(next->InitDefault(&exists), 0u);
    EXPECT_EQ(exists, 1u);
}

TEST_F(ImportExportTest, ImportReachesTheDatabaseOfItsMode) {
    std::string itAdminPath;
    ASSERT_EQ(CProfileDbController::GetITAdminDatabasePath(itAdminPath), 1);
    const Profiles allUsers = MakeProfiles(1, 2, 6);
    Store(allUsers);
    const Profiles imported = MakeProfiles(20, 3, 7);
    ASSERT_TRUE(MakeContainer(kSourceDatabase, imported, kContainer));

    // The controller of IT Admin mode, importing with the flag set.
    ASSERT_EQ(m_controller->Close(), 0);
    std::unique_ptr<CITProfileDbController> itAdmin(storetest::NewNamedController(&m_logger));
    ASSERT_EQ(itAdmin->InitFromPath(itAdminPath.c_str()), 0u);
    ASSERT_EQ(itAdmin->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_EQ(itAdmin->ImportDatabase(kContainer.c_str(), 1), 0u);
    EXPECT_STREQ(itAdmin->GetDatabasePath(), itAdminPath.c_str());
    ASSERT_EQ(itAdmin->Close(), 0);
    ASSERT_EQ(itAdmin->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_TRUE(SameProfiles(ListAll(*itAdmin), imported));
    ASSERT_EQ(itAdmin->Close(), 0);
    EXPECT_FALSE(DatabaseFiles::Of(itAdminPath).hasSetAside);

    ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_TRUE(SameProfiles(Current(), allUsers));
    EXPECT_EQ(Import(kContainer, 0), 0u);
    EXPECT_TRUE(SameProfiles(Current(), imported));
    EXPECT_STREQ(m_controller->GetDatabasePath(), kAllUsersDatabase);
}

// ---------------------------------------------------------------------------------------------
// Containers of every kind: each gives its result, and every failure leaves the database files
// byte for byte as they were.

struct ContainerCase {
    const char* name;
    // Writes the container to import; false when it cannot.
    std::function<bool()> write;
    ResultCode result;
    std::vector<Trace> traces;
};

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

const Profiles kImported = MakeProfiles(40, 5, 8);

// The container of kImported, altered.
std::function<bool()> Altered(std::function<void(Bytes&)> alter) {
    return [alter] {
        if (!MakeContainer(kSourceDatabase, kImported, kContainer)) return false;
        Bytes bytes = ReadBytes(kContainer);
        alter(bytes);
        return WriteBytes(kContainer, bytes);
    };
}

std::function<bool()> Unaltered() {
    return Altered([](Bytes&) {});
}

const Trace kImportReadFailed{PROFILE_E_READ_FAILED, msg::kImportFailed};
const Trace kImportBadVersion{PROFILE_E_BAD_FILE_VERSION, msg::kImportFailed};

const ContainerCase kContainerCases[] = {
    {"Version120", Unaltered(), 0, {}},
    {"Version100", Altered([](Bytes& b) { PutU32(b, 0, 100); }), 0, {}},
    {"Version121", Altered([](Bytes& b) { PutU32(b, 0, 121); }), PROFILE_E_BAD_FILE_VERSION,
     {kImportBadVersion}},
    {"Version0", Altered([](Bytes& b) { PutU32(b, 0, 0); }), PROFILE_E_BAD_FILE_VERSION,
     {kImportBadVersion}},
    {"HeaderSize273", Altered([](Bytes& b) { PutU32(b, 4, 273); }), PROFILE_E_READ_FAILED,
     {kImportReadFailed}},
    // No header: an empty key and algorithm values 0, which open nothing.
    {"HeaderSize0", Altered([](Bytes& b) { PutU32(b, 4, 0); }), kFail, {}},
    {"HeaderSizeShort", Altered([](Bytes& b) { PutU32(b, 4, 200); }), kFail, {}},
    {"Empty", Altered([](Bytes& b) { b.clear(); }), PROFILE_E_READ_FAILED, {kImportReadFailed}},
    {"SevenBytes", Altered([](Bytes& b) { b.resize(7); }), PROFILE_E_READ_FAILED,
     {kImportReadFailed}},
    {"HeaderCut", Altered([](Bytes& b) { b.resize(100); }), PROFILE_E_READ_FAILED,
     {kImportReadFailed}},
    {"NoDatabase", Altered([](Bytes& b) { b.resize(EXPORT_CONTAINER_PREFIX_SIZE); }), kFail, {}},
    // A key that fills its 260 bytes is refused, never read past.
    {"KeyWithoutTerminator", Altered([](Bytes& b) { std::memset(b.data() + 16, 'K', 260); }),
     kFail, {kInvalidParameter}},
    {"WrongKey", Altered([](Bytes& b) { std::memcpy(b.data() + 16, kOtherPassphrase, 36); }),
     kFail, {}},
    {"OtherAlgorithms", Altered([](Bytes& b) { PutU32(b, 12, 2); }), kFail, {}},
    {"AlteredDatabaseByte", Altered([](Bytes& b) { b[b.size() - 30] ^= 0x01; }), kFail, {}},
    {"DatabaseCut", Altered([](Bytes& b) { b.pop_back(); }), kFail, {}},
    {"BytesBehindTheDatabase", Altered([](Bytes& b) { b.push_back(0); }), kFail, {}},
    // The size field is informative only.
    {"DatabaseSizeWrong", Altered([](Bytes& b) { PutU32(b, 276, 1); }), 0, {}},
    {"DuplicateIds",
     [] {
         return MakeContainer(kSourceDatabase, {Profile(40), Profile(41), Profile(40, G729_8kbps)},
                              kContainer, {"40", "41", "99"});
     },
     PROFILE_E_ALREADY_EXISTS,
     {{PROFILE_E_ALREADY_EXISTS, msg::kAlreadyExists}}},
    {"EmptyDatabase", [] { return MakeContainer(kSourceDatabase, {}, kContainer); }, 0, {}},
};

class ContainerKinds : public ImportExportTest,
                       public testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerKinds, EachGivesItsResultAndFailuresChangeNoFile) {
    const ContainerCase& c = GetParam();
    const Profiles before = MakeProfiles(1, 4, 9);
    Store(before);
    ASSERT_TRUE(c.write());
    const DatabaseFiles files = DatabaseFiles::Of(kAllUsersDatabase);
    ASSERT_TRUE(files.hasBackup);

    EXPECT_EQ(Import(kContainer), c.result);
    EXPECT_EQ(m_traces, c.traces);
    if (c.result == 0) {
        const bool empty = std::string(c.name) == "EmptyDatabase";
        EXPECT_TRUE(SameProfiles(Current(), empty ? Profiles{} : kImported));
        EXPECT_FALSE(DatabaseFiles::Of(kAllUsersDatabase).hasSetAside);
    } else {
        EXPECT_TRUE(DatabaseFiles::Of(kAllUsersDatabase) == files);
        EXPECT_TRUE(SameProfiles(Current(), before));
    }
}

INSTANTIATE_TEST_SUITE_P(Import, ContainerKinds, testing::ValuesIn(kContainerCases),
                         [](const testing::TestParamInfo<ContainerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImportExportTest, FailuresBeforeTheExchangeRestoreUntraced) {
    Store(MakeProfiles(1, 3, 10));
    const std::string folder = kFolder + "folder.qos";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(MakeContainer(kSourceDatabase, kImported, kContainer));

    // The controller of IT Admin mode, set up and open on its database with a few profiles; then
    // the settings item that names the IT administrator folder's parent moves to a folder that
    // does not exist, so the import cannot prepare that folder again.
    std::string itAdminPath;
    ASSERT_EQ(CProfileDbController::GetITAdminDatabasePath(itAdminPath), 1);
    std::unique_ptr<CITProfileDbController> itAdmin(storetest::NewNamedController(&m_logger));
    ASSERT_EQ(itAdmin->InitFromPath(itAdminPath.c_str()), 0u);
    ASSERT_EQ(itAdmin->Open(DB_OPEN_TIMEOUT_MS), 0);
    for (const auto& profile : MakeProfiles(20, 3, 11)) {
        ASSERT_EQ(itAdmin->AddProfile(Key(profile.ProfileID).c_str(), &profile), 0u);
    }
    ASSERT_TRUE(DatabaseFiles::Of(itAdminPath).hasBackup);
    ASSERT_TRUE(storetest::SetMachineText(storetest::kSettingsKey, "0", "C:\\no such folder"));

    struct Case {
        const char* what;
        CITProfileDbController* controller;
        std::string database;
        const char* path;
        int itAdmin;
        ResultCode result;
    };
    const Case cases[] = {
        {"no path", m_controller.get(), kAllUsersDatabase, nullptr, 0,
         PROFILE_E_INVALID_PARAMETER},
        {"no such file", m_controller.get(), kAllUsersDatabase, "C:\\exchange\\missing.qos", 0,
         PROFILE_E_FILE_OPEN_FAILED},
        {"a folder", m_controller.get(), kAllUsersDatabase, folder.c_str(), 0,
         PROFILE_E_FILE_OPEN_FAILED},
        {"an IT administrator folder that cannot be prepared", itAdmin.get(), itAdminPath,
         kContainer.c_str(), 1, PROFILE_E_UNEXPECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DatabaseFiles files = DatabaseFiles::Of(c.database);
        m_log.Mark();
        EXPECT_EQ(c.controller->ImportDatabase(c.path, c.itAdmin), c.result);
        EXPECT_TRUE(Traces(m_log).empty());
        EXPECT_TRUE(DatabaseFiles::Of(c.database) == files);
        EXPECT_STREQ(c.controller->GetDatabasePath(), c.database.c_str());
    }
    EXPECT_EQ(itAdmin->Close(), 0);
}

// Only a file that is not there is set aside as none: a database or library backup that cannot
// be moved aside (held open without delete sharing, as another process may hold it) stops the
// import before anything changes, and a later import works once it is let go.
TEST_F(ImportExportTest, AFileThatCannotBeMovedAsideStopsTheImport) {
    const Profiles profiles = MakeProfiles(1, 4, 15);
    Store(profiles);
    ASSERT_TRUE(MakeContainer(kSourceDatabase, kImported, kContainer));
    for (const std::string& held : {std::string(kAllUsersDatabase), kBackup}) {
        SCOPED_TRACE(held);
        const DatabaseFiles files = DatabaseFiles::Of(kAllUsersDatabase);
        ASSERT_TRUE(files.hasDatabase && files.hasBackup);
        {
            win32::UniqueFile holder(CreateFileA(held.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(holder);
            ASSERT_FALSE(MoveFileA(held.c_str(), (held + DB_SET_ASIDE_SUFFIX).c_str()));
            // As the import leaves them, before another open could put anything back.
            EXPECT_EQ(m_controller->ImportDatabase(kContainer.c_str(), 0), kFail);
            EXPECT_TRUE(DatabaseFiles::Of(kAllUsersDatabase) == files);
            EXPECT_TRUE(SameProfiles(Current(), profiles));
        }
        EXPECT_EQ(Import(kContainer), 0u);
        EXPECT_TRUE(SameProfiles(Current(), kImported));
        EXPECT_FALSE(DatabaseFiles::Of(kAllUsersDatabase).hasSetAside);
        // The profiles from before, with a library backup, for the next row.
        for (const auto& profile : kImported) {
            ASSERT_EQ(m_controller->DeleteProfile(Key(profile.ProfileID).c_str()), 0u);
        }
        Store(profiles);
    }
}

// ---------------------------------------------------------------------------------------------
// The files set aside.

TEST(DatabaseBackup, ModesMoveTheFilesAsTheySay) {
    const std::string folder = "C:\\backup\\";
    const std::string p = folder + "db.enc";
    CreateDirectoryA(folder.c_str(), nullptr);
    const Bytes database(300, 1), backup(200, 2), imported(400, 3);
    auto lay = [&] {
        ASSERT_TRUE(WriteBytes(p, database));
        ASSERT_TRUE(WriteBytes(p + ".bak", backup));
    };
    lay();
    const DatabaseFiles original = DatabaseFiles::Of(p);

    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(nullptr, DB_BACKUP_CREATE), kFail);
    for (unsigned long mode : {0ul, 4ul}) {
        EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), mode), 0u);
        EXPECT_TRUE(DatabaseFiles::Of(p) == original);
    }

    ASSERT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_CREATE), 0u);
    EXPECT_FALSE(storetest::Exists(p));
    EXPECT_FALSE(storetest::Exists(p + ".bak"));
    EXPECT_EQ(ReadBytes(p + ".tit"), database);
    EXPECT_EQ(ReadBytes(p + ".bak.tit"), backup);
    // Files of an import that has not ended are never written over.
    ASSERT_TRUE(WriteBytes(p, imported));
    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_CREATE), kFail);
    EXPECT_EQ(ReadBytes(p + ".tit"), database);
    // What the import left goes, the database and its backup come back.
    ASSERT_TRUE(WriteBytes(p + ".bak", imported));
    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_RESTORE), 0u);
    EXPECT_TRUE(DatabaseFiles::Of(p) == original);

    // Success: what was set aside goes.
    ASSERT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_CREATE), 0u);
    ASSERT_TRUE(WriteBytes(p, imported));
    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_DISCARD), 0u);
    DatabaseFiles after = DatabaseFiles::Of(p);
    EXPECT_EQ(after.database, imported);
    EXPECT_FALSE(after.hasBackup);
    EXPECT_FALSE(after.hasSetAside);

    // An import that wrote nothing: the database set aside is the database after it.
    lay();
    ASSERT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_CREATE), 0u);
    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_DISCARD), 0u);
    EXPECT_TRUE(DatabaseFiles::Of(p) == original);

    // A database without a library backup gets none from a failed import.
    ASSERT_TRUE(DeleteFileA((p + ".bak").c_str()));
    const DatabaseFiles alone = DatabaseFiles::Of(p);
    ASSERT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_CREATE), 0u);
    ASSERT_TRUE(WriteBytes(p, imported));
    ASSERT_TRUE(WriteBytes(p + ".bak", imported));
    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_RESTORE), 0u);
    EXPECT_TRUE(DatabaseFiles::Of(p) == alone);

    // A database without a file is set aside as an empty P.tit: a failed import leaves no file,
    // a successful one what it wrote.
    ASSERT_TRUE(DeleteFileA(p.c_str()));
    for (unsigned long end : {DB_BACKUP_RESTORE, DB_BACKUP_DISCARD}) {
        SCOPED_TRACE(end == DB_BACKUP_RESTORE ? "restore" : "discard");
        ASSERT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), DB_BACKUP_CREATE), 0u);
        EXPECT_TRUE(storetest::Exists(p + ".tit"));
        EXPECT_TRUE(ReadBytes(p + ".tit").empty());
        ASSERT_TRUE(WriteBytes(p, imported));
        ASSERT_TRUE(WriteBytes(p + ".bak", imported));
        EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(p.c_str(), end), 0u);
        after = DatabaseFiles::Of(p);
        EXPECT_FALSE(after.hasSetAside);
        EXPECT_EQ(after.hasDatabase, end == DB_BACKUP_DISCARD);
        EXPECT_EQ(after.hasBackup, end == DB_BACKUP_DISCARD);
        DeleteFileA(p.c_str());
        DeleteFileA((p + ".bak").c_str());
    }

    // Names are never cut to fit.
    const std::string longPath = "C:\\" + std::string(250, 'x');
    EXPECT_EQ(CITProfileDbController::BackupDatabaseFiles(longPath.c_str(), DB_BACKUP_CREATE),
              kFail);
}

// The states that an import killed at some instant leaves, and what the next open makes of them.
struct UnfinishedCase {
    const char* name;
    // Lays the state out from the database files before the import, given the files of a
    // database that holds other profiles (the import's work so far).
    std::function<void(const DatabaseFiles& other)> lay;
    bool importStands;  // else the database and its backup come back as before the import
};

void PrintTo(const UnfinishedCase& c, std::ostream* os) { *os << c.name; }

void Move(const std::string& from, const std::string& to) {
    ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) << from;
}

// What the import wrote so far, over the database and its backup.
void WriteImported(const DatabaseFiles& other) {
    ASSERT_TRUE(WriteBytes(kAllUsersDatabase, other.database));
    ASSERT_TRUE(WriteBytes(kBackup, other.backup));
}

const UnfinishedCase kUnfinishedCases[] = {
    {"DatabaseSetAside", [](const DatabaseFiles&) { Move(kAllUsersDatabase, kSetAside); }, false},
    {"BothSetAside",
     [](const DatabaseFiles&) {
         Move(kAllUsersDatabase, kSetAside);
         Move(kBackup, kBackupSetAside);
     },
     false},
    {"HalfImported",
     [](const DatabaseFiles& other) {
         Move(kAllUsersDatabase, kSetAside);
         Move(kBackup, kBackupSetAside);
         WriteImported(other);
     },
     false},
    // Killed while putting back, after the library backup was back.
    {"RestoreHalfDone",
     [](const DatabaseFiles& other) {
         Move(kAllUsersDatabase, kSetAside);
         ASSERT_TRUE(WriteBytes(kAllUsersDatabase, other.database));
     },
     false},
    // Killed while discarding, after the set-aside database had gone.
    {"DiscardTookEffect",
     [](const DatabaseFiles& other) {
         Move(kBackup, kBackupSetAside);
         WriteImported(other);
     },
     true},
};

class UnfinishedImport : public testing::TestWithParam<UnfinishedCase> {};

TEST_P(UnfinishedImport, NextOpenPutsTheDatabaseBackOrLetsTheImportStand) {
    CreateDirectoryA(kFolder.c_str(), nullptr);
    // A database of other profiles, whose files stand for what the import had written.
    const Profiles others = MakeProfiles(60, 7, 11);
    {
        std::unique_ptr<CITProfileDbController> work(storetest::NewNamedController(nullptr));
        ASSERT_EQ(work->InitFromPath(kSourceDatabase.c_str()), 0u);
        ASSERT_EQ(work->Open(DB_OPEN_TIMEOUT_MS), 0);
        for (const auto& profile : others) {
            ASSERT_EQ(work->AddProfile(Key(profile.ProfileID).c_str(), &profile), 0u);
        }
        ASSERT_EQ(work->Close(), 0);
    }
    const DatabaseFiles other = DatabaseFiles::Of(kSourceDatabase);
    ASSERT_TRUE(other.hasBackup);
    const Profiles profiles = MakeProfiles(1, 5, 12);
    std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
    unsigned long exists = 1;
    ASSERT_EQ(controller->InitDefault(&exists), 0u);
    ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    for (const auto& profile : profiles) {
        ASSERT_EQ(controller->AddProfile(Key(profile.ProfileID).c_str(), &profile), 0u);
    }
    ASSERT_EQ(controller->Close(), 0);
    const DatabaseFiles before = DatabaseFiles::Of(kAllUsersDatabase);
    ASSERT_TRUE(before.hasBackup);

    GetParam().lay(other);
    if (HasFatalFailure()) return;

    // As the next set-up and lock see it.
    std::unique_ptr<CITProfileDbController> next(storetest::NewNamedController(nullptr));
    exists = 1;
    ASSERT_EQ(next->InitDefault(&exists), 0u);
    ASSERT_EQ(next->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_TRUE(SameProfiles(ListAll(*next), GetParam().importStands ? others : profiles));
    ASSERT_EQ(next->Close(), 0);
    const DatabaseFiles after = DatabaseFiles::Of(kAllUsersDatabase);
    EXPECT_FALSE(after.hasSetAside);
    const DatabaseFiles& expected = GetParam().importStands ? other : before;
    EXPECT_EQ(after.database, expected.database);
    EXPECT_EQ(after.backup, expected.backup);
}

INSTANTIATE_TEST_SUITE_P(Import, UnfinishedImport, testing::ValuesIn(kUnfinishedCases),
                         [](const testing::TestParamInfo<UnfinishedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImportExportTest, DatabaseDoesNotOpenUntilTheSetAsideFileCanGoBack) {
    const Profiles profiles = MakeProfiles(1, 3, 13);
    Store(profiles);
    ASSERT_EQ(m_controller->Close(), 0);
    Move(kAllUsersDatabase, kSetAside);
    HANDLE holder = CreateFileA(kSetAside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    EXPECT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), DB_OPEN_IMPORT_NOT_ROLLED_BACK);
    EXPECT_TRUE(storetest::Exists(kSetAside));
    // The lock was let go: the next try fails the same way at once, not by its timeout.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), DB_OPEN_IMPORT_NOT_ROLLED_BACK);
    EXPECT_LT(GetTickCount64() - start, 2000u);

    CloseHandle(holder);
    ASSERT_EQ(m_controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_TRUE(SameProfiles(Current(), profiles));
    EXPECT_FALSE(storetest::Exists(kSetAside));
}

// An import never takes files of an unfinished one for its own, nor deletes them.
TEST_F(ImportExportTest, ImportRefusesWhileFilesOfAnUnfinishedImportLie) {
    Store(MakeProfiles(1, 3, 14));
    ASSERT_TRUE(MakeContainer(kSourceDatabase, kImported, kContainer));
    const Bytes leftOver(123, 0x42);
    ASSERT_TRUE(WriteBytes(kSetAside, leftOver));  // after the open had looked
    const Bytes database = ReadBytes(kAllUsersDatabase);

    m_log.Mark();
    EXPECT_EQ(m_controller->ImportDatabase(kContainer.c_str(), 0), kFail);
    EXPECT_EQ(ReadBytes(kSetAside), leftOver);
    EXPECT_EQ(ReadBytes(kAllUsersDatabase), database);
    ASSERT_TRUE(DeleteFileA(kSetAside.c_str()));
}

// ---------------------------------------------------------------------------------------------
// The older writer.

TEST(OlderExportWriter, WritesThePreambleThenTheTemporaryDatabase) {
    const std::string folder = "C:\\older\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
    const std::string target = folder + "out.qos";
    const char data[] = "abc";

    for (size_t size : {size_t(0), size_t(100), size_t(1024), size_t(1300)}) {
        SCOPED_TRACE(size);
        Bytes temp(size);
        for (size_t n = 0; n < size; ++n) temp[n] = static_cast<uint8_t>(n * 7);
        ASSERT_TRUE(WriteBytes(folder + "temp.enc", temp));
        ASSERT_EQ(controller->WriteExportFromTempFile(target.c_str(), data, 3), 0u);
        Bytes expected = {0x78, 0, 0, 0, 3, 0, 0, 0};
        expected.insert(expected.end(), temp.begin(), temp.end());
        EXPECT_EQ(ReadBytes(target), expected);
        EXPECT_FALSE(storetest::Exists(folder + "temp.txt"));
        EXPECT_FALSE(storetest::Exists(folder + "temp.enc"));
    }

    // Without "temp.enc" the target stays as it was; "temp.txt" stays behind.
    const Bytes old = ReadBytes(target);
    EXPECT_EQ(controller->WriteExportFromTempFile(target.c_str(), data, 3), kFail);
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(ReadBytes(folder + "temp.txt"), Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(controller->WriteExportFromTempFile(target.c_str(), nullptr, 3),
              PROFILE_E_TEMP_WRITE_FAILED);
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"out.qos", "temp.txt"}));
}

// ---------------------------------------------------------------------------------------------
// Long folders: both writers reach every target that the path test takes and a plain open
// reaches, though the staged container beside it has a longer name than a plain open takes.

const std::string kOlderWriterFolder = "C:\\older\\";

// A container writer, and a call of it that fails once its staged file is made.
struct Writer {
    const char* name;
    ResultCode (*write)(CITProfileDbController& controller, const std::string& target);
    ResultCode (*failAfterStaging)(const std::string& target);
};

void PrintTo(const Writer& writer, std::ostream* os) { *os << writer.name; }

// The older writer's container is its preamble and then "temp.enc": with the export's header and
// database in "temp.enc", and the header as the caller's data, it is the export's container.
ResultCode WriteThroughTheOlderWriter(CITProfileDbController& controller,
                                      const std::string& target) {
    const ResultCode exported = controller.ExportDatabase(kContainer.c_str());
    if (exported != 0) return exported;
    const Bytes container = ReadBytes(kContainer);
    const auto header = container.begin() + sizeof(QOS_EXPORT_PREAMBLE);
    CreateDirectoryA(kOlderWriterFolder.c_str(), nullptr);
    if (!SetCurrentDirectoryA(kOlderWriterFolder.c_str()) ||
        !WriteBytes("temp.enc", Bytes(header, container.end()))) {
        return kFail;
    }
    return controller.WriteExportFromTempFile(target.c_str(), &*header, EXPORT_HEADER_SIZE);
}

const Writer kWriters[] = {
    {"Export",
     [](CITProfileDbController& controller, const std::string& target) {
         return controller.ExportDatabase(target.c_str());
     },
     // A controller that was never set up cannot hand out its database.
     [](const std::string& target) {
         std::unique_ptr<CITProfileDbController> unset(storetest::NewNamedController(nullptr));
         return unset->ExportDatabase(target.c_str());
     }},
    {"OlderWriter", WriteThroughTheOlderWriter,
     // Without "temp.enc" there is nothing to copy.
     [](const std::string& target) {
         std::unique_ptr<CITProfileDbController> controller(
             storetest::NewNamedController(nullptr));
         CreateDirectoryA(kOlderWriterFolder.c_str(), nullptr);
         if (!SetCurrentDirectoryA(kOlderWriterFolder.c_str())) return kFail;
         DeleteFileA("temp.enc");
         return controller->WriteExportFromTempFile(target.c_str(), "abc", 3);
     }},
};

class LongFolderExport
    : public ImportExportTest,
      public testing::WithParamInterface<std::tuple<storetest::LongFolderCase, Writer>> {
protected:
    void SetUp() override {
        ImportExportTest::SetUp();
        if (HasFatalFailure()) return;
        const storetest::LongFolderCase& c = std::get<0>(GetParam());
        ASSERT_TRUE(storetest::MakeLongFolder(c.folderLength, m_folder));
        m_target = storetest::TargetOfLength(m_folder, c.targetLength);
        ASSERT_EQ(m_target.size(), c.targetLength);
        ASSERT_EQ(ValidateFilePath(m_target.c_str(), 1), 1);
    }
    const Writer& TheWriter() const { return std::get<1>(GetParam()); }

    std::string m_folder;
    std::string m_target;
};

TEST_P(LongFolderExport, WritesTheTargetAndImportsBack) {
    // A plain open reaches the target; the export replaces the file there.
    ASSERT_TRUE(WriteBytes(m_target, Bytes(3000, 0xA5)));
    const Profiles exported = MakeProfiles(1, 4, 15);
    Store(exported);

    ASSERT_EQ(TheWriter().write(*m_controller, m_target), 0u);
    ASSERT_EQ(m_controller->ExportDatabase(kContainer.c_str()), 0u);
    EXPECT_EQ(ReadBytes(m_target), ReadBytes(kContainer));
    EXPECT_EQ(FolderEntries(m_folder), std::set<std::string>{m_target.substr(m_folder.size())});

    ASSERT_EQ(m_controller->DeleteProfile("2"), 0u);
    Store({Profile(9)});
    EXPECT_EQ(Import(m_target), 0u);
    EXPECT_TRUE(SameProfiles(Current(), exported));
}

// A failed export keeps the file that was at the target, and leaves nothing staged beside it.
TEST_P(LongFolderExport, FailedExportKeepsWhatWasThere) {
    const Bytes old(3000, 0x5A);
    ASSERT_TRUE(WriteBytes(m_target, old));
    // A target that names a folder: the container is whole, and the rename fails.
    const std::string folderTarget = storetest::TargetOfLength(m_folder, m_target.size(), 'd');
    ASSERT_TRUE(CreateDirectoryA(folderTarget.c_str(), nullptr));
    Store(MakeProfiles(1, 3, 16));
    const std::set<std::string> entries = FolderEntries(m_folder);

    EXPECT_NE(TheWriter().failAfterStaging(m_target), 0u);
    EXPECT_EQ(ReadBytes(m_target), old);
    EXPECT_EQ(FolderEntries(m_folder), entries);

    EXPECT_EQ(TheWriter().write(*m_controller, folderTarget), kFail);
    EXPECT_TRUE(storetest::IsFolder(folderTarget));
    EXPECT_EQ(FolderEntries(m_folder), entries);
}

INSTANTIATE_TEST_SUITE_P(
    LongFolders, LongFolderExport,
    testing::Combine(testing::ValuesIn(storetest::kLongFolderCases), testing::ValuesIn(kWriters)),
    [](const testing::TestParamInfo<LongFolderExport::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
