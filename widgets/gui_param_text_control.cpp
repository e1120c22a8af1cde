/*
 * Shows a parameter's value as text, either for display or editable like a knob. A viewer supplies
 * the text to a drawer; in the editable control, CTextControlGraphics wraps that drawer, passes on
 * its invalidations and size, and updates its text colour when the pushable state changes.
 */
#include "widgets/gui_param_text_control.h"

#include <algorithm>

#include "gui/native_conversions.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Must match the length of m_colors, as it bounds each index into it.
constexpr int kStates = 5;
constexpr int kSystemText = 0;
constexpr int kSystemControlBackground = 3;

} // namespace

CTextControlGraphics::CTextControlGraphics(const Core::TIConstValue<const char*>* text, CPushableWidgetState& state,
                                           bool fit)
    : m_drawer(text, fit), m_state(state)
{
    m_drawer.GetInvalidateEventProvider().AddListener(&m_invalidateForwarder);
    m_drawer.GetSizeChangedEventProvider().AddListener(&m_sizeFollower);
    m_state.GetValueChangedEvent().AddListener(&m_stateFollower);
    // The listener only hears later changes, so the size the drawer already has is copied once
    // here.
    FollowDrawerSize();
}

// The state is held by reference and can outlive this object, so a listener left on it could be
// called after destruction.
CTextControlGraphics::~CTextControlGraphics()
{
    m_state.GetValueChangedEvent().RemoveListener(&m_stateFollower);
    m_drawer.GetSizeChangedEventProvider().RemoveListener(&m_sizeFollower);
    m_drawer.GetInvalidateEventProvider().RemoveListener(&m_invalidateForwarder);
}

void CTextControlGraphics::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize clamped(std::max(size.GetWidth(), 0), std::max(size.GetHeight(), 0));
    // If the drawer reports a new size, FollowDrawerSize runs within this call; the base call
    // below then settles on the clamped size.
    m_drawer.SetSize(clamped);
    C2DGraphicsBase::SetSize(clamped);
}

void CTextControlGraphics::FollowDrawerSize()
{
    C2DGraphicsBase::SetSize(m_drawer.GetSize());
}

void CTextControlGraphics::SetStateTextColor(int state, uint32_t rgb)
{
    if (state < 0 || state >= kStates)
        return;
    // Drops the top byte: 0x12FF8000 is stored as 0xFF8000.
    m_colors[state] = rgb & 0xFFFFFFu;
    ApplyStateColor();
}

uint32_t CTextControlGraphics::GetStateTextColor(int state) const
{
    return state >= 0 && state < kStates ? m_colors[state] : 0;
}

// Reached from state changes and from SetStateTextColor; a state outside 0 to 4 leaves the
// drawer's current colour.
void CTextControlGraphics::ApplyStateColor()
{
    const int state = m_state.GetValue();
    if (state < 0 || state >= kStates)
        return;
    // The drawer redraws only on a real change.
    if (m_drawer.GetTextColor() != m_colors[state])
        m_drawer.SetTextColor(GUI::ColorFromRGB(m_colors[state]));
}

CGUIParamTextWidget::CGUIParamTextWidget(ICaptureParam* param, bool fit) : m_viewer(param), m_drawer(&m_viewer, fit)
{
    m_drawer.SetBackgroundColor(GUI::ColorFromRGB(GUI::GetSystemColor(kSystemControlBackground)));
    m_drawer.SetTextColor(GUI::ColorFromRGB(GUI::GetSystemColor(kSystemText)));
    AttachToContainer();
    SetMouseSensitive(false);
}

CGUIParamTextWidget::~CGUIParamTextWidget() = default;

CGUIParamTextControl::CGUIParamTextControl(ICaptureParam* param, System::ITimerProvider* timers, bool transparent,
                                           bool fit)
    : m_control(param), m_viewer(param), m_state(*this), m_graphics(&m_viewer, m_state, fit),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_state, m_control, timers),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_control)
{
    SetAutoFocus(true);
    SetMouseSensitive(true);
    AttachToContainer();
    Graphics::CTextDrawer& drawer = m_graphics.GetDrawer();
    drawer.SetSingleLine(transparent);
    drawer.SetBackgroundColor(GUI::ColorFromRGB(GUI::GetSystemColor(kSystemControlBackground)));
    const uint32_t text = GUI::GetSystemColor(kSystemText);
    drawer.SetTextColor(GUI::ColorFromRGB(text));
    // Every state starts with the system text colour; otherwise the zero-filled m_colors would
    // turn the text black at the next state change.
    for (int state = 0; state < kStates; ++state)
        m_graphics.SetStateTextColor(state, text);
}

CGUIParamTextControl::~CGUIParamTextControl() = default;

void CGUIParamTextControl::SetPixelRange(int pixels)
{
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

} // namespace Orrin::DataModel::GUIWidgets
