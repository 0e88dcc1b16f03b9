// Security attributes for the in-use table's mutex: a DACL with one entry that lets every
// account (the world SID) wait on the mutex and release it, and nothing more.
#pragma once

#include <windows.h>

namespace inuse {

constexpr DWORD QOS_PROFILE_LIST_MUTEX_RIGHTS = SYNCHRONIZE | MUTEX_MODIFY_STATE;

class WorldSyncSecurity {
public:
    WorldSyncSecurity();
    ~WorldSyncSecurity();
    WorldSyncSecurity(const WorldSyncSecurity&) = delete;
    WorldSyncSecurity& operator=(const WorldSyncSecurity&) = delete;

    // False when the descriptor could not be built.
    bool Built() const { return m_built; }
    // Attributes that carry the descriptor; the handle they give is not inheritable.
    SECURITY_ATTRIBUTES* Attributes() { return m_built ? &m_attributes : nullptr; }

private:
    bool Build();

    PSID m_worldSid = nullptr;
    ACL* m_acl = nullptr;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_built = false;
};

}  // namespace inuse
