#include "store/StagedFile.h"

#include "store/FreshFile.h"
#include "store/LongPath.h"

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Create(const char* target) {
    Discard();
    if (!target || !*target) return false;
    // The long form lets the staged name, longer than the target's own, fit beside any target
    // that the ANSI functions reach. The rename into place stays within one folder, and so
    // within one volume.
    std::wstring full = LongPathOf(target);
    const size_t folderEnd = full.rfind(L'\\');
    if (folderEnd == std::wstring::npos || folderEnd + 1 == full.size()) return false;
    m_file = CreateFreshFile(full.substr(0, folderEnd + 1), L"export", L".tmp", m_path);
    if (!m_file) return false;
    m_target = std::move(full);
    return true;
}

bool StagedFile::Commit() {
    if (!m_file) return false;
    const bool flushed = FlushFileBuffers(m_file.get()) != 0;
    m_file.reset();
    if (!flushed || !MoveFileExW(m_path.c_str(), m_target.c_str(),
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
    if (!m_path.empty()) DeleteFileW(m_path.c_str());
    m_path.clear();
    m_target.clear();
}
