// A callback that prepares every new value a factory makes before anything
// else sees it (connecting a custom property value to the plug-in's model,
// say). It is bound once to the info of the factory it serves.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"

namespace Orrin::Audio::Plugin {

template <typename V, typename IInfo>
class IPostCreateCallBack : public virtual Core::TIArgCommand<V>, public virtual Core::TIConnect<const IInfo&>
{
};

} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::Plugin {

// A post-create callback of a state reader, which is also told which input
// each value it read went to (null when none).
template <typename V, typename IInfo>
class IInputObjectPostCreateCallBack : public virtual IPostCreateCallBack<V*, IInfo>
{
public:
    virtual void ConnectValue(int index, V* value) = 0;
};

} // namespace Orrin::Audio::Plugin
