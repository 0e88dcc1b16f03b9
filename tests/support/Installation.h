// The suite installation of the test prefix, as the tests reach it.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// A REG_SZ value of HKLM, or an empty text.
std::string MachineText(const char* key, const char* value);

std::string InstallFolder();  // settings item 1: holds Corvanel.dll
std::string SuiteBinFolder(); // "QuarinBinDir": the settings and database libraries
std::string CommonFolder();   // the registry and trace libraries
std::string ThisProgramFolder();  // folder of the running test program, ending in a backslash
std::string AllUsersDatabasePath();  // where the module keeps the all-users database

// Does for a test program what the module entry does for a host: loads the registry and trace
// libraries from the common-files folder and points the DLL search directory at the suite's
// programs.
void LoadInstalledSuite();

}  // namespace testsupport
