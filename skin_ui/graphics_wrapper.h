// The graphics a skin's root light widget shows: it stands for the skin's
// background, which each load replaces, so that the widget keeps drawing and
// listening to one object. Invalidates and size changes of the current
// background reach the wrapper's own listeners.
#pragma once

#include "core/command.h"
#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/graphics_2d.h"

namespace Orrin::AppEngine {

class GraphicsWrapper : public Graphics::I2DGraphics
{
public:
    GraphicsWrapper() = default;
    GraphicsWrapper(const GraphicsWrapper&) = delete;
    GraphicsWrapper& operator=(const GraphicsWrapper&) = delete;
    // Stops listening; the inner graphics belongs to whoever set it.
    ~GraphicsWrapper() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    Core::TArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEventProvider() override
    {
        return m_invalidateEvents;
    }
    bool IsTransparent() override;
    void ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& position,
                           const Core::C2DRectangle& area) override;
    // Remembered for the next inner graphics too.
    void SetRenderingScale(double scale) override;
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeEvents; }

    // Not owned; null for none. Returns the previous one, whose events the
    // wrapper no longer hears.
    Graphics::I2DGraphics* SetInnerGraphics(Graphics::I2DGraphics* graphics);
    Graphics::I2DGraphics* GetInnerGraphics() const { return m_inner; }

private:
    void OnInnerInvalidate(const Core::C2DRectangle& rect) { m_invalidateEvents.Notify(rect); }
    void OnInnerSizeChanged() { m_sizeEvents.Notify(); }

    Graphics::I2DGraphics* m_inner = nullptr;
    Core::TArgCommandListener<Core::TArgCommand<GraphicsWrapper, const Core::C2DRectangle&>,
                              const Core::C2DRectangle&>
        m_invalidateRelay{&GraphicsWrapper::OnInnerInvalidate, this};
    Core::TCommandListener<Core::TCommand<GraphicsWrapper>> m_sizeRelay{&GraphicsWrapper::OnInnerSizeChanged, this};
    Core::CEventProvider m_sizeEvents;
    Core::TArgEventProvider<const Core::C2DRectangle&> m_invalidateEvents;
    double m_renderingScale = 0.0;
};

} // namespace Orrin::AppEngine
