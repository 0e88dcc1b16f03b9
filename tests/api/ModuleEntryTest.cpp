// The module entry as a host meets it: Corvanel.dll loaded by full path from the installation by
// module_entry_probe, a process of its own that has loaded nothing of the suite before. The
// start-up functions that the entry does not call are tried in the probe or here.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "api/ModuleEntry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

using testsupport::CorvanelModule;

constexpr char kSuiteKey[] = "SOFTWARE\\Velto\\Wireless";
constexpr char kSuiteBinValue[] = "QuarinBinDir";

using Block = std::map<std::string, std::string>;  // "Hivora.dll" -> file, "dll-directory" -> text
using Report = std::map<std::string, Block>;       // by label

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ReportPath() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof(folder), folder);
    return std::string(folder) + "module_entry_probe.txt";
}

Report ReadReport(const std::string& path) {
    Report report;
    std::ifstream file(path);
    std::string line;
    Block* block = nullptr;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            block = &report[line.substr(1, line.size() - 2)];
        } else if (block) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            (*block)[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return report;
}

// Runs the probe with its steps and reads what it reported; fails the test when it did not end
// with 0.
Report RunProbe(const std::string& steps) {
    const std::string reportPath = ReportPath();
    DeleteFileA(reportPath.c_str());
    testsupport::ChildProcess probe;
    EXPECT_TRUE(probe.Start("module_entry_probe.exe", Quoted(reportPath) + " " + steps));
    EXPECT_TRUE(probe.Wait(30000));
    EXPECT_EQ(probe.ExitCode(), 0u) << "steps: " << steps;
    return ReadReport(reportPath);
}

std::string FolderOf(const std::string& file) {
    const size_t slash = file.find_last_of('\\');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The library is in the process, loaded from the common-files folder.
::testing::AssertionResult FromCommonFolder(const Block& block, const std::string& library) {
    auto found = block.find(library);
    if (found == block.end() || found->second.empty()) {
        return ::testing::AssertionFailure() << library << " is not loaded";
    }
    if (lstrcmpiA(FolderOf(found->second).c_str(), testsupport::CommonFolder().c_str()) != 0) {
        return ::testing::AssertionFailure() << library << " comes from " << found->second;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NotLoaded(const Block& block, const std::string& library) {
    auto found = block.find(library);
    if (found == block.end()) return ::testing::AssertionFailure() << library << " not reported";
    if (!found->second.empty()) {
        return ::testing::AssertionFailure() << library << " is loaded from " << found->second;
    }
    return ::testing::AssertionSuccess();
}

void SetMachineText(const char* key, const char* value, const std::string& text) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, value, REG_SZ, text.c_str(),
                              static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

void SetSuiteBinFolder(const std::string& folder) {
    SetMachineText(kSuiteKey, kSuiteBinValue, folder);
}

// Where the shell finds the common program files folder of the test's prefix; a folder that
// does not exist makes the shell answer that there is none.
void SetCommonFilesFolder(const std::string& folder) {
    SetMachineText("Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", folder);
}

// What is in a fresh host right after it loaded the module.
Block AfterModuleLoad(const std::string& module = CorvanelModule::InstalledPath()) {
    Report report = RunProbe("load " + Quoted(module) + " report loaded");
    Block loaded = report["loaded"];
    EXPECT_FALSE(loaded["Corvanel.dll"].empty()) << "the module was not loaded";
    return loaded;
}

TEST(ModuleEntry, LoadPreloadsRegistryAndTraceLibrariesAndPointsTheSearchAtTheSuitePrograms) {
    const std::string binFolder = testsupport::SuiteBinFolder();
    ASSERT_FALSE(binFolder.empty());
    Report report = RunProbe("report before load " + Quoted(CorvanelModule::InstalledPath()) +
                             " report loaded free report freed");
    ASSERT_EQ(report.size(), 3u);

    const Block& before = report["before"];
    for (const char* library : {"Corvanel.dll", "Hivora.dll", "Journix.dll"}) {
        EXPECT_TRUE(NotLoaded(before, library));
    }

    Block& loaded = report["loaded"];
    EXPECT_FALSE(loaded["Corvanel.dll"].empty());
    EXPECT_TRUE(FromCommonFolder(loaded, "Hivora.dll"));
    EXPECT_TRUE(FromCommonFolder(loaded, "Journix.dll"));
    // The settings and database libraries wait for their first call.
    EXPECT_TRUE(NotLoaded(loaded, "Confora.dll"));
    EXPECT_TRUE(NotLoaded(loaded, "Vaultrec.dll"));
    EXPECT_EQ(loaded["dll-directory"], binFolder);

    // The module never frees what it preloaded.
    Block& freed = report["freed"];
    EXPECT_TRUE(NotLoaded(freed, "Corvanel.dll"));
    EXPECT_TRUE(FromCommonFolder(freed, "Hivora.dll"));
    EXPECT_TRUE(FromCommonFolder(freed, "Journix.dll"));
    EXPECT_EQ(freed["dll-directory"], binFolder);
}

TEST(ModuleEntry, SearchDirectoryIsTheRegistryValueWhenItFitsAndEmptyOtherwise) {
    const std::string module = CorvanelModule::InstalledPath();  // read before the key may go
    const std::string fits = "C:\\" + std::string(255, 'b');  // 258 characters, 259 bytes
    struct Case {
        const char* name;
        void (*prepare)(const std::string& fits);
        bool expectValue;
    };
    const Case cases[] = {
        {"258 characters", [](const std::string& text) { SetSuiteBinFolder(text); }, true},
        {"259 characters", [](const std::string& text) { SetSuiteBinFolder(text + "c"); }, false},
        {"far too long",
         [](const std::string& text) { SetSuiteBinFolder(text + std::string(700, 'd')); }, false},
        {"value missing",
         [](const std::string&) {
             ASSERT_EQ(RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kSuiteKey, kSuiteBinValue),
                       ERROR_SUCCESS);
         },
         false},
        {"key missing",
         [](const std::string&) {
             ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSuiteKey), ERROR_SUCCESS);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(fits);
        Block loaded = AfterModuleLoad(module);
        EXPECT_EQ(loaded["dll-directory"], c.expectValue ? fits : std::string());
        // The libraries are preloaded all the same.
        EXPECT_TRUE(FromCommonFolder(loaded, "Journix.dll"));
    }
}

TEST(ModuleEntry, MissingRegistryLibraryDoesNotStopTheTraceLibrary) {
    const std::string common = testsupport::CommonFolder();
    ASSERT_TRUE(
        MoveFileA((common + "\\Hivora.dll").c_str(), (common + "\\Hivora.dll.gone").c_str()));
    Block loaded = AfterModuleLoad();
    EXPECT_TRUE(NotLoaded(loaded, "Hivora.dll"));
    EXPECT_TRUE(FromCommonFolder(loaded, "Journix.dll"));
    EXPECT_EQ(loaded["dll-directory"], testsupport::SuiteBinFolder());
}

TEST(ModuleEntry, WithoutACommonFilesFolderNothingIsPreloadedAndTheSearchDirectoryIsSet) {
    SetCommonFilesFolder("C:\\No Such Common Files");
    ASSERT_EQ(testsupport::CommonFolder(), std::string());
    Block loaded = AfterModuleLoad();
    EXPECT_TRUE(NotLoaded(loaded, "Hivora.dll"));
    EXPECT_TRUE(NotLoaded(loaded, "Journix.dll"));
    EXPECT_EQ(loaded["dll-directory"], testsupport::SuiteBinFolder());
}

// A library path cut at 259 characters would name another file: such a library is not loaded.
TEST(ModuleStartUp, LibraryWhosePathDoesNotFitIsNotLoaded) {
    const std::string installed = testsupport::CommonFolder();
    // 227 characters: with "\\Velto\\WirelessCommon\\" the path of "Hivora.dll" has 259,
    // the one of "Journix.dll" 260.
    const std::string longFolder = "C:\\" + std::string(224, 'x');
    const std::string common = longFolder + "\\Velto\\WirelessCommon";
    for (const std::string& folder : {longFolder, longFolder + "\\Velto", common}) {
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
    for (const char* library : {"\\Hivora.dll", "\\Journix.dll"}) {
        ASSERT_TRUE(CopyFileA((installed + library).c_str(), (common + library).c_str(), TRUE));
    }
    SetCommonFilesFolder(longFolder);
    ASSERT_EQ(testsupport::CommonFolder(), common);

    Report report = RunProbe("preload 6 report preloaded");
    ASSERT_EQ(report.count("preloaded"), 1u);
    EXPECT_TRUE(FromCommonFolder(report["preloaded"], "Hivora.dll"));
    EXPECT_TRUE(NotLoaded(report["preloaded"], "Journix.dll"));
}

// Each flag loads its libraries from the common-files folder, the registry library once for both
// of its flags, and UnloadCommonLibraries frees once each what the same flags loaded.
TEST(ModuleStartUp, PreloadAndUnloadTakeTheFlaggedLibraries) {
    // Any DLL serves as the crypto and UI resource libraries, which the suite does not install.
    const std::string common = testsupport::CommonFolder();
    const std::string standIn = testsupport::SuiteBinFolder() + "\\Confora.dll";
    ASSERT_TRUE(CopyFileA(standIn.c_str(), (common + "\\Libeay32.dll").c_str(), TRUE));
    ASSERT_TRUE(CopyFileA(standIn.c_str(), (common + "\\Skinbank.dll").c_str(), TRUE));

    struct Case {
        unsigned flags;
        std::vector<std::string> loaded;
    };
    const std::vector<std::string> all = {"Libeay32.dll", "Hivora.dll", "Journix.dll",
                                          "Skinbank.dll"};
    const Case cases[] = {
        {0, {}},
        {PRELOAD_CRYPTO, {"Libeay32.dll"}},
        {PRELOAD_REGISTRY, {"Hivora.dll"}},
        {PRELOAD_TRACE, {"Hivora.dll", "Journix.dll"}},
        {PRELOAD_REGISTRY | PRELOAD_TRACE, {"Hivora.dll", "Journix.dll"}},
        {PRELOAD_UI_RESOURCES, {"Skinbank.dll"}},
        {PRELOAD_CRYPTO | PRELOAD_REGISTRY | PRELOAD_TRACE | PRELOAD_UI_RESOURCES, all},
    };
    for (const Case& c : cases) {
        const std::string flags = std::to_string(c.flags);
        SCOPED_TRACE("flags " + flags);
        Report report =
            RunProbe("preload " + flags + " report preloaded unload " + flags + " report unloaded");
        ASSERT_EQ(report.size(), 2u);
        for (const std::string& library : all) {
            SCOPED_TRACE(library);
            bool flagged = false;
            for (const std::string& name : c.loaded) flagged = flagged || name == library;
            if (flagged) {
                EXPECT_TRUE(FromCommonFolder(report["preloaded"], library));
            } else {
                EXPECT_TRUE(NotLoaded(report["preloaded"], library));
            }
            EXPECT_TRUE(NotLoaded(report["unloaded"], library));
        }
    }
}

TEST(ModuleStartUp, SearchDirectoryCanBeTheCommonFolder) {
    ASSERT_TRUE(SetDllDirectoryToCommonFolder());
    char directory[1024] = {};
    GetDllDirectoryA(sizeof(directory), directory);
    EXPECT_EQ(std::string(directory), testsupport::CommonFolder());
}

}  // namespace
