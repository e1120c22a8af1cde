// "DisplayColorDialog": lets the user pick a colour for three parameters,
// "<color_id>.r", ".g" and ".b" (0 to 1). Every colour picked is written at
// once, inside one edit gesture that lasts as long as the dialog; a cancelled
// dialog puts the first colour back. The skin's "gui.BeginCapture" and
// "gui.EndCapture" actions, when the skin has them, run around the dialog.
#pragma once

#include "actions/gui/color_callback.h"
#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::GUI {
class IWidgetBase;
}

namespace Orrin::AppEngine::GUIActions {

class CLaunchColorDialogAction : public CBaseCustomAction
{
public:
    explicit CLaunchColorDialogAction(const char* colorId);

    // Does nothing while its dialog is open or without the three parameters.
    void Execute() override;
    // True only when the three parameters were found (an empty identifier
    // gives false without a message).
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

    // A parameter value as a colour byte: clamped, rounded half up; NaN is 0.
    static std::uint8_t ToByte(double value);

protected:
    // Runs the platform's colour dialog; false when the user cancelled.
    virtual bool RunDialog(const Core::CColor& initial, GUI::IWidgetBase* parent,
                           GUI::Dialogs::IColorDialogCallback& callback);

private:
    Core::CCharString m_colorId;
    GUI::IWidgetBase* m_parent = nullptr;
    DataModel::Objects::IConstAction* m_beginCapture = nullptr;
    DataModel::Objects::IConstAction* m_endCapture = nullptr;
    bool m_running = false;
    CColorCallback m_callback;
};

class CLaunchColorDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLaunchColorDialogActionFactory; }
    // Never null.
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::AppEngine::GUIActions
