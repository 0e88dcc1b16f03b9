// Importing an export container: the current database files are set aside, every current profile
// is deleted, every profile of the container's database is added with its own ID, and the files
// set aside are discarded when that succeeded, else put back.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/ModuleConfig.h"
#include "api/ProfileMgrUtil.h"
#include "store/DatabaseBackup.h"
#include "store/ExportContainer.h"
#include "store/FileIo.h"
#include "store/FreshFile.h"
#include "store/ITProfileDbController.h"
#include "store/ProfileKey.h"
#include "win32/UniqueHandle.h"

namespace {

constexpr char kTempDatabaseName[] = "temp.enc";
constexpr char kWorkFolderStem[] = "temp";

// The user's temporary folder, ending in a backslash; "C:\" when it cannot be named in 259
// characters.
std::string UserTempFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH - 1, folder);
    if (length == 0 || length >= MAX_PATH - 1) return "C:\\";
    return folder;
}

// Where one import keeps its copy of the container's database: "temp.enc" in a folder of its own
// under the user's temporary folder, so that imports running at the same time (into the two
// databases, or by two processes) never share it. The folder goes, with whatever the database
// library put beside the copy, when the import ends.
class ImportWorkFolder {
public:
    ImportWorkFolder() = default;
    ~ImportWorkFolder() {
        if (!m_folder.empty()) RemoveFolderAndFiles(m_folder);
    }
    ImportWorkFolder(const ImportWorkFolder&) = delete;
    ImportWorkFolder& operator=(const ImportWorkFolder&) = delete;

    // Makes the folder and the empty copy, open for writing; an empty handle when it cannot.
    win32::UniqueFile Create() {
        if (!CreateFreshFolder(UserTempFolder(), kWorkFolderStem, m_folder)) return {};
        m_database = m_folder + kTempDatabaseName;
        if (m_database.size() >= MAX_PATH) return {};
        return win32::UniqueFile(CreateFileA(m_database.c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    const std::string& DatabasePath() const { return m_database; }

private:
    std::string m_folder;
    std::string m_database;
};

// The rest of the container, from its current position to its end; false when a read or a write
// fails.
bool CopyToEnd(HANDLE from, HANDLE to) {
    static_assert(IMPORT_COPY_BUFFER_SIZE <= 16384, "the copy buffer lives on the stack");
    unsigned char buffer[IMPORT_COPY_BUFFER_SIZE];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer, sizeof(buffer), &read, nullptr)) return false;
        if (!WriteWhole(to, buffer, read)) return false;
        if (read < sizeof(buffer)) return true;
    }
}

// Preamble and header of the container; 0, PROFILE_E_READ_FAILED or PROFILE_E_BAD_FILE_VERSION.
// HeaderSize bytes go into the start of the zeroed header.
ResultCode ReadContainerHeader(HANDLE container, QOS_EXPORT_HEADER& header) {
    QOS_EXPORT_PREAMBLE preamble{};
    if (!ReadExactly(container, &preamble, sizeof(preamble))) return PROFILE_E_READ_FAILED;
    if (preamble.FormatVersion != EXPORT_FORMAT_VERSION &&
        preamble.FormatVersion != EXPORT_FORMAT_VERSION_OLD) {
        return PROFILE_E_BAD_FILE_VERSION;
    }
    if (preamble.HeaderSize > sizeof(header)) return PROFILE_E_READ_FAILED;
    if (preamble.HeaderSize != 0 && !ReadExactly(container, &header, preamble.HeaderSize)) {
        return PROFILE_E_READ_FAILED;
    }
    return 0;
}

// The profiles of a database in listing order, never more than the count read before the
// listing. A listed record that cannot be read raises PROFILE_E_NOT_FOUND.
std::vector<WLAN_VOIP_QOS_PROFILE> ListProfiles(CITProfileDbController& controller) {
    std::vector<WLAN_VOIP_QOS_PROFILE> records;
    const int count = controller.GetProfileCount();
    if (count <= 0) return records;
    records.resize(static_cast<size_t>(count));
    std::vector<WLAN_VOIP_QOS_PROFILE*> slots(records.size());
    for (size_t n = 0; n < records.size(); ++n) slots[n] = &records[n];
    unsigned long delivered = 0;
    controller.GetAllProfiles(slots.data(), static_cast<unsigned long>(slots.size()), &delivered);
    records.resize(delivered);
    return records;
}

// The temporary database stays open from its open to the end of the exchange.
class OpenedDatabase {
public:
    explicit OpenedDatabase(CITProfileDbController& controller) : m_controller(controller) {}
    ~OpenedDatabase() { m_controller.Close(); }
    OpenedDatabase(const OpenedDatabase&) = delete;
    OpenedDatabase& operator=(const OpenedDatabase&) = delete;

private:
    CITProfileDbController& m_controller;
};

}  // namespace

ResultCode CITProfileDbController::InitFromExportHeader(const char* path,
                                                        const QOS_EXPORT_HEADER* header) {
    if (!path) return E_FAIL;
    return CProfileDbController::InitFromExportHeader(path, QosDbOpenCode(), header);
}

ResultCode CITProfileDbController::ImportProfilesFromFile(const QOS_EXPORT_HEADER* header,
                                                          HANDLE file) {
    if (file == INVALID_HANDLE_VALUE || !file || !header) return PROFILE_E_INVALID_PARAMETER;
    try {
        ImportWorkFolder work;
        {
            win32::UniqueFile copy = work.Create();
            if (!copy) return PROFILE_E_FILE_OPEN_FAILED;
            if (!CopyToEnd(file, copy.get())) return E_FAIL;
        }

        char name[DB_PATH_SIZE] = {};
        CProfileMgrUtil::GetAllUsersFolderName(name, sizeof(name), false);
        CITProfileDbController source(m_pITTraceLogger, name);
        if (source.InitFromExportHeader(work.DatabasePath().c_str(), header) != 0) return E_FAIL;
        // The container's database is none of the module's: nothing of an import lies beside
        // it, so it is opened without Open's look for one.
        if (source.OpenDatabase(DB_OPEN_TIMEOUT_MS) != 0) return E_FAIL;
        OpenedDatabase opened(source);

        // A profile that cannot be deleted stays; an imported profile with its ID then fails.
        for (const WLAN_VOIP_QOS_PROFILE& record : ListProfiles(*this)) {
            char key[PROFILE_KEY_TEXT_SIZE];
            FormatProfileKey(record.ProfileID, key);
            DeleteProfile(key);
        }
        for (const WLAN_VOIP_QOS_PROFILE& record : ListProfiles(source)) {
            char key[PROFILE_KEY_TEXT_SIZE];
            FormatProfileKey(record.ProfileID, key);
            const ResultCode added = AddProfile(key, &record);
            if (added != 0) return added;
        }
        return 0;
    } catch (...) {
        // A listed record that could not be read, or memory that ran out.
        return E_FAIL;
    }
}

ResultCode CITProfileDbController::ImportDatabase(const char* path, int itAdmin) {
    if (!path) return PROFILE_E_INVALID_PARAMETER;

    // The database whose lock the caller holds, and which the exchange changes: its files are
    // the ones set aside and put back, whichever path the set-up below gives the controller.
    const std::string lockedPath = m_szDbPath;
    if (BackupDatabaseFiles(lockedPath.c_str(), DB_BACKUP_CREATE) != 0) return E_FAIL;

    if (!itAdmin) {
        unsigned long exists = 1;
        InitDefault(&exists);
    } else {
        std::string itAdminPath;
        if (!GetITAdminDatabasePath(itAdminPath)) {
            BackupDatabaseFiles(lockedPath.c_str(), DB_BACKUP_RESTORE);
            return PROFILE_E_UNEXPECTED;
        }
        InitFromPath(itAdminPath.c_str());
    }

    ResultCode result;
    {
        win32::UniqueFile container(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!container) {
            BackupDatabaseFiles(lockedPath.c_str(), DB_BACKUP_RESTORE);
            return PROFILE_E_FILE_OPEN_FAILED;
        }
        QOS_EXPORT_HEADER header;
        std::memset(&header, 0, sizeof(header));
        result = ReadContainerHeader(container.get(), header);
        if (result != 0) {
            ReportError(result, msg::kImportFailed);
        } else {
            result = ImportProfilesFromFile(&header, container.get());
        }
        SecureZeroMemory(&header, sizeof(header));
    }  // the container is closed before its files are moved: it may lie among them

    if (result == 0) result = BackupDatabaseFiles(lockedPath.c_str(), DB_BACKUP_DISCARD);
    if (result != 0) BackupDatabaseFiles(lockedPath.c_str(), DB_BACKUP_RESTORE);
    return result;
}
