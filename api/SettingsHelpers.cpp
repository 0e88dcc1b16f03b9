// The members of the settings library's classes that Corvanel.dll exports for its callers.
#include <cstring>

#include "api/BoundedText.h"
#include "suite/Confora.h"

// Delegates, so a default object gets the same setup as one built with these three arguments.
CVeltoSettings::CVeltoSettings() : CVeltoSettings(IT_SETTING_LOC_DEFAULT, 0, 0) {}

// The self test keeps memcpy from being given overlapping buffers, which it does not allow.
CVeltoSettings& CVeltoSettings::operator=(const CVeltoSettings& other) {
    if (this != &other) std::memcpy(m_data, other.m_data, sizeof(m_data));
    return *this;
}

CUserSettings::CUserSettings() : CUserSettings(0, 0) {}

CUserSettings& CUserSettings::operator=(const CUserSettings& other) {
    if (this == &other) return *this;
    std::memcpy(m_szFirstPath, other.m_szFirstPath, sizeof(m_szFirstPath));
    std::memcpy(m_szSecondPath, other.m_szSecondPath, sizeof(m_szSecondPath));
    std::memcpy(m_reserved, other.m_reserved, sizeof(m_reserved));
    return *this;
}

// A null argument leaves that path as it was, so either one can be set alone; a text too long for
// its field is cut.
void CUserSettings::SetPaths(char* first, char* second) {
    if (first) CopyTextBounded(m_szFirstPath, sizeof(m_szFirstPath), first);
    if (second) CopyTextBounded(m_szSecondPath, sizeof(m_szSecondPath), second);
}
