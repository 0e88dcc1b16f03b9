// Paths in the long form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which the wide file
// functions take beyond MAX_PATH, for files that the module names beside a path of the caller.
#pragma once

#include <string>

// The full path of path in the long form; empty when it cannot be made. path is text in the code
// page that the ANSI file functions read now (AreFileApisANSI). A path already in that form is
// kept as it is.
std::wstring LongPathOf(const char* path);
