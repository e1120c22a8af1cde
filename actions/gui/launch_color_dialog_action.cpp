/*
 * Runs a modal colour dialog over three parameters. Connect looks them up and stores them in the
 * callback, which doubles as the action's own record of them; Execute reads the starting colour
 * from there, opens the captures, and lets the callback write while the dialog runs. Execute needs
 * a successful Connect first and otherwise returns without effect.
 */
#include "actions/gui/launch_color_dialog_action.h"

#include <cmath>
#include <string>

#include "datamodel/wrappers/find_typed_object.h"
#include "gui/widget.h"

namespace Orrin::AppEngine::GUIActions {

using DataModel::ICaptureParam;

CLaunchColorDialogAction::CLaunchColorDialogAction(const char* colorId) : m_colorId(colorId)
{
}

std::uint8_t CLaunchColorDialogAction::ToByte(double value)
{
    double scaled = value * 255.0;
    // A NaN fails both tests and would reach an undefined conversion.
    if (!(scaled >= 0.0))
        scaled = 0.0;
    else if (scaled > 255.0)
        scaled = 255.0;
    // Adding 0.5 before truncation rounds to the nearest byte: 0.5 scales to 127.5 and gives 128,
    // while 1.0 gives 255.5 and truncates to 255.
    return static_cast<std::uint8_t>(static_cast<int>(scaled + 0.5));
}

bool CLaunchColorDialogAction::Connect(IAppModelConnect& model)
{
    // These lookups pass no log because the two actions are optional and don't affect the result.
    m_beginCapture = FindTypedObject<DataModel::Objects::IConstAction>(model, "gui.BeginCapture", nullptr);
    m_endCapture = FindTypedObject<DataModel::Objects::IConstAction>(model, "gui.EndCapture", nullptr);
    m_parent = FindTypedObject<GUI::IWidget>(model, "orrinUI.widget", nullptr, "widget");
    m_callback.SetParams(nullptr, nullptr, nullptr);
    if (m_colorId.IsEmpty())
        return false;
    const std::string prefix(m_colorId.GetString());
    ICaptureParam* params[3] = {};
    const char* suffixes[3] = {".r", ".g", ".b"};
    // The loop doesn't stop at a failure, so each missing parameter gets its own lookup with the
    // log.
    for (int i = 0; i < 3; ++i)
        params[i] = FindTypedObject<ICaptureParam>(model, (prefix + suffixes[i]).c_str(), m_log, "writable param");
    m_callback.SetParams(params[0], params[1], params[2]);
    return params[0] && params[1] && params[2];
}

void CLaunchColorDialogAction::Disconnect()
{
    m_callback.SetParams(nullptr, nullptr, nullptr);
    m_parent = nullptr;
    m_beginCapture = nullptr;
    m_endCapture = nullptr;
    m_running = false;
}

bool CLaunchColorDialogAction::RunDialog(const Core::CColor& initial, GUI::IWidgetBase* parent,
                                         GUI::Dialogs::IColorDialogCallback& callback)
{
    GUI::Dialogs::CColorDialog dialog;
    dialog.SetInitialColor(&initial);
    return dialog.ShowModal(parent, callback);
}

void CLaunchColorDialogAction::Execute()
{
    ICaptureParam* params[3] = {m_callback.GetRed(), m_callback.GetGreen(), m_callback.GetBlue()};
    // The dialog is modal but events still run, so the action can be triggered again before the
    // first call returns; the flag turns that second call away.
    if (m_running || !params[0] || !params[1] || !params[2])
        return;
    m_running = true;
    const Core::CColor initial(ToByte(params[0]->GetValue()), ToByte(params[1]->GetValue()),
                               ToByte(params[2]->GetValue()));
    // The skin's begin action runs before the parameter captures open and its end action after
    // they close, so the captures nest inside it.
    if (m_beginCapture)
        m_beginCapture->Execute();
    for (ICaptureParam* param : params)
        param->BeginCapture();

    if (!RunDialog(initial, m_parent, m_callback))
    {
        params[0]->SetValue(initial.r / 255.0);
        params[1]->SetValue(initial.g / 255.0);
        params[2]->SetValue(initial.b / 255.0);
    }

    for (ICaptureParam* param : params)
        param->EndCapture();
    if (m_endCapture)
        m_endCapture->Execute();
    m_running = false;
}

ICustomAction* CLaunchColorDialogActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    return new CLaunchColorDialogAction(attributes.GetValue("color_id"));
}

} // namespace Orrin::AppEngine::GUIActions
