#include "store/StagedFile.h"

#include <shlwapi.h>

#include "store/FreshFile.h"

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Create(const char* target) {
    Discard();
    if (!target || !*target) return false;
    // The folder part as the shell splits it (either separator, double-byte aware): the rename
    // into place stays within one folder, and so within one volume.
    const char* name = PathFindFileNameA(target);
    const std::string folder(target, static_cast<size_t>(name - target));
    m_file = CreateFreshFile(folder, "export", ".tmp", m_path);
    if (!m_file) return false;
    m_target = target;
    return true;
}

bool StagedFile::Commit() {
    if (!m_file) return false;
    const bool flushed = FlushFileBuffers(m_file.get()) != 0;
    m_file.reset();
    if (!flushed || !MoveFileExA(m_path.c_str(), m_target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Discard();
        return false;
    }
    m_path.clear();
    m_target.clear();
    return true;
}

void StagedFile::Discard() {
    m_file.reset();
    if (!m_path.empty()) DeleteFileA(m_path.c_str());
    m_path.clear();
    m_target.clear();
}
