// What a profile create and a profile listing cost in the secure database engine, against a
// floor measured in the same run and folder: the plain file work that any durable change
// (write a file of the database's size, flush it, rename it over the old one) or any read
// (open, read, close) must do.
//   scripts/wine-run --template build/wine/suite build/tests/vaultrec_bench.exe [repetitions]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "suite/Vaultrec.h"
#include "suite/vaultrec/DatabaseImage.h"
#include "suite/vaultrec/DatabaseKeyCache.h"
#include "suite/vaultrec/DurableFile.h"
#include "suite/vaultrec/KeyDerivation.h"
#include "suite/vaultrec/RecordSet.h"
#include "tests/support/Installation.h"

namespace {

using bench::Fail;
using bench::Median;
using bench::Now;

constexpr char kPassphrase[] = "7C1D5E2A-93B4-4F60-8A1E-2B3C4D5E6F70";
constexpr char kOpenCode[] = "A1B2C3D4-0000-4000-8000-0123456789AB";  // a test value, not the suite's
constexpr char kVersion[] = "10.0.0.0";
constexpr unsigned short kTable = 1;
constexpr DWORD kTimeout = 3000;

// A database of `count` 20-byte records keyed "1".."count", written in one go through the
// library's own format code (saving them one by one would rewrite the file `count` times).
void MakeDatabase(const std::string& path, int count) {
    vaultrec::RecordSet records;
    const uint8_t data[20] = {0x11};
    for (int n = 1; n <= count; ++n) {
        const std::string key = std::to_string(n);
        vaultrec::RecordSet::Undo undo;
        records.Add(kTable, key.c_str(), key.size(), kVersion, strlen(kVersion), data, sizeof(data),
                    undo);
    }
    vaultrec::ImageHeader header;
    vaultrec::RandomBytes(header.salt, sizeof(header.salt));
    vaultrec::DatabaseKeyCache keys;
    std::shared_ptr<const vaultrec::AesGcmKey> key;
    if (keys.Get(vaultrec::KeyMaterial(kPassphrase, kOpenCode), header.salt, header.iterations,
                 key) != 0) {
        Fail("key derivation");
    }
    std::vector<uint8_t> image;
    if (vaultrec::SealImage(header, *key, records.Serialize(), image) != 0 ||
        vaultrec::ReplaceFileDurably(path, image) != 0) {
        Fail("writing the database");
    }
}

// One create as the profile library runs it: open, first free ID from 1 upward with one Exists
// per candidate, save, close. Returns the ID it took.
int CreateOnce(CSecureDbEngine& engine, const std::string& path) {
    if (engine.Open(kOpenCode, path.c_str(), kTimeout) != 0) Fail("Open");
    int id = 1;
    while (engine.Exists(std::to_string(id).c_str(), kTable) == 1) ++id;
    const std::vector<uint8_t> data(20, 0x5A);
    if (engine.Save(std::to_string(id).c_str(), kVersion, data.data(), 20, kTable) != 0)
        Fail("Save");
    if (engine.Close() != 0) Fail("Close");
    return id;
}

void DeleteAgain(CSecureDbEngine& engine, const std::string& path, int id) {
    if (engine.Open(kOpenCode, path.c_str(), kTimeout) != 0 ||
        engine.Delete(std::to_string(id).c_str(), kTable) != 0 || engine.Close() != 0) {
        Fail("Delete");
    }
}

// One listing: open, count, every key with a Get of its record, close.
void ListOnce(CSecureDbEngine& engine, const std::string& path, unsigned long expected) {
    if (engine.Open(kOpenCode, path.c_str(), kTimeout) != 0) Fail("Open");
    const unsigned long count = engine.GetRecordCount(kTable);
    std::vector<uint8_t> data(20);
    char key[256] = {};
    unsigned long listed = 0;
    for (int r = engine.GetFirstRecordID(key, 255, kTable); r == 0;
         r = engine.GetNextRecordID(key, 255, kTable)) {
        if (engine.Get(key, data.data(), 20, kTable) != 0) Fail("Get");
        ++listed;
        memset(key, 0, sizeof(key));
    }
    if (count != expected || listed != expected) Fail("listing");
    if (engine.Close() != 0) Fail("Close");
}

bench::FloorFigures Measure(const std::string& folder, int records, int repetitions) {
    const std::string path = folder + "db" + std::to_string(records) + ".enc";
    MakeDatabase(path, records);

    CSecureDbEngine engine;
    engine.EnableEncryption(kPassphrase, DBE_HASH_ALG, DBE_ENCRYPT_ALG);
    ListOnce(engine, path, records);  // the object's one key derivation, outside the figures

    int id = 0;
    return bench::MeasureAgainstFloors(
        records, path, folder + "floor" + std::to_string(records) + ".dat", repetitions,
        [&] { id = CreateOnce(engine, path); }, [&] { DeleteAgain(engine, path, id); },
        [&] { ListOnce(engine, path, records); });
}

double KeyDerivationSeconds(const std::string& folder) {
    const std::string path = folder + "kdf.enc";
    MakeDatabase(path, 1);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        CSecureDbEngine engine;  // a fresh object has no key yet
        engine.EnableEncryption(kPassphrase, DBE_HASH_ALG, DBE_ENCRYPT_ALG);
        double start = Now();
        if (engine.Open(kOpenCode, path.c_str(), kTimeout) != 0) Fail("Open");
        const double first = Now() - start;
        engine.Close();
        start = Now();
        if (engine.Open(kOpenCode, path.c_str(), kTimeout) != 0) Fail("Open");
        const double again = Now() - start;
        engine.Close();
        times.push_back(first - again);
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::LoadInstalledSuite();
    const int repetitions = argc > 1 ? std::max(3, atoi(argv[1])) : 51;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "vaultrec-bench\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    std::printf(
        "Vaultrec: medians of %d runs (ratio: of the medians; fastest: of the fastest "
        "runs), in %s\n",
        repetitions, folder.c_str());
    bench::PrintFloorHeader("records");
    for (int records : {28, 1000, 10000}) {
        const int runs = records == 10000 ? std::max(3, repetitions / 3) : repetitions;
        bench::PrintFloorFigures(Measure(folder, records, runs));
    }
    std::printf(
        "key derivation (PBKDF2-HMAC-SHA-256, %u iterations), once per engine object and "
        "database: %.1f ms\n",
        vaultrec::kDefaultIterations, KeyDerivationSeconds(folder) * 1e3);
    return 0;
}
