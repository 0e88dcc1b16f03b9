// Moves a shell folder of the test's own prefix: Wine reads the registry at every question, so
// the process sees the new place at once.
#pragma once

#include <string>

namespace testsupport {

// Points the common application data folder at path (both "User Shell Folders" and
// "Shell Folders"); false when the registry refuses.
bool SetCommonAppDataFolder(const std::string& path);

// As SetCommonAppDataFolder, creating path level by level first.
bool MoveCommonAppData(const std::string& path);

}  // namespace testsupport
