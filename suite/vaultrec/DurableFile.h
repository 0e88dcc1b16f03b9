// Reading a database file whole, and replacing it so that a crash at any instant leaves either
// the old or the new file at the path, whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vaultrec {

// kErrIo when the file cannot be read; missing is set (and bytes empty) when it does not exist
// in an existing folder.
int ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                  bool& missing);

// Replaces (or creates) the file at path with bytes:
//   1. writes path + ".new" and flushes it to disk;
//   2. when a file is at path, makes path + ".bak" a second name of that file, in place of the
//      old backup (a hard link; a copy where links fail); the backup is best effort, and the
//      change never depends on it;
//   3. renames path + ".new" over path (MoveFileEx with REPLACE_EXISTING | WRITE_THROUGH, an
//      atomic rename), so the path never lacks a whole file.
// Nothing is held open afterwards.
int ReplaceFileDurably(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vaultrec
