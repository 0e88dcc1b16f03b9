// Another program of the suite that holds one of the module's databases open, and so locked,
// until it is told to let go. It opens the database as the module does: with the suite's open
// code and database passphrase from the registry.
//   entry_db_holder <user|itadmin> <ready event> <release event> [drop-file]
// With drop-file the database file is deleted once it is open, so that the installation still
// looks unused while it is held. Exit codes: 0 released, 2 bad arguments, 3 the open failed,
// 4 the file could not be deleted, 5 the ready event is missing, 6 no release, 7 the close failed.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "suite/Vaultrec.h"
#include "tests/entry/EntryTestSupport.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
    entrytest::Mode mode;
    if ((argc != 4 && argc != 5) || !entrytest::ParseMode(argv[1], mode)) return 2;
    const bool dropFile = argc == 5;
    if (dropFile && std::string(argv[4]) != "drop-file") return 2;
    testsupport::LoadInstalledSuite();

    const std::string path = entrytest::DatabasePath(mode);
    SHCreateDirectoryExA(nullptr, path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
    const char kConfigKey[] = "SOFTWARE\\Velto\\Wireless\\QoSProfiles";
    const std::string openCode = testsupport::MachineText(kConfigKey, "DbOpenCode");
    const std::string passphrase = testsupport::MachineText(kConfigKey, "DbPassphrase");

    CSecureDbEngine engine;
    engine.EnableEncryption(passphrase.c_str(), DBE_HASH_ALG, DBE_ENCRYPT_ALG);
    if (engine.Open(openCode.c_str(), path.c_str(), 3000) != 0) return 3;
    if (dropFile && !DeleteFileA(path.c_str())) return 4;
    if (!entrytest::SetNamedEvent(argv[2])) return 5;
    if (!entrytest::WaitForNamedEvent(argv[3], INFINITE)) return 6;
    return engine.Close() == 0 ? 0 : 7;
}
