// The common base of every graphics object: size, size-changed and
// invalidate events. Derived classes raise the invalidate event with the
// rectangle they changed whenever something that changes their look is set.
#pragma once

#include "core/events/event_provider.h"
#include "core/graphics_2d.h"

namespace Orrin::Graphics {

class C2DGraphicsBase : public I2DGraphics
{
public:
    C2DGraphicsBase() = default;
    C2DGraphicsBase(const C2DGraphicsBase&) = delete;
    C2DGraphicsBase& operator=(const C2DGraphicsBase&) = delete;

    Core::TArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEventProvider() override
    {
        return m_invalidateEvent;
    }
    void ExcludeOpaqueArea(IDrawSurface& surface, const Core::C2DPoint& position,
                           const Core::C2DRectangle& area) override;
    void SetRenderingScale(double) override {}
    bool SetOpacity(double) override { return false; }

    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChangedEvent; }

private:
    Core::C2DSize m_size;
    Core::CEventProvider m_sizeChangedEvent;
    Core::TArgEventProvider<const Core::C2DRectangle&> m_invalidateEvent;
};

} // namespace Orrin::Graphics
