/*
 * Places a thumb image from two parameter positions and reports the areas to redraw when it moves.
 * GetThumbBox works out the place afresh from the parameters, size, margins and box size; drawing,
 * hit testing and invalidation build on it. m_thumbPosition keeps the box origin last accounted
 * for, so that UpdatePosition can report the area the thumb leaves as well as the one it enters.
 * The setters here refresh that origin before calling InvalidateAll, which reads it.
 */
#include "widgets/image_joystick_graphics.h"

#include <algorithm>
#include <cmath>

#include "datamodel/values/param_control.h"
#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"
#include "graphics/image_element.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// The offset of a position along `travel` pixels; bounded so that a huge
// size cannot make an undefined conversion.
int Along(double position, int travel)
{
    // Adding 0.5 before the truncation rounds a non-negative offset to the nearest pixel: position
    // 0.25 over 90 pixels gives 22.5, then 23. A result that is NaN or infinite becomes 0 below.
    const double offset = std::trunc(position * travel + 0.5);
    return std::isfinite(offset) ? int(std::clamp(offset, -1e9, 1e9)) : 0;
}

Core::C2DRectangle Union(const Core::C2DRectangle& a, const Core::C2DRectangle& b)
{
    const int left = std::min(a.origin.x, b.origin.x);
    const int top = std::min(a.origin.y, b.origin.y);
    const int right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const int bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return Core::C2DRectangle(left, top, right - left, bottom - top);
}

} // namespace

CImageJoystickGraphics::CImageJoystickGraphics(const Core::TIConstValue<int>& state, const Controls::IParamControl& x,
                                               const Controls::IParamControl& y)
    : m_state(state), m_x(x), m_y(y)
{
    m_x.GetParamChangedEvent().AddListener(&m_positionListener);
    m_y.GetParamChangedEvent().AddListener(&m_yListener);
    GetSizeChangedEventProvider().AddListener(&m_sizeListener);
    m_state.GetValueChangedEvent().AddListener(&m_stateListener);
    m_thumbPosition = GetThumbBox().origin;
}

CImageJoystickGraphics::~CImageJoystickGraphics()
{
    m_x.GetParamChangedEvent().RemoveListener(&m_positionListener);
    m_y.GetParamChangedEvent().RemoveListener(&m_yListener);
    GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
    m_state.GetValueChangedEvent().RemoveListener(&m_stateListener);
}

Core::C2DSize CImageJoystickGraphics::GetBoxSize() const
{
    const Core::C2DSize image = GetImageSize();
    return Core::C2DSize(m_thumbSize.width >= 0 ? m_thumbSize.width : image.width,
                         m_thumbSize.height >= 0 ? m_thumbSize.height : image.height);
}

Core::C2DRectangle CImageJoystickGraphics::GetThumbBox() const
{
    const Core::C2DSize box = GetBoxSize();
    const Core::C2DSize size = GetSize();
    // With width 100, margin 10, box width 20 and position 0.25, the travel is 80: 20 + 10 - 10
    // puts the left edge at 20 and the centre at 30. At position 0 the centre sits on the margin.
    const int left = Along(m_x.GetPosition(), size.width - 2 * m_hMargin) + m_hMargin - box.width / 2;
    // Screen y grows downwards, hence the position taken from 1.0.
    const int top = Along(1.0 - m_y.GetPosition(), size.height - 2 * m_vMargin) + m_vMargin - box.height / 2;
    return Core::C2DRectangle(left, top, box.width, box.height);
}

Core::C2DPoint CImageJoystickGraphics::GetThumbCentre() const
{
    const Core::C2DRectangle box = GetThumbBox();
    // Adds back the same truncated half that GetThumbBox took off, so the centre is exact for odd
    // sizes too.
    return Core::C2DPoint(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
}

Core::C2DPoint CImageJoystickGraphics::GetImageOrigin(const Core::C2DPoint& box) const
{
    const Core::C2DSize boxSize = GetBoxSize();
    const Core::C2DSize image = GetImageSize();
    // A 30-pixel image on a 20-pixel box starts 5 pixels before it; an odd difference is cut
    // towards zero.
    return Core::C2DPoint(box.x + (boxSize.width - image.width) / 2, box.y + (boxSize.height - image.height) / 2);
}

Core::C2DRectangle CImageJoystickGraphics::GetRedrawRectangle(const Core::C2DPoint& box) const
{
    return Union(Core::C2DRectangle(box, GetBoxSize()), Core::C2DRectangle(GetImageOrigin(box), GetImageSize()));
}

void CImageJoystickGraphics::Draw(Graphics::IDrawSurface& surface)
{
    surface.SaveState();
    const Core::C2DPoint origin = GetImageOrigin(GetThumbBox().origin);
    // The clip has the normal image's size, so a larger image of another state is cropped to it
    // and stays inside the area that GetRedrawRectangle reports.
    Graphics::ClipToRect(surface, Core::C2DRectangle(origin, GetImageSize()));
    if (!Graphics::IsClipEmpty(surface))
    {
        const int state = GetStateIndex();
        const Core::C2DSize size = m_images.GetImageSize(state);
        m_images.DrawImage(state, surface, Core::C2DRectangle(0, 0, size.width, size.height), origin);
    }
    surface.RestoreState();
}

bool CImageJoystickGraphics::HitTest(const Core::C2DPoint& point)
{
    const Core::C2DRectangle box = GetThumbBox();
    // One set component is enough to choose the plain box test. With neither set, the box has the
    // normal image's size, so its origin is also where the image is drawn and the point can be
    // made local to it.
    if (m_thumbSize.width < 0 && m_thumbSize.height < 0)
    {
        const int state = GetStateIndex();
        Graphics::CNormalImageElement* element = m_images.GetElement(state);
        if (element == nullptr)
            return false;
        const Core::C2DPoint local(point.x - box.origin.x, point.y - box.origin.y);
        // The image's own test: transparent (dark) pixels miss.
        if (Graphics::ISharedImageResource* mask = element->GetMask())
            return mask->HitTest(local);
        Graphics::ISharedImageResource* image = element->GetImage();
        return image != nullptr && image->HitTest(local);
    }
    return box.Contains(point);
}

bool CImageJoystickGraphics::SetOpacity(double opacity)
{
    return m_images.SetImageOpacity(GetStateIndex(), opacity);
}

void CImageJoystickGraphics::SetImage(int state, Graphics::ISharedImageResource* image,
                                      Graphics::ISharedImageResource* mask)
{
    m_images.SetImage(state, image, mask);
    // Slot 1 gives the box its size where no thumb size is set, so a new image may move the box
    // origin.
    m_thumbPosition = GetThumbBox().origin;
    InvalidateAll();
}

void CImageJoystickGraphics::SetHMargin(int margin)
{
    // Limited before the comparison, so -5 on a margin of 0 raises no event.
    margin = std::max(margin, 0);
    if (margin == m_hMargin)
        return;
    m_hMargin = margin;
    m_thumbPosition = GetThumbBox().origin;
    m_marginsChangedEvent.Notify();
    InvalidateAll();
}

void CImageJoystickGraphics::SetVMargin(int margin)
{
    margin = std::max(margin, 0);
    if (margin == m_vMargin)
        return;
    m_vMargin = margin;
    m_thumbPosition = GetThumbBox().origin;
    m_marginsChangedEvent.Notify();
    InvalidateAll();
}

void CImageJoystickGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    // The thumb may stick out of the bounds at the ends of its travel.
    GetInvalidateEventProvider().Notify(Union(Core::C2DRectangle(0, 0, size.width, size.height),
                                              GetRedrawRectangle(m_thumbPosition)));
}

void CImageJoystickGraphics::UpdatePosition()
{
    const Core::C2DPoint position = GetThumbBox().origin;
    // The old area goes out before m_thumbPosition is overwritten; without it the thumb's former
    // image could stay on screen.
    GetInvalidateEventProvider().Notify(GetRedrawRectangle(m_thumbPosition));
    GetInvalidateEventProvider().Notify(GetRedrawRectangle(position));
    m_thumbPosition = position;
}

} // namespace Orrin::DataModel::GUIWidgets
