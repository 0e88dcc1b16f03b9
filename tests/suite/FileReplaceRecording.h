// What the engine asks of the file system when it replaces a database file, recorded through the
// imports of Vaultrec.dll: each flush, with the name and the size of the file flushed, and each
// rename, in call order. A flush can be made to fail. A kill or a crash of the process cannot
// show a missing flush (the system keeps what was written); only a power cut would.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ImportReplacement.h"

namespace vaultrectest {

class FileReplaceRecording {
public:
    // Vaultrec.dll must be loaded.
    FileReplaceRecording();
    ~FileReplaceRecording();
    FileReplaceRecording(const FileReplaceRecording&) = delete;
    FileReplaceRecording& operator=(const FileReplaceRecording&) = delete;

    bool Recording() const { return m_flush.Replaced() && m_move.Replaced(); }

    // "Flush(<full path>,<size>)" and "Move(<full path>,<full path>)", paths lower-cased.
    static const std::vector<std::string>& Calls();

    // From now on every flush fails (without flushing), or none.
    static void FailFlushes(bool fail);

    static std::string FlushEntry(const std::string& path, size_t size);
    static std::string MoveEntry(const std::string& from, const std::string& to);

private:
    testsupport::ImportReplacement m_flush;
    testsupport::ImportReplacement m_move;
};

}  // namespace vaultrectest
