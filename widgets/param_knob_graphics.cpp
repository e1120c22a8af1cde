/*
 * Feeds a film-strip drawer with two indices, one from a control's position and one from a widget
 * state. The change events of both lead to UpdateFrame, which reads both values again, and the
 * drawer's invalidations are passed on as this object's own.
 */
#include "widgets/param_knob_graphics.h"

#include <algorithm>
#include <cmath>

#include "datamodel/values/param_control.h"

namespace Orrin::DataModel::GUIWidgets {

CParamKnobGraphics::CParamKnobGraphics(Controls::IParamControl& control,
                                       const Core::TIConstValue<PushableWidget::EStateValue>& state)
    : m_control(control), m_state(state)
{
    m_control.GetParamChangedEvent().AddListener(&m_updateListener);
    m_state.GetValueChangedEvent().AddListener(&m_stateListener);
    m_drawer.GetInvalidateEventProvider().AddListener(&m_invalidateForwarder);
    // Shows the present values at once, without waiting for a first event.
    UpdateFrame();
}

CParamKnobGraphics::~CParamKnobGraphics()
{
    // The control and the state outlive this object, so a listener left behind would dangle.
    m_control.GetParamChangedEvent().RemoveListener(&m_updateListener);
    m_state.GetValueChangedEvent().RemoveListener(&m_stateListener);
    m_drawer.GetInvalidateEventProvider().RemoveListener(&m_invalidateForwarder);
}

void CParamKnobGraphics::UpdateFrame()
{
    const double position = m_control.GetPosition();
    // Adding 0.5 before the floor rounds to the nearest frame: 101 frames at position 0.256 give
    // floor(25.6 + 0.5) = 26. NaN and infinity give frame 0, and the clamp precedes the cast
    // because an out-of-range double to int conversion is undefined.
    const double frame = std::floor(position * (m_framesCount - 1) + 0.5);
    // A position outside 0..1 (an unclamped viewer) still names a frame.
    const int index = std::isfinite(frame) ? int(std::clamp(frame, 0.0, double(std::max(m_framesCount - 1, 0)))) : 0;
    m_drawer.SetFrameIndex(index);
    m_drawer.SetImageIndex(m_state.GetValue());
}

void CParamKnobGraphics::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize clamped(std::max(size.width, 0), std::max(size.height, 0));
    m_drawer.SetSize(clamped);
    C2DGraphicsBase::SetSize(clamped);
}

void CParamKnobGraphics::SetImagesCount(int count)
{
    m_drawer.GetCatalog().SetImagesCount(kStatesCount);
    // Should the control report a change during this call, UpdateFrame still works with the old
    // frame count; the call at the end settles the frame for the new one.
    m_control.SetStepsCount(count);
    m_framesCount = count;
    m_drawer.SetFramesCount(count);
    UpdateFrame();
}

void CParamKnobGraphics::SetImage(int state, Graphics::ISharedImageResource* image,
                                  Graphics::ISharedImageResource* mouseMask)
{
    m_drawer.GetCatalog().SetImage(state, image, mouseMask);
}

void CParamKnobGraphics::SetStripOrientation(int orientation)
{
    m_drawer.SetVertical(orientation != 0);
}

void CParamKnobGraphics::UpdateSize()
{
    m_drawer.UpdateSizeFromImages();
    // Going through SetSize gives the base class the drawer's new size too.
    SetSize(m_drawer.GetSize());
}

} // namespace Orrin::DataModel::GUIWidgets
