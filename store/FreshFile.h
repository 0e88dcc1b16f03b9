// New files and folders under names that no other has: for what an export or an import writes
// for itself, so that two of them running at the same time never share a file.
#pragma once

#include <string>

#include "win32/UniqueHandle.h"

// Creates folder + stem + "." + <process id> + "." + <sequence> + extension (hexadecimal numbers),
// open for writing without sharing. folder is used as given: empty for the current folder, else
// ending in a separator. An empty handle when no such name fits in MAX_PATH - 1 characters or the
// file cannot be made; path then is empty.
win32::UniqueFile CreateFreshFile(const std::string& folder, const char* stem,
                                  const char* extension, std::string& path);

// As CreateFreshFile for a folder, without extension; path receives it with a trailing
// backslash. False when it cannot be made.
bool CreateFreshFolder(const std::string& parent, const char* stem, std::string& path);

// Deletes the files directly in folder (given with its trailing backslash), then the folder.
void RemoveFolderAndFiles(const std::string& folder);
