// Followers of other objects (links, connections, triggers) that can be cut
// loose from what they follow and paused. The skin model pauses every such
// object while it is disabled and resumes it when it is enabled again.
#pragma once

#include "core/events/notify.h"

namespace Orrin::DataModel {

class IDisconnectAndPause : public virtual Core::IDisconnect
{
public:
    // While paused a follower stops acting on what it follows; resuming brings
    // it up to date as its class says.
    virtual void Pause(bool paused) = 0;
};

} // namespace Orrin::DataModel
