#include "store/StagedFile.h"

#include <shlwapi.h>

#include "store/FreshFile.h"
#include "store/LongPath.h"

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Create(const char* target) {
    Discard();
    if (!target || !*target) return false;
    // The long form lets the staged name, longer than the target's own, fit beside any target
    // that the ANSI functions reach. The rename into place stays within one folder, and so
    // within one volume. The folder part as the shell splits it (either separator), also for a
    // target that keeps the caller's spelling.
    std::wstring full = LongPathOf(target);
    const size_t name = static_cast<size_t>(PathFindFileNameW(full.c_str()) - full.c_str());
    if (name == full.size() || full.back() == L'\\' || full.back() == L'/') return false;
    m_file = CreateFreshFile(full.substr(0, name), L"export", L".tmp", m_path);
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
