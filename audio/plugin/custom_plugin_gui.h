// The GUI object of a plug-in instance (the skin GUI, say), as the instance
// drives it: connected to the instance's record of objects, saved and
// restored with the instance's state, and told when a state load begins and
// ends. The instance owns it.
#pragma once

#include "core/serialization/data_stream.h"

namespace Orrin::Audio::Plugin {

class IPluginGUIConnections;

class ICustomPluginGUI : public virtual Serialization::ISerialize, public virtual Serialization::IDeSerialize
{
public:
    // Null disconnects. The record stays valid until the next call.
    virtual void Connect(const IPluginGUIConnections* connections) = 0;
    // Around the instance's state reading; they run on the GUI thread, posted
    // there when called from another.
    virtual void BeginStateLoading() = 0;
    virtual void EndStateLoading() = 0;
};

} // namespace Orrin::Audio::Plugin
