// What an export and an import cost through Corvanel.dll's exported functions, on the all-users
// database at 28 and 1,000 profiles, against a floor measured in the same run and folder: copying
// the container file durably (read it, write it beside the copy's target, flush, rename it into
// place), which any export must at least do.
//   scripts/wine-run --template build/wine/suite build/tests/import_export_bench.exe [repetitions]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/store/ContainerTestSupport.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

const std::string kFolder = "C:\\bench\\";

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // For the containers, which are made with the module's own controller in this process.
    testsupport::LoadInstalledSuite();
    CreateDirectoryA(kFolder.c_str(), nullptr);
    const std::string container = kFolder + "profiles.qos";
    const std::string exported = kFolder + "export.qos";
    const std::string copy = kFolder + "copy.qos";

    testsupport::CorvanelModule module;
    if (!module.Loaded()) bench::Fail("loading Corvanel.dll");
    const testsupport::CorvanelApi& api = module.Public();

    std::printf("%8s %10s %12s %12s %12s %10s %10s\n", "profiles", "bytes", "floor ms",
                "export ms", "import ms", "export/fl", "import/fl");
    for (unsigned count : {28u, 1000u}) {
        if (!storetest::MakeContainer(kFolder + "source.enc", storetest::MakeProfiles(1, count, 1),
                                      container)) {
            bench::Fail("making the container");
        }
        // The database that the exports write out holds the container's profiles.
        if (api.Import(container.c_str()) != 0) bench::Fail("the first import");

        std::vector<double> floor, exports, imports;
        std::vector<uint8_t> bytes;
        for (int n = 0; n < repetitions; ++n) {
            double start = bench::Now();
            bench::FloorRead(container, bytes);
            bench::FloorChange(copy, bytes);
            floor.push_back(bench::Now() - start);

            start = bench::Now();
            if (api.Export(exported.c_str()) != 0) bench::Fail("export");
            exports.push_back(bench::Now() - start);

            start = bench::Now();
            if (api.Import(container.c_str()) != 0) bench::Fail("import");
            imports.push_back(bench::Now() - start);
        }
        const double f = bench::Median(floor) * 1000;
        const double e = bench::Median(exports) * 1000;
        const double i = bench::Median(imports) * 1000;
        std::printf("%8u %10lu %12.2f %12.2f %12.2f %10.1f %10.1f\n", count,
                    bench::FileSize(container), f, e, i, e / f, i / f);
    }
    std::printf("medians of %d repetitions, each call with its lock; an import deletes every "
                "profile and adds every imported one, each change written durably by the "
                "database library\n",
                repetitions);
    return 0;
}
