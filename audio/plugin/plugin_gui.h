// The plug-in skin GUI as the plug-in's editor drives it: attached to and
// detached from the host's native view, shown, scaled and sized.
#pragma once

#include "core/events/event_provider.h"
#include "core/geometry.h"

namespace Orrin::Audio::Plugin {

class IPluginGUI
{
public:
    // Attaches the skin to the host's native view; whether it did.
    virtual bool Open(void* parent) = 0;
    virtual void Close() = 0;
    // Stores the scale and schedules its application on the user-interface
    // thread; true.
    virtual bool SetScaleFactor(double factor) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual Core::C2DSize GetSize() const = 0;
    virtual Core::IEventProvider& GetSizeChangedEventProvider() = 0;
    // The view the skin draws in (an NSView), or null while closed.
    virtual void* GetNativeView() const = 0;
    virtual ~IPluginGUI() = default;
};

} // namespace Orrin::Audio::Plugin
