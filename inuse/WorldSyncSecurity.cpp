#include "inuse/WorldSyncSecurity.h"

namespace inuse {

WorldSyncSecurity::WorldSyncSecurity() { m_built = Build(); }

WorldSyncSecurity::~WorldSyncSecurity() {
    if (m_acl) LocalFree(m_acl);
    if (m_worldSid) FreeSid(m_worldSid);
}

bool WorldSyncSecurity::Build() {
    SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &m_worldSid)) {
        m_worldSid = nullptr;
        return false;
    }

    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) +
                          GetLengthSid(m_worldSid);
    m_acl = static_cast<ACL*>(LocalAlloc(LPTR, aclSize));
    if (!m_acl) return false;
    if (!InitializeAcl(m_acl, aclSize, ACL_REVISION)) return false;
    if (!AddAccessAllowedAce(m_acl, ACL_REVISION, QOS_PROFILE_LIST_MUTEX_RIGHTS, m_worldSid)) {
        return false;
    }

    if (!InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
    if (!SetSecurityDescriptorDacl(&m_descriptor, TRUE, m_acl, FALSE)) return false;

    m_attributes.nLength = sizeof(m_attributes);
    m_attributes.lpSecurityDescriptor = &m_descriptor;
    // Every process opens the mutex by its name; a child process has no use for an inherited
    // handle, which would only keep the mutex alive in processes that never asked for it.
    m_attributes.bInheritHandle = FALSE;
    return true;
}

}  // namespace inuse
