/*
 * Turns three parameter values into a byte colour and runs a chooser while all three parameters
 * are captured. Picks and the restored colour after a cancel go through the same callback.
 */
#include "hosting/plugin_color_selection.h"

#include <algorithm>

#include "actions/gui/color_callback.h"

namespace Orrin::Audio::PluginHost {

namespace {

std::uint8_t ToByte(double value)
{
    float scaled = static_cast<float>(value) * 255.0f;
    // Not a number counts as 0.
    scaled = scaled >= 0.0f ? std::min(scaled, 255.0f) : 0.0f;
    // Adding 0.5 makes the truncating cast round: 0.5 scales to 127.5 and gives 128. At the upper
    // clamp, 255.5 still truncates to 255.
    return static_cast<std::uint8_t>(scaled + 0.5f);
}

} // namespace

Core::CColor ColorOfParams(DataModel::ICaptureParam* const params[3])
{
    return Core::CColor(ToByte(params[0]->GetValue()), ToByte(params[1]->GetValue()), ToByte(params[2]->GetValue()));
}

void SelectPluginColor(DataModel::ICaptureParam* const params[3], IColorChooser& chooser)
{
    if (!params[0] || !params[1] || !params[2])
        return;
    const Core::CColor start = ColorOfParams(params);
    for (int i = 0; i < 3; ++i)
        params[i]->BeginCapture();
    AppEngine::GUIActions::CColorCallback callback;
    callback.SetParams(params[0], params[1], params[2]);
    if (!chooser.Choose(start, callback))
        callback.OnColorChange(start);
    for (int i = 0; i < 3; ++i)
        params[i]->EndCapture();
}

} // namespace Orrin::Audio::PluginHost
