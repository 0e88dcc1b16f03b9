/*
 * Builds databases and export containers for the store tests and captures their state for
 * comparison. MakeContainer drives a real controller from set-up through adding and exporting to
 * closing, and the profile helpers supply and read back its contents. A DatabaseFiles snapshot
 * taken before and after an operation shows whether the database, its backup or a set-aside file
 * changed. Failures come back as false or as empty results, so the calling test has to check them.
 */
#include "tests/store/ContainerTestSupport.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "api/ProfileMgrUtil.h"
#include "store/DatabaseBackup.h"
#include "store/DefaultProfiles.h"
#include "store/ITProfileDbController.h"
#include "tests/store/StoreTestSupport.h"

namespace storetest {

// An empty result stands for an empty file as well as for one that could not be opened or read;
// callers that must tell them apart also ask Exists.
Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    // Sharing all access lets the file be read while another handle has it open for writing or
    // deletion, as long as that handle shares reading.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read counts as a failure, so no partial contents are returned.
        if (!bytes.empty() && (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) ||
                               read != bytes.size())) {
            bytes.clear();
        }
    }
    CloseHandle(file);
    return bytes;
}

// Replaces an existing file. Empty bytes leave an empty file without a write call, and a short
// write is reported as failure.
bool WriteBytes(const std::string& path, const Bytes& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written,
                                                nullptr) &&
                                      written == bytes.size());
    CloseHandle(file);
    return ok;
}

Profiles ListAll(CITProfileDbController& controller) {
    const int count = controller.GetProfileCount();
    // A controller that is not set up reports -1, which must not turn into a huge size.
    Profiles profiles(count > 0 ? static_cast<size_t>(count) : 0);
    std::vector<WLAN_VOIP_QOS_PROFILE*> slots;
    // The slots point into the vector, which therefore must not grow until the controller has
    // filled them.
    for (auto& profile : profiles) slots.push_back(&profile);
    unsigned long delivered = 0;
    if (!slots.empty()) {
        // The result is not looked at, because even a complete listing ends with
        // PROFILE_E_NO_MORE_RECORDS; the delivered count decides what is kept.
        controller.GetAllProfiles(slots.data(), static_cast<unsigned long>(slots.size()),
                                  &delivered);
    }
    profiles.resize(delivered);
    return profiles;
}

// Compares the raw bytes in order, so the same profiles in another order are different. The empty
// case skips memcmp, since data() may be null there.
bool SameProfiles(const Profiles& a, const Profiles& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

Profiles DefaultProfileList() {
    Profiles profiles;
    // The table ends with a row whose ID is 0; there is no separate count.
    for (const WLAN_VOIP_QOS_PROFILE* row = g_DefaultProfiles; row->ProfileID != 0; ++row) {
        profiles.push_back(*row);
    }
    return profiles;
}

Profiles MakeProfiles(unsigned firstId, unsigned count, unsigned seed) {
    Profiles profiles;
    for (unsigned n = 0; n < count; ++n) {
        // The product wraps at 32 bits and spreads neighbouring numbers over all fields, so equal
        // arguments give equal profiles. Seed 0 with n = 1 gives 0x9E3779B1: codec offset 1, frame
        // rate 10, third value 1, flag 0. Item 31 of one seed has the same fields as item 0 of the
        // next.
        const unsigned x = (seed * 31 + n) * 2654435761u;
        profiles.push_back(Profile(firstId + n, G711_64kbps + (x >> 8) % 24,
                                   10 + (x >> 16) % 3 * 10, (x >> 20) % 5,
                                   static_cast<unsigned char>((x >> 24) & 1)));
    }
    return profiles;
}

// The caller owns the returned controller.
CITProfileDbController* NewNamedController(CEvQOSTraceLogger* logger) {
    char name[MAX_PATH] = {};
    CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
    return new CITProfileDbController(logger, name);
}

DatabaseFiles DatabaseFiles::Of(const std::string& databasePath) {
    DatabaseFiles files;
    const std::string backup = databasePath + DB_LIBRARY_BACKUP_SUFFIX;
    // Existence is recorded apart from the bytes, so a missing file differs from an empty or
    // unreadable one.
    files.hasDatabase = Exists(databasePath);
    files.database = ReadBytes(databasePath);
    files.hasBackup = Exists(backup);
    files.backup = ReadBytes(backup);
    files.hasSetAside = Exists(databasePath + DB_SET_ASIDE_SUFFIX) ||
                        Exists(backup + DB_SET_ASIDE_SUFFIX);
    return files;
}

bool DatabaseFiles::operator==(const DatabaseFiles& other) const {
    return hasDatabase == other.hasDatabase && database == other.database &&
           hasBackup == other.hasBackup && backup == other.backup &&
           hasSetAside == other.hasSetAside;
}

// Fails if any step fails, and may then leave a partly filled database behind. A key list shorter
// than the profiles is allowed: the rest get the key of their ID.
bool MakeContainer(const std::string& databasePath, const Profiles& profiles,
                   const std::string& containerPath, const std::vector<std::string>& keys) {
    DeleteFileA(databasePath.c_str());
    std::unique_ptr<CITProfileDbController> controller(NewNamedController(nullptr));
    if (controller->InitFromPath(databasePath.c_str()) != 0) return false;
    if (controller->Open(3000) != 0) return false;
    bool ok = true;
    for (size_t n = 0; ok && n < profiles.size(); ++n) {
        const std::string key = n < keys.size() ? keys[n] : Key(profiles[n].ProfileID);
        ok = controller->AddProfile(key.c_str(), &profiles[n]) == 0;
    }
    ok = ok && controller->ExportDatabase(containerPath.c_str()) == 0;
    // Close comes first in the condition so that it runs even after a failed add or export.
    return controller->Close() == 0 && ok;
}

bool MakeContainerThatFailsHalfWay(const std::string& databasePath,
                                   const std::string& containerPath) {
    // The third profile repeats ID 100 under the key "102". Under its usual key "100" AddProfile
    // would refuse it as already existing, and the container could not be made.
    return MakeContainer(databasePath, {Profile(100), Profile(101), Profile(100)}, containerPath,
                         {"100", "101", "102"});
}

}  // namespace storetest
