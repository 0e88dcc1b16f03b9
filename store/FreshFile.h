// New files and folders under names that no other has: for what an export or an import writes
// for itself, so that two of them running at the same time never share a file.
#pragma once

#include <string>

#include "win32/UniqueHandle.h"

// Creates folder + stem + "." + <process id> + "." + <sequence> + extension (hexadecimal numbers),
// open for writing without sharing. folder is as LongPathOf gives it (see LongPath.h), up to and
// including its last separator, so that in the long form the name fits wherever the folder does;
// empty for the current folder. An empty handle when the file cannot be made; path then is empty.
win32::UniqueFile CreateFreshFile(const std::wstring& folder, const wchar_t* stem,
                                  const wchar_t* extension, std::wstring& path);

// As CreateFreshFile for a folder, without extension, through the ANSI functions: parent is used
// as given, empty for the current folder, else ending in a separator. path receives the folder
// with a trailing backslash. False when no such name fits in MAX_PATH - 1 characters or the
// folder cannot be made.
bool CreateFreshFolder(const std::string& parent, const char* stem, std::string& path);

// Deletes the files directly in folder (given with its trailing backslash), then the folder.
void RemoveFolderAndFiles(const std::string& folder);
