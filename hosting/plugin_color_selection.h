// The colour of a plug-in slot, three skin parameters in [0, 1], chosen in a
// colour dialog: every pick is written at once inside one gesture of each
// parameter, and a cancelled dialog puts the starting colour back with 8-bit
// precision.
#pragma once

#include "core/color.h"
#include "datamodel/objects/capture_object.h"
#include "gui/macos/dialogs/color_dialog.h"

namespace Orrin::Audio::PluginHost {

// Runs a colour dialog; false when the user cancelled it.
class IColorChooser
{
public:
    virtual bool Choose(const Core::CColor& initial, GUI::Dialogs::IColorDialogCallback& callback) = 0;
    virtual ~IColorChooser() = default;
};

// The parameters' colour as bytes: each value times 255 in single
// precision, clamped, rounded.
Core::CColor ColorOfParams(DataModel::ICaptureParam* const params[3]);

// Needs all three parameters.
void SelectPluginColor(DataModel::ICaptureParam* const params[3], IColorChooser& chooser);

} // namespace Orrin::Audio::PluginHost
