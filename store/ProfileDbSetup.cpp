// Where the profile databases lie, and setting a controller up for one of them.
#include "store/ProfileDbController.h"

#include <windows.h>
#include <io.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

#include "api/ModuleConfig.h"
#include "api/ProfileMgrUtil.h"
#include "store/DatabaseBackup.h"
#include "store/ExportContainer.h"
#include "suite/Confora.h"
#include "win32/MultibyteText.h"

namespace {

constexpr char kITAdminFolder[] = "It Admin";
constexpr char kITAdminFallbackFolder[] = "Velto\\Wireless\\IT Admin";

// Copies text into a field of DB_PATH_SIZE bytes; false, writing nothing, when it does not fit.
bool CopyPath(char (&field)[DB_PATH_SIZE], const char* text) {
    const size_t length = strnlen(text, DB_PATH_SIZE);
    if (length >= DB_PATH_SIZE) return false;
    std::memcpy(field, text, length + 1);
    return true;
}

// The first occurrence of part in text, searched character by character so that a match never
// starts on the trail byte of a double-byte character; null when there is none.
const char* FindText(const char* text, const char* part) {
    const size_t length = std::strlen(part);
    for (const char* p = text;; p = CharNextA(p)) {
        if (std::strncmp(p, part, length) == 0) return p;
        if (!*p) return nullptr;
    }
}

bool IsDirectory(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One level: a folder that another process made between our test and our creation counts as
// made.
bool CreateOneLevel(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path);
}

bool OpenCodeFits(const char* openCode) {
    return openCode && strnlen(openCode, DB_OPEN_CODE_SIZE) <= DB_OPEN_CODE_MAX_LENGTH;
}

bool SetupValuesGiven(const char* openCode) {
    return OpenCodeFits(openCode) && QosDbPassphrase() != nullptr;
}

bool PathFits(const char* path) { return path && strnlen(path, DB_PATH_SIZE) < DB_PATH_SIZE; }

// The key of an export header, when it is a text within its field.
bool HeaderKeyFits(const QOS_EXPORT_HEADER* header) {
    return header && strnlen(header->Key, sizeof(header->Key)) < sizeof(header->Key);
}

}  // namespace

int CProfileDbController::EnsureDirectory(const char* path) {
    if (PathFileExistsA(path)) return 1;
    return CreateOneLevel(path) ? 1 : 0;
}

int CProfileDbController::CreateDirectoryTree(const char* path) {
    if (!path) return 0;
    if (PathFileExistsA(path) || CreateOneLevel(path)) return 1;

    // A path cut to fit would name another folder: refuse it instead.
    char copy[DB_PATH_SIZE];
    if (!CopyPath(copy, path)) return 0;

    // The parts between backslashes; runs of backslashes count as one.
    char built[DB_PATH_SIZE] = {};
    bool haveRoot = false;
    for (char* p = copy; *p;) {
        while (*p == '\\') ++p;
        if (!*p) break;
        char* start = p;
        while (*p && *p != '\\') p = CharNextA(p);
        const char saved = *p;
        *p = '\0';
        if (!haveRoot) {
            // The root (for the shell's folders, the drive) is neither tested nor created.
            std::strcpy(built, start);
            haveRoot = true;
        } else {
            const size_t used = std::strlen(built);
            const size_t length = std::strlen(start);
            if (used + 1 + length >= sizeof(built)) return 0;
            built[used] = '\\';
            std::memcpy(built + used + 1, start, length + 1);
            if (!EnsureDirectory(built)) return 0;
        }
        *p = saved;
    }
    return haveRoot ? 1 : 0;
}

int CProfileDbController::BuildDatabaseFolder(char* output, unsigned long size) {
    char result[MAX_PATH] = {};
    if (!output) return 0;

    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, path))) {
        return 0;
    }
    if (!PathAppendA(path, QOS_ALL_USERS_SUBFOLDER)) return 0;

    // The all-users folder name within the path is replaced by the controller's own name; the
    // module names its controllers with that same name, so in practice the path stays as it is.
    char name[MAX_PATH] = {};
    CProfileMgrUtil::GetAllUsersFolderName(name, MAX_PATH - 1, false);
    if (const char* found = FindText(path, name)) {
        const size_t before = static_cast<size_t>(found - path);
        std::memcpy(result, path, before);
        result[before] = '\0';
        if (m_pszName && !PathAppendA(result, m_pszName.get())) return 0;
        // The rest starts right behind the name's bytes.
        if (!PathAppendA(result, found + std::strlen(name))) return 0;
    }

    if (size <= std::strlen(path) + std::strlen(name)) return 0;
    // The folder text itself must fit as well: the controller's name may be longer than the one
    // it replaces.
    if (std::strlen(result) >= size) return 0;
    std::strcpy(output, result);

    const int ready = CreateDirectoryTree(output);
    const DWORD attributes = GetFileAttributesA(output);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(output, attributes | FILE_ATTRIBUTE_HIDDEN);
    }
    std::strcat(output, "\\");
    return ready;
}

int CProfileDbController::GetDatabaseFolder() {
    return BuildDatabaseFolder(m_szFolder, sizeof(m_szFolder) - 1);
}

ResultCode CProfileDbController::InitDefault(unsigned long* exists, const char* fileName,
                                             const char* openCode) {
    if (!fileName || !SetupValuesGiven(openCode)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }

    std::memset(m_szFolder, 0, sizeof(m_szFolder));
    if (!GetDatabaseFolder()) return ReportError(PROFILE_E_PATH_FAILED, msg::kPathFailed);

    // A file name that does not fit behind the folder would leave the folder as the path.
    char path[DB_PATH_SIZE] = {};
    std::strcpy(path, m_szFolder);
    if (!PathAppendA(path, fileName)) return ReportError(PROFILE_E_PATH_FAILED, msg::kPathFailed);

    std::memcpy(m_szDbPath, path, sizeof(m_szDbPath));
    std::memset(m_szOpenCode, 0, sizeof(m_szOpenCode));
    std::strcpy(m_szOpenCode, openCode);

    // Set aside by an import that runs or was cut, the database is still there: it is no new one.
    if (exists && !DatabaseThereAt(m_szDbPath)) *exists = 0;

    m_bInitialized = 1;
    m_engine.EnableEncryption(QosDbPassphrase(), DBE_HASH_ALG, DBE_ENCRYPT_ALG);
    return 0;
}

ResultCode CProfileDbController::InitFromPath(const char* path, const char* openCode) {
    // A path cut to fit would name another file.
    if (!PathFits(path) || !SetupValuesGiven(openCode)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    SetUpOnPath(path, openCode, QosDbPassphrase(), DBE_HASH_ALG, DBE_ENCRYPT_ALG);
    return 0;
}

ResultCode CProfileDbController::InitFromExportHeader(const char* path, const char* openCode,
                                                      const QOS_EXPORT_HEADER* header) {
    // A key that fills its field without a terminator is refused, never read past or cut.
    if (!PathFits(path) || !OpenCodeFits(openCode) || !HeaderKeyFits(header)) {
        return ReportError(PROFILE_E_INVALID_PARAMETER, msg::kInvalidParameter);
    }
    SetUpOnPath(path, openCode, header->Key, header->HashAlg, header->EncryptAlg);
    return 0;
}

void CProfileDbController::SetUpOnPath(const char* path, const char* openCode,
                                       const char* passphrase, unsigned long hashAlg,
                                       unsigned long encryptAlg) {
    std::memset(m_szDbPath, 0, sizeof(m_szDbPath));
    std::strcpy(m_szDbPath, path);
    std::memset(m_szFolder, 0, sizeof(m_szFolder));
    std::strcpy(m_szFolder, path);
    std::memset(m_szOpenCode, 0, sizeof(m_szOpenCode));
    std::strcpy(m_szOpenCode, openCode);

    // The folder keeps its last backslash; a path without one is its own folder.
    if (char* last = win32::LastBackslash(m_szFolder)) last[1] = '\0';

    m_bInitialized = 1;
    m_engine.EnableEncryption(passphrase, hashAlg, encryptAlg);
}

int CProfileDbController::GetITAdminDatabasePath(std::string& path) {
    CVeltoSettings settings(IT_SETTING_LOC_DEFAULT, 0, 0);
    char folder[MAX_PATH] = {};
    path.clear();

    bool named;
    // An empty item would give a folder relative to the current one.
    if (settings.GetSetting(VELTO_SETTING_IT_ADMIN_BASE_FOLDER, folder, sizeof(folder)) == 0 &&
        folder[0] != '\0') {
        named = PathAppendA(folder, kITAdminFolder);
    } else {
        std::memset(folder, 0, sizeof(folder));
        named = SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE, nullptr,
                                           SHGFP_TYPE_CURRENT, folder)) &&
                PathAppendA(folder, kITAdminFallbackFolder);
    }
    if (!named) return 0;

    // Only the last level is made: its parent must exist.
    int result = 1;
    if (_access(folder, 0) != 0) result = CreateOneLevel(folder) ? 1 : 0;
    char databasePath[MAX_PATH];
    std::strcpy(databasePath, folder);
    if (result && !PathAppendA(databasePath, QOS_DB_FILE_NAME)) result = 0;
    // After a failure the caller learns which folder could not be made.
    path = result ? databasePath : folder;
    return result;
}
