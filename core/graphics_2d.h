// Graphics objects: sized drawers that paint themselves into a draw surface
// and announce size changes and areas to redraw. Sizes and areas are integer
// pixels in the object's own coordinates. The data model's action infos hold
// one as their icon, so the interfaces sit below both; the graphics library
// gives them their drawing.
#pragma once

#include "core/events/arg_event_provider.h"
#include "core/events/notify.h"
#include "core/geometry.h"
#include "core/size_2d.h"

namespace Orrin::Graphics {

class IDrawSurface;

class I2DDrawer
{
public:
    // The caller has translated and clipped the surface to the object's area.
    virtual void Draw(IDrawSurface& surface) = 0;
    virtual bool HitTest(const Core::C2DPoint& point) = 0;
    // False when the object does not support opacity.
    virtual bool SetOpacity(double opacity) = 0;
    virtual ~I2DDrawer() = default;
};

class I2DGraphics : public I2DDrawer, public virtual I2DSize
{
public:
    virtual Core::TArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEventProvider() = 0;
    // True when the object may leave pixels of its area not fully covered.
    virtual bool IsTransparent() = 0;
    // An opaque object removes its rectangle at `position`, within `area`,
    // from the surface's clip, so that a container skips what lies under it.
    virtual void ExcludeOpaqueArea(IDrawSurface& surface, const Core::C2DPoint& position,
                                   const Core::C2DRectangle& area) = 0;
    // Device pixels per user unit at which the object will be rendered.
    virtual void SetRenderingScale(double scale) = 0;
};

} // namespace Orrin::Graphics
