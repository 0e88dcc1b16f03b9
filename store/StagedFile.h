// A file that appears under its target's name only whole: it is written under a name of its own
// in the target's folder, flushed, and then moved over the target in one step. Until then a file
// already at the target stays as it was, and a staged file that is not committed is removed.
#pragma once

#include <windows.h>

#include <string>

#include "win32/UniqueHandle.h"

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Makes the file beside target (text as the ANSI file functions read it now), open for
    // writing without sharing; false when it cannot.
    bool Create(const char* target);
    HANDLE Handle() const { return m_file.get(); }

    // Flushes and closes the file, then renames it over the target (MoveFileEx with
    // REPLACE_EXISTING | WRITE_THROUGH, one atomic step, also under Wine, whose ReplaceFile is
    // not). False, removing the file, when any step fails; the target then is as it was.
    bool Commit();

private:
    void Discard();

    win32::UniqueFile m_file;
    // Both in the long form.
    std::wstring m_path;  // the file being written
    std::wstring m_target;
};
