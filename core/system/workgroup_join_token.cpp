#include "core/system/workgroup_join_token.h"

#include <cstring>

#include "core/system/os_version.h"

namespace Orrin::System {

namespace {

bool HasWorkgroups()
{
    return IsOSVersionAtLeast(11);
}

} // namespace

CWorkgroupJoinToken::CWorkgroupJoinToken()
{
    std::memset(&m_token, 0, sizeof(m_token));
}

CWorkgroupJoinToken::CWorkgroupJoinToken(os_workgroup_t workgroup) : CWorkgroupJoinToken()
{
    Join(workgroup);
}

bool CWorkgroupJoinToken::Join(os_workgroup_t workgroup)
{
    // Zeroing a joined token would leave the thread in its old workgroup with
    // no way out, and the system then refuses the new join.
    if (IsJoined())
        Leave();
    std::memset(&m_token, 0, sizeof(m_token));
    if (!workgroup || !HasWorkgroups())
        return false;
    if (os_workgroup_join(workgroup, &m_token) != 0)
    {
        std::memset(&m_token, 0, sizeof(m_token));
        return false;
    }
    m_workgroup.Assign(workgroup);
    return true;
}

bool CWorkgroupJoinToken::Leave()
{
    if (!IsJoined())
        return false;
    const bool hasWorkgroups = HasWorkgroups();
    if (hasWorkgroups)
    {
        os_workgroup_leave(m_workgroup.Get(), &m_token);
        std::memset(&m_token, 0, sizeof(m_token));
    }
    m_workgroup.Assign(nullptr);
    return hasWorkgroups;
}

CObjCRef GetCurrentThreadWorkgroup()
{
    if (!HasWorkgroups())
        return CObjCRef();
    return CObjCRef(static_cast<os_workgroup_t>(_os_tsd_get_direct(kOSWorkgroupThreadSlot)));
}

} // namespace Orrin::System
