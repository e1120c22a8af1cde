/*
 * Passes drawing, hit tests, opacity, scale and size on to the inner graphics, and gives a fixed
 * answer when there is none. SetInnerGraphics moves the two relays from the old graphics to the
 * new one, so the wrapper's own listeners stay registered through a change.
 */
#include "skin_ui/graphics_wrapper.h"

namespace Orrin::AppEngine {

GraphicsWrapper::~GraphicsWrapper()
{
    SetInnerGraphics(nullptr);
}

void GraphicsWrapper::Draw(Graphics::IDrawSurface& surface)
{
    if (m_inner != nullptr)
        m_inner->Draw(surface);
}

bool GraphicsWrapper::HitTest(const Core::C2DPoint& point)
{
    return m_inner != nullptr && m_inner->HitTest(point);
}

bool GraphicsWrapper::SetOpacity(double opacity)
{
    return m_inner == nullptr || m_inner->SetOpacity(opacity);
}

bool GraphicsWrapper::IsTransparent()
{
    // With nothing inside, nothing is painted, so what lies behind must still be drawn.
    return m_inner == nullptr || m_inner->IsTransparent();
}

void GraphicsWrapper::ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& position,
                                        const Core::C2DRectangle& area)
{
    if (m_inner != nullptr)
        m_inner->ExcludeOpaqueArea(surface, position, area);
}

void GraphicsWrapper::SetRenderingScale(double scale)
{
    m_renderingScale = scale;
    if (m_inner != nullptr)
        m_inner->SetRenderingScale(scale);
}

void GraphicsWrapper::SetSize(const Core::C2DSize& size)
{
    if (m_inner != nullptr)
        m_inner->SetSize(size);
}

Core::C2DSize GraphicsWrapper::GetSize() const
{
    return m_inner != nullptr ? m_inner->GetSize() : Core::C2DSize(0, 0);
}

Graphics::I2DGraphics* GraphicsWrapper::SetInnerGraphics(Graphics::I2DGraphics* graphics)
{
    Graphics::I2DGraphics* previous = m_inner;
    // Setting the current graphics again gives null, not the graphics, so a caller that deletes
    // what it gets back does not delete the one in use.
    if (previous == graphics)
        return nullptr;
    if (previous != nullptr) {
        // The old graphics must still exist here: its owner may delete it only after this call.
        previous->GetInvalidateEventProvider().RemoveListener(&m_invalidateRelay);
        previous->GetSizeChangedEventProvider().RemoveListener(&m_sizeRelay);
    }
    m_inner = graphics;
    if (graphics != nullptr) {
        graphics->GetInvalidateEventProvider().AddListener(&m_invalidateRelay);
        graphics->GetSizeChangedEventProvider().AddListener(&m_sizeRelay);
        // 0 is the initial value, no scale set yet: the new graphics then keeps its own.
        if (m_renderingScale > 0.0)
            graphics->SetRenderingScale(m_renderingScale);
    }
    return previous;
}

} // namespace Orrin::AppEngine
