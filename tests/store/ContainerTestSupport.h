// What the export and import tests and their helper programs share: file bytes, the profiles of a
// database, snapshots of a database's files, and containers made from given profiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Corvanel.h"

class CEvQOSTraceLogger;
class CITProfileDbController;

namespace storetest {

using Bytes = std::vector<std::uint8_t>;
using Profiles = std::vector<WLAN_VOIP_QOS_PROFILE>;

// The whole file; empty when it cannot be read.
Bytes ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const Bytes& bytes);

// Every profile of an open database, in listing order.
Profiles ListAll(CITProfileDbController& controller);
bool SameProfiles(const Profiles& a, const Profiles& b);
// The module's default profiles, in table order.
Profiles DefaultProfileList();
// count profiles from firstId on, with codecs and frame rates that follow from seed.
Profiles MakeProfiles(unsigned firstId, unsigned count, unsigned seed);

// A controller named as the module names its controllers.
CITProfileDbController* NewNamedController(CEvQOSTraceLogger* logger);

// The files of one database as an import may leave them.
struct DatabaseFiles {
    bool hasDatabase = false;
    Bytes database;
    bool hasBackup = false;
    Bytes backup;
    bool hasSetAside = false;  // P.tit or P.bak.tit

    static DatabaseFiles Of(const std::string& databasePath);
    bool operator==(const DatabaseFiles& other) const;
};

// Writes a database at databasePath (replacing what is there) that holds exactly profiles, each
// under the key of its ID unless keys are given, and exports it to containerPath. The database
// is made with the installation's passphrase. False when a step fails.
bool MakeContainer(const std::string& databasePath, const Profiles& profiles,
                   const std::string& containerPath,
                   const std::vector<std::string>& keys = {});

// A container whose import fails half-way: its add phase meets a duplicate ID after two
// profiles.
bool MakeContainerThatFailsHalfWay(const std::string& databasePath,
                                   const std::string& containerPath);

// The library backup that the kill test lays beside a database that has no file.
inline Bytes LibraryBackupBeforeImports() { return Bytes(120, 0xBA); }

// The all-users database, as the module sets it up.
constexpr char kAllUsersDatabase[] =
    "C:\\ProgramData\\Velto\\Wireless\\WLANProfiles\\ITQOSProfiles.enc";

}  // namespace storetest
