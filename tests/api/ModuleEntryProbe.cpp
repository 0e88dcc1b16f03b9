// Helper program: a host of the module. It runs its steps in order and, at each "report" step,
// appends to the report file which of the suite's libraries are in the process and from which
// file, and the DLL search directory.
//   module_entry_probe <report file> <step>...
// Steps: "load <path>" (LoadLibraryA), "free" (FreeLibrary of what load gave), "preload <flags>"
// and "unload <flags>" (the module's start-up functions, called directly), "report <label>".
// Exits 0 when every step ran; 2 on a bad step, 3 when a load or free fails, 4 when the report
// cannot be written.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/ModuleEntry.h"

namespace {

const char* const kReportedLibraries[] = {"Corvanel.dll", "Hivora.dll",   "Journix.dll",
                                          "Confora.dll",  "Vaultrec.dll", "Libeay32.dll",
                                          "Skinbank.dll"};

// One block: "[label]", then "<library>=<file it was loaded from, or nothing>" and
// "dll-directory=<text>".
bool Report(const char* reportPath, const char* label) {
    FILE* report = std::fopen(reportPath, "a");
    if (!report) return false;
    std::fprintf(report, "[%s]\n", label);
    for (const char* library : kReportedLibraries) {
        char path[MAX_PATH] = {};
        if (HMODULE loaded = GetModuleHandleA(library)) {
            GetModuleFileNameA(loaded, path, sizeof(path));
        }
        std::fprintf(report, "%s=%s\n", library, path);
    }
    char directory[1024] = {};
    GetDllDirectoryA(sizeof(directory), directory);
    std::fprintf(report, "dll-directory=%s\n", directory);
    return std::fclose(report) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* reportPath = argv[1];
    HMODULE module = nullptr;
    for (int at = 2; at < argc; ++at) {
        const char* step = argv[at];
        const bool hasArgument = at + 1 < argc;
        if (std::strcmp(step, "free") == 0) {
            if (!module || !FreeLibrary(module)) return 3;
            module = nullptr;
            continue;
        }
        if (!hasArgument) return 2;
        const char* argument = argv[++at];
        if (std::strcmp(step, "load") == 0) {
            module = LoadLibraryA(argument);
            if (!module) return 3;
        } else if (std::strcmp(step, "preload") == 0) {
            PreloadCommonLibraries(static_cast<unsigned>(std::strtoul(argument, nullptr, 0)));
        } else if (std::strcmp(step, "unload") == 0) {
            UnloadCommonLibraries(static_cast<unsigned>(std::strtoul(argument, nullptr, 0)));
        } else if (std::strcmp(step, "report") == 0) {
            if (!Report(reportPath, argument)) return 4;
        } else {
            return 2;
        }
    }
    return 0;
}
