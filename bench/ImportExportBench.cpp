// What an export and an import of the profile database cost, at 28 and 1,000 profiles, against
// a floor measured in the same run and folder: copying the container file durably (read it,
// write a new file, flush it, rename it into place), which any export must at least do.
//   scripts/wine-run --template build/wine/suite build/tests/import_export_bench.exe [repetitions]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "store/ITProfileDbController.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/Installation.h"

namespace {

const std::string kFolder = "C:\\bench\\";

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Fail(const char* what) {
    std::fprintf(stderr, "import_export_bench: %s failed\n", what);
    std::exit(1);
}

// The floor: the container copied to a new file beside the target, flushed, renamed over it.
void CopyDurably(const std::string& from, const std::string& to) {
    const storetest::Bytes bytes = storetest::ReadBytes(from);
    const std::string next = to + ".new";
    HANDLE file = CreateFileA(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !FlushFileBuffers(file)) {
        Fail("the floor's copy");
    }
    CloseHandle(file);
    if (!MoveFileExA(next.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail("the floor's rename");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    testsupport::LoadInstalledSuite();
    CreateDirectoryA(kFolder.c_str(), nullptr);
    const std::string container = kFolder + "profiles.qos";

    std::printf("%8s %10s %12s %12s %12s %10s %10s\n", "profiles", "bytes", "floor ms",
                "export ms", "import ms", "export/fl", "import/fl");
    for (unsigned count : {28u, 1000u}) {
        if (!storetest::MakeContainer(kFolder + "source.enc", storetest::MakeProfiles(1, count, 1),
                                      container)) {
            Fail("making the container");
        }
        std::unique_ptr<CITProfileDbController> controller(storetest::NewNamedController(nullptr));
        unsigned long exists = 1;
        if (controller->InitDefault(&exists) != 0 || controller->Open(DB_OPEN_TIMEOUT_MS) != 0) {
            Fail("opening the all-users database");
        }
        // The database that the exports write out: the container's profiles.
        if (controller->ImportDatabase(container.c_str(), 0) != 0) Fail("the first import");

        std::vector<double> floor, exports, imports;
        for (int n = 0; n < repetitions; ++n) {
            double start = Now();
            CopyDurably(container, kFolder + "copy.qos");
            floor.push_back(Now() - start);

            start = Now();
            if (controller->ExportDatabase((kFolder + "export.qos").c_str()) != 0) Fail("export");
            exports.push_back(Now() - start);

            start = Now();
            if (controller->ImportDatabase(container.c_str(), 0) != 0) Fail("import");
            imports.push_back(Now() - start);
        }
        controller->Close();
        const double f = Median(floor) * 1000, e = Median(exports) * 1000, i = Median(imports) * 1000;
        std::printf("%8u %10zu %12.2f %12.2f %12.2f %10.1f %10.1f\n", count,
                    storetest::ReadBytes(container).size(), f, e, i, e / f, i / f);
    }
    std::printf("medians of %d repetitions; an import deletes every profile and adds every "
                "imported one, each change written durably by the database library\n",
                repetitions);
    return 0;
}
