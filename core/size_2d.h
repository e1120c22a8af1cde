// Sized objects: an integer pixel size and its change event. The graphics
// objects and the plug-in editor are both sized, so this sits below both.
#pragma once

#include "core/events/notify.h"
#include "core/geometry.h"

namespace Orrin::Graphics {

class IConst2DSize
{
public:
    virtual Core::C2DSize GetSize() const = 0;
    virtual Core::IEventProvider& GetSizeChangedEventProvider() = 0;
    virtual ~IConst2DSize() = default;
};

class I2DSize : public virtual IConst2DSize
{
public:
    // Negative components are stored as 0; listeners hear only a real change.
    virtual void SetSize(const Core::C2DSize& size) = 0;
};

} // namespace Orrin::Graphics
