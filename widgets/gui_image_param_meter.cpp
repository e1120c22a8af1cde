/*
 * Turns a parameter position and a widget state into one frame of one strip. Viewer and state
 * events both end in Update, which sets the frame and the strip on the drawer, while the drawer's
 * invalidate events are passed on as the graphics' own. The viewer and the state are not owned, so
 * the destructor must take the listeners off them.
 */
#include "widgets/gui_image_param_meter.h"

#include <algorithm>
#include <cmath>

namespace Orrin::DataModel::GUIWidgets {

namespace {

constexpr int kStripsCount = 2;

} // namespace

CGUIImageParamMeterGraphics::CGUIImageParamMeterGraphics(Controls::IParamViewer& viewer,
                                                         const Core::TIConstValue<InactiveWidget::EStateValue>& state)
    : m_viewer(viewer), m_state(state)
{
    m_drawer.GetCatalog().SetImagesCount(kStripsCount);
    m_drawer.SetFramesCount(m_framesCount);
    m_drawer.SetVertical(true);
    m_viewer.GetParamChangedEvent().AddListener(&m_viewerListener);
    m_state.GetValueChangedEvent().AddListener(&m_stateListener);
    m_drawer.GetInvalidateEventProvider().AddListener(&m_invalidateForwarder);
    Update();
}

CGUIImageParamMeterGraphics::~CGUIImageParamMeterGraphics()
{
    m_viewer.GetParamChangedEvent().RemoveListener(&m_viewerListener);
    m_state.GetValueChangedEvent().RemoveListener(&m_stateListener);
    m_drawer.GetInvalidateEventProvider().RemoveListener(&m_invalidateForwarder);
}

void CGUIImageParamMeterGraphics::Update()
{
    // Rounds to the nearest frame: with 5 frames, position 0.6 gives 0.6 * 4 + 0.5 = 2.9,
    // truncated to frame 2.
    const double frame = std::trunc(m_viewer.GetPosition() * (m_framesCount - 1) + 0.5);
    // A position outside 0..1 (a zoomed viewer) still names a frame of the
    // strip.
    const int last = std::max(m_framesCount - 1, 0);
    // NaN would pass through the clamp and has no int value, so a frame that is not finite becomes
    // 0.
    m_drawer.SetFrameIndex(std::isfinite(frame) ? int(std::clamp(frame, 0.0, double(last))) : 0);
    m_drawer.SetImageIndex(int(m_state.GetValue()));
}

void CGUIImageParamMeterGraphics::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize clamped(std::max(size.width, 0), std::max(size.height, 0));
    m_drawer.SetSize(clamped);
    C2DGraphicsBase::SetSize(clamped);
}

void CGUIImageParamMeterGraphics::SetImage(int slot, Graphics::ISharedImageResource* image,
                                           Graphics::ISharedImageResource* mask)
{
    m_drawer.GetCatalog().SetImage(slot, image, mask);
}

void CGUIImageParamMeterGraphics::SetImagesCount(int count)
{
    // A skin's 0 or negative count would make the positions continuous and
    // the frame arithmetic meaningless: one frame it is.
    m_framesCount = std::max(count, 1);
    m_drawer.SetFramesCount(m_framesCount);
    m_viewer.SetStepsCount(m_framesCount);
    // The frame index depends on the count: at position 1, going from 2 frames to 5 moves it from
    // 1 to 4.
    Update();
}

void CGUIImageParamMeterGraphics::SetImageOrientation(bool vertical)
{
    m_drawer.SetVertical(vertical);
}

void CGUIImageParamMeterGraphics::FitToFrame()
{
    m_drawer.UpdateSizeFromImages();
    // Goes through SetSize so that the base class gets the drawer's new size too.
    SetSize(m_drawer.GetSize());
}

CGUIImageParamMeter::CGUIImageParamMeter(const IConstCaptureParam* param)
    : m_viewer(param), m_state(*this), m_graphics(m_viewer, m_state)
{
    AttachToContainer();
    SetMouseSensitive(false);
}

CGUIImageParamMeter::~CGUIImageParamMeter()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
