// Membership of the calling thread in an OS audio workgroup, so real-time
// threads are scheduled together with the host's render thread. Join and
// Leave must run on the same thread; a thread that must follow a changing
// workgroup compares with IsJoinedTo, leaves and joins the new one. Before
// macOS 11 every step is skipped and the thread stays outside any workgroup.
#pragma once

#include "core/system/objc_ref.h"
#include "platform/workgroup/os_workgroup.h"

namespace Orrin::System {

class CWorkgroupJoinToken
{
public:
    CWorkgroupJoinToken();
    // Joins at once (see Join).
    explicit CWorkgroupJoinToken(os_workgroup_t workgroup);
    CWorkgroupJoinToken(const CWorkgroupJoinToken&) = delete;
    CWorkgroupJoinToken& operator=(const CWorkgroupJoinToken&) = delete;

    // Joins the workgroup (after leaving a workgroup this token holds); true
    // when joined. A null workgroup or a refusal leaves the token not joined.
    bool Join(os_workgroup_t workgroup);
    // False when not joined.
    bool Leave();
    bool IsJoined() const { return static_cast<bool>(m_workgroup); }
    bool IsJoinedTo(os_workgroup_t workgroup) const { return m_workgroup.IsSame(workgroup); }

private:
    os_workgroup_join_token_s m_token;
    CObjCRef m_workgroup;
};

// The workgroup the system keeps for the calling thread (on the host's render
// thread, the host's audio workgroup), retained; null before macOS 11.
CObjCRef GetCurrentThreadWorkgroup();

} // namespace Orrin::System
