// Imports into a database that has no file yet, over an engine that writes a database only when
// it changes: what was set aside is "no file", and that is what a failed import puts back.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "store/DatabaseBackup.h"
#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/store/StoreTestSupport.h"

using storetest::DatabaseFiles;
using storetest::Profile;
using storetest::Profiles;
using storetest::ScriptedEngine;

namespace {

const std::string kFolder = "C:\\exchange\\";

struct Database {
    const char* name;
    int itAdmin;
};

struct Outcome {
    const char* container;
    ResultCode result;
    bool imported;  // the container's profiles, else none and no database file
};

// Set up on the database of the mode, as the entry points set it up.
std::unique_ptr<CITProfileDbController> SetUpOn(const Database& database, std::string& path) {
    std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
    if (database.itAdmin) {
        if (!CProfileDbController::GetITAdminDatabasePath(path)) return nullptr;
        if (controller->InitFromPath(path.c_str()) != 0) return nullptr;
    } else {
        unsigned long exists = 1;
        if (controller->InitDefault(&exists) != 0) return nullptr;
        path = storetest::kAllUsersDatabase;
    }
    return controller;
}

TEST(ImportWithoutDatabaseFile, ImportsOrLeavesNoFileAsBefore) {
    ASSERT_TRUE(ScriptedEngine::Load());
    ScriptedEngine::KeepInFiles();
    CreateDirectoryA(kFolder.c_str(), nullptr);
    const Profiles imported = storetest::MakeProfiles(3, 9, 17);
    ASSERT_TRUE(storetest::MakeContainer(kFolder + "source.enc", imported, kFolder + "good.qos"));
    ASSERT_TRUE(storetest::MakeContainer(kFolder + "source.enc", {}, kFolder + "empty.qos"));
    ASSERT_TRUE(storetest::MakeContainerThatFailsHalfWay(kFolder + "source.enc",
                                                         kFolder + "bad.qos"));

    const Database databases[] = {{"all-users", 0}, {"IT administrator", 1}};
    const Outcome outcomes[] = {{"good.qos", 0, true},
                                {"empty.qos", 0, false},
                                {"bad.qos", PROFILE_E_ALREADY_EXISTS, false}};
    for (const Database& database : databases) {
        for (const Outcome& outcome : outcomes) {
            SCOPED_TRACE(std::string(database.name) + " database, " + outcome.container);
            std::string path;
            auto controller = SetUpOn(database, path);
            ASSERT_TRUE(controller);
            DeleteFileA(path.c_str());
            ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
            ASSERT_FALSE(storetest::Exists(path)) << "the engine wrote the file at its open";

            EXPECT_EQ(controller->ImportDatabase((kFolder + outcome.container).c_str(),
                                                 database.itAdmin),
                      outcome.result);
            ASSERT_EQ(controller->Close(), 0);

            const DatabaseFiles files = DatabaseFiles::Of(path);
            EXPECT_FALSE(files.hasSetAside);
            EXPECT_EQ(files.hasDatabase, outcome.imported);
            EXPECT_FALSE(files.hasBackup);
            const Profiles expected = outcome.imported ? imported : Profiles{};
            ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
            EXPECT_TRUE(storetest::SameProfiles(storetest::ListAll(*controller), expected));
            ASSERT_EQ(controller->Close(), 0);
        }
    }
}

// What an import killed half-way leaves: the database that had no file, set aside as an empty
// P.tit, with some of the container's profiles at P. The next open puts back "no file".
TEST(ImportWithoutDatabaseFile, TheNextOpenPutsBackNoFile) {
    ASSERT_TRUE(ScriptedEngine::Load());
    ScriptedEngine::KeepInFiles();
    std::string path;
    auto controller = SetUpOn({"IT administrator", 1}, path);
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    const WLAN_VOIP_QOS_PROFILE half = Profile(4);
    ASSERT_EQ(controller->AddProfile(storetest::Key(4).c_str(), &half), 0u);
    ASSERT_EQ(controller->Close(), 0);
    ASSERT_TRUE(storetest::WriteBytes(path + DB_SET_ASIDE_SUFFIX, {}));

    ASSERT_EQ(controller->Open(DB_OPEN_TIMEOUT_MS), 0);
    EXPECT_TRUE(storetest::ListAll(*controller).empty());
    ASSERT_EQ(controller->Close(), 0);
    const DatabaseFiles files = DatabaseFiles::Of(path);
    EXPECT_FALSE(files.hasSetAside);
    EXPECT_FALSE(files.hasDatabase);
}

}  // namespace
