// The editor view of a plug-in as a host of plug-ins opens it in a window of
// its own. Editor operations run on the main thread only.
#pragma once

#include "graphics/graphics_2d.h"

namespace Orrin::Audio::Plugin {

class IPluginEditor : public virtual Graphics::IConst2DSize
{
public:
    // Closes the editor first.
    ~IPluginEditor() override = default;
    // Closes a previous view, then opens the plug-in's view inside the
    // native parent view; true on success.
    virtual bool Open(void* nativeParentView) = 0;
    // The size becomes 0 x 0.
    virtual void Close() = 0;
    // True when the editor applies the factor.
    virtual bool SetZoomFactor(double factor) = 0;
    // Called periodically while the view is open.
    virtual void Idle() = 0;
};

} // namespace Orrin::Audio::Plugin
