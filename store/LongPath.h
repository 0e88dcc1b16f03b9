// Paths in the long form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which the wide file
// functions take beyond MAX_PATH, for files that the module names beside a path of the caller.
#pragma once

#include <string>

// What CreateFileA opens for path, named for the wide functions: its full path in the long form;
// or, for a DOS device name such as "C:\folder\nul.qos", whose long form "\\?\nul" lies in no
// folder, path itself, widened. path is text in the code page that the ANSI file functions read
// now (AreFileApisANSI). A path in the long form, "\\?\" or the system's own "\??\", is taken as
// it stands. Empty when it cannot be made, and for a path longer than CreateFileA takes.
std::wstring LongPathOf(const char* path);
