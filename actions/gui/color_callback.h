// The colour dialog's listener that writes each colour the user picks into
// three model parameters (red, green, blue, each 0 to 1). Any of the three may
// be null: only those present are written.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "gui/macos/dialogs/color_dialog.h"

namespace Orrin::AppEngine::GUIActions {

class CColorCallback : public GUI::Dialogs::IColorDialogCallback
{
public:
    // A byte as a parameter value.
    static constexpr double kByteToUnit = 0.003921569;

    void SetParams(DataModel::ICaptureParam* red, DataModel::ICaptureParam* green, DataModel::ICaptureParam* blue)
    {
        m_red = red;
        m_green = green;
        m_blue = blue;
    }
    DataModel::ICaptureParam* GetRed() const { return m_red; }
    DataModel::ICaptureParam* GetGreen() const { return m_green; }
    DataModel::ICaptureParam* GetBlue() const { return m_blue; }

    // Red, green and blue in that order.
    void OnColorChange(const Core::CColor& color) override;

private:
    DataModel::ICaptureParam* m_red = nullptr;
    DataModel::ICaptureParam* m_green = nullptr;
    DataModel::ICaptureParam* m_blue = nullptr;
};

} // namespace Orrin::AppEngine::GUIActions
