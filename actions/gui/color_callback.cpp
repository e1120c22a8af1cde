/*
 * Turns each picked colour into plain SetValue calls with no capture of its own, since
 * CLaunchColorDialogAction holds the captures open meanwhile.
 */
#include "actions/gui/color_callback.h"

namespace Orrin::AppEngine::GUIActions {

void CColorCallback::OnColorChange(const Core::CColor& color)
{
    if (m_red)
        m_red->SetValue(color.r * kByteToUnit);
    if (m_green)
        m_green->SetValue(color.g * kByteToUnit);
    if (m_blue)
        m_blue->SetValue(color.b * kByteToUnit);
}

} // namespace Orrin::AppEngine::GUIActions
