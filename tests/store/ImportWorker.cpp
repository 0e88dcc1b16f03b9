// Helper program of the import tests: imports containers into a database of the module as the
// entry points do (lock, import, unlock), over and over.
//   import_worker crash <progress mapping> <first round> <container>...
//     Round r imports container r % n into the all-users database; after each round the number of
//     rounds done is published in the mapping. Runs until it is killed.
//   import_worker exports <progress mapping> <first round> <container>...
//     As crash, through Wlan_VoIP_ImportQoSProfiles of the installed Corvanel.dll.
//   import_worker fresh|fresh-beside-backup <progress mapping> <first round> <container>...
//     As crash, into the IT administrator database over the scripted engine kept in files, whose
//     file each round deletes first: every import goes into a database that has no file. Beside
//     a backup, each round first lays the library backup (LibraryBackupBeforeImports) when it is
//     not there, so that it is there whenever the database has no file.
//   import_worker call public|direct import|export <path>
//     One call of that exported function of the installed Corvanel.dll; prints its result and
//     exits with 0 when it gave 0, else 1.
//   import_worker held <held event> <go event> <container>
//     Imports the container into the all-users database once, as crash does, and holds the
//     import right after its set-aside: sets the held event, then waits for the go event. Prints
//     the import's result; exit status 0 when it gave 0.
//   import_worker repeat user|itadmin <container> <rounds> <first id> <count> <seed>
//     Imports the container into that database `rounds` times; each import must succeed, and right
//     after it, still under the lock, the database must hold exactly MakeProfiles(first id, count,
//     seed). Exit status 0 when every round held.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/DatabaseBackup.h"
#include "store/ITProfileDbController.h"
#include "tests/entry/EntryTestSupport.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/ScriptedEngine.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

enum Exit { kOk = 0, kUsage = 2, kSetUp = 3, kLock = 4, kImport = 5, kProfiles = 6 };

std::unique_ptr<CITProfileDbController> SetUp(bool itAdmin) {
    std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
    if (itAdmin) {
        std::string path;
        if (!CProfileDbController::GetITAdminDatabasePath(path) ||
            controller->InitFromPath(path.c_str()) != 0) {
            return nullptr;
        }
    } else {
        unsigned long exists = 1;
        if (controller->InitDefault(&exists) != 0) return nullptr;
    }
    return controller;
}

// Runs import(container) for round after round, publishing the rounds done; returns only when
// an import cannot run.
template <typename Import>
int ImportRounds(int argc, char** argv, Import&& import) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[2]);
    if (!mapping) return kUsage;
    auto* progress =
        static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    if (!progress) return kUsage;
    const unsigned long first = std::strtoul(argv[3], nullptr, 10);
    const std::vector<std::string> containers(argv + 4, argv + argc);
    for (unsigned long round = first;; ++round) {
        if (const int failed = import(containers[round % containers.size()].c_str())) return failed;
        InterlockedExchange(const_cast<LONG*>(progress), LONG(round + 1));
    }
}

int Crash(int argc, char** argv) {
    auto controller = SetUp(false);
    if (!controller) return kSetUp;
    return ImportRounds(argc, argv, [&](const char* container) {
        if (controller->Open(DB_OPEN_TIMEOUT_MS) != 0) return int(kLock);
        controller->ImportDatabase(container, 0);
        controller->Close();
        return int(kOk);
    });
}

// Whole or not at all: written beside, then renamed into place.
bool LayWhole(const std::string& path, const storetest::Bytes& bytes) {
    const std::string beside = path + ".new";
    return storetest::WriteBytes(beside, bytes) &&
           MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

int IntoDatabasesWithoutFile(int argc, char** argv, bool besideBackup) {
    if (!storetest::ScriptedEngine::Load()) return kSetUp;
    storetest::ScriptedEngine::KeepInFiles();
    std::string path;
    if (!CProfileDbController::GetITAdminDatabasePath(path)) return kSetUp;
    const std::string backup = path + DB_LIBRARY_BACKUP_SUFFIX;
    auto controller = SetUp(true);
    if (!controller) return kSetUp;
    return ImportRounds(argc, argv, [&](const char* container) {
        if (besideBackup && GetFileAttributesA(backup.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !LayWhole(backup, storetest::LibraryBackupBeforeImports())) {
            return int(kSetUp);
        }
        DeleteFileA(path.c_str());
        if (controller->Open(DB_OPEN_TIMEOUT_MS) != 0) return int(kLock);
        controller->ImportDatabase(container, 1);
        controller->Close();
        Sleep(10);  // so that some kills find the round's import whole
        return int(kOk);
    });
}

int ThroughExports(int argc, char** argv) {
    testsupport::CorvanelModule module;
    if (!module.Loaded()) return kSetUp;
    return ImportRounds(argc, argv, [&](const char* container) {
        // A failing import gives E_FAIL; a lock that times out does too, and ends the rounds.
        const unsigned long result = module.Public().Import(container);
        return result == 0 || result == static_cast<unsigned long>(E_FAIL) ? int(kOk)
                                                                            : int(kImport);
    });
}

int Call(char** argv) {
    testsupport::CorvanelModule module;
    if (!module.Loaded()) return kSetUp;
    const testsupport::CorvanelApi& api =
        std::strcmp(argv[2], "public") == 0 ? module.Public() : module.Internal();
    const unsigned long result =
        std::strcmp(argv[3], "import") == 0 ? api.Import(argv[4]) : api.Export(argv[4]);
    std::printf("0x%08lx\n", result);
    return result == 0 ? 0 : 1;
}

std::string g_heldEvent, g_goEvent, g_setAsideBackup;
bool g_held = false;

// The set-aside is whole once the library backup has its set-aside name too.
void HoldAfterSetAside() {
    if (g_held || GetFileAttributesA(g_setAsideBackup.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    g_held = true;
    if (!entrytest::SetNamedEvent(g_heldEvent) || !entrytest::WaitForNamedEvent(g_goEvent, 60000)) {
        ExitProcess(kUsage);
    }
}

int Held(char** argv) {
    auto controller = SetUp(false);
    if (!controller) return kSetUp;
    g_heldEvent = argv[2];
    g_goEvent = argv[3];
    g_setAsideBackup = std::string(storetest::kAllUsersDatabase) + DB_LIBRARY_BACKUP_SUFFIX +
                       DB_SET_ASIDE_SUFFIX;
    SetDatabaseBackupStepHook(HoldAfterSetAside);
    if (controller->Open(DB_OPEN_TIMEOUT_MS) != 0) return kLock;
    const ResultCode result = controller->ImportDatabase(argv[4], 0);
    controller->Close();
    std::printf("0x%08lx\n", result);
    return result == 0 ? kOk : kImport;
}

int Repeat(char** argv) {
    const bool itAdmin = std::strcmp(argv[2], "itadmin") == 0;
    const char* container = argv[3];
    const unsigned long rounds = std::strtoul(argv[4], nullptr, 10);
    const storetest::Profiles expected = storetest::MakeProfiles(
        std::strtoul(argv[5], nullptr, 10), std::strtoul(argv[6], nullptr, 10),
        std::strtoul(argv[7], nullptr, 10));
    auto controller = SetUp(itAdmin);
    if (!controller) return kSetUp;
    for (unsigned long round = 0; round < rounds; ++round) {
        if (controller->Open(DB_OPEN_TIMEOUT_MS) != 0) return kLock;
        const ResultCode result = controller->ImportDatabase(container, itAdmin ? 1 : 0);
        const bool held = storetest::SameProfiles(storetest::ListAll(*controller), expected);
        controller->Close();
        if (result != 0) {
            std::printf("round %lu: import gave 0x%08lx\n", round, result);
            return kImport;
        }
        if (!held) {
            std::printf("round %lu: other profiles than the container's\n", round);
            return kProfiles;
        }
        // The lock keeps no queue: a worker that locked again at once could keep another one
        // from it past its timeout.
        Sleep(20);
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::LoadInstalledSuite();
    if (argc >= 5 && std::strcmp(argv[1], "crash") == 0) return Crash(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "fresh") == 0) {
        return IntoDatabasesWithoutFile(argc, argv, false);
    }
    if (argc >= 5 && std::strcmp(argv[1], "fresh-beside-backup") == 0) {
        return IntoDatabasesWithoutFile(argc, argv, true);
    }
    if (argc >= 5 && std::strcmp(argv[1], "exports") == 0) return ThroughExports(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "call") == 0) return Call(argv);
    if (argc == 5 && std::strcmp(argv[1], "held") == 0) return Held(argv);
    if (argc == 8 && std::strcmp(argv[1], "repeat") == 0) return Repeat(argv);
    return kUsage;
}
