// What the engine's tests and their helper programs share: the database's values, file helpers,
// and readers of a database's contents.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "suite/Vaultrec.h"

namespace vaultrectest {

constexpr char kPassphrase[] = "7C1D5E2A-93B4-4F60-8A1E-2B3C4D5E6F70";
constexpr char kOpenCode[] = "A1B2C3D4-0000-4000-8000-0123456789AB";  // a test value, not the suite's
constexpr char kVersion[] = "10.0.0.0";
constexpr unsigned short kTable = 1;
constexpr size_t kRecordSize = 20;

using Bytes = std::vector<uint8_t>;
using Listing = std::vector<std::pair<std::string, Bytes>>;  // key and data, in listing order

// A 20-byte record whose bytes follow from seed.
inline Bytes RecordData(uint32_t seed) {
    Bytes data(kRecordSize);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    data[0] = static_cast<uint8_t>(seed);
    data[1] = static_cast<uint8_t>(seed >> 8);
    data[2] = static_cast<uint8_t>(seed >> 16);
    data[3] = static_cast<uint8_t>(seed >> 24);
    return data;
}

// A fresh folder of its own under the temporary folder, ending in a backslash.
inline std::string FreshFolder(const char* name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name + "." + std::to_string(GetCurrentProcessId()) +
                         "." + std::to_string(GetTickCount64());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    uint8_t chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read) {
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    CloseHandle(file);
    return bytes;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                          written == bytes.size());
    CloseHandle(file);
    return ok;
}

// Keys and data of a table, in the engine's listing order, read through the key enumeration.
inline Listing ListRecords(CSecureDbEngine& engine, unsigned short table = kTable) {
    Listing listing;
    char key[256] = {};
    for (int result = engine.GetFirstRecordID(key, 255, table); result == 0;
         result = engine.GetNextRecordID(key, 255, table)) {
        Bytes data(kRecordSize);
        if (engine.Get(key, data.data(), DWORD(data.size()), table) != 0) data.clear();
        listing.emplace_back(key, data);
        memset(key, 0, sizeof(key));
    }
    return listing;
}

// An engine with the test database's encryption enabled.
class TestEngine : public CSecureDbEngine {
public:
    explicit TestEngine(const char* passphrase = kPassphrase) {
        EnableEncryption(passphrase, DBE_HASH_ALG, DBE_ENCRYPT_ALG);
    }
};

}  // namespace vaultrectest
