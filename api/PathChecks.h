// The tests that import and export apply to a caller's path before the database is locked.
#pragma once

// 1 when a file search finds an entry for the path, a file or a folder (the search's wildcards
// match as it defines them), else 0; 0 for a missing path.
int FileExists(const char* path);

// 0 for a missing path. forWrite 0, the read test of import: FileExists. Any other value, the
// write test of export: 1 when the path's drive and folder name an existing entry and the path
// has a file name; a folder, name or extension longer than 255 characters fails it. Neither the
// extension nor the file itself is looked at.
int ValidateFilePath(const char* path, int forWrite);
