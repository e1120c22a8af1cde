/*
 * Builds a message box action from skin attributes, binds it to the model and shows the box. The
 * factory fills the action through AddButton and the setters; Connect then turns the stored
 * identifiers into pointers, which Execute uses and Disconnect clears. Button texts, action
 * identifiers and bound actions share one index, and Execute takes the box's result as that same
 * index.
 */
#include "actions/gui/show_message_box_action.h"

#include <string>

#include "actions/gui/edit_gesture.h"
#include "core/text/string_functions.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/message_box.h"

namespace Orrin::AppEngine::GUIActions {

void CShowMessageBoxAction::AddButton(const char* text, const char* actionId)
{
    // The arrays have a fixed size, so a fifth button would be written past their end.
    if (m_buttonCount >= kMaxButtons)
        return;
    m_buttons[m_buttonCount] = text;
    m_actionIds[m_buttonCount] = actionId;
    ++m_buttonCount;
}

bool CShowMessageBoxAction::Connect(IAppModelConnect& model)
{
    Disconnect();
    bool found = true;
    for (int i = 0; i < m_buttonCount; ++i)
    {
        // A button without an action is no failure: its pointer stays null and Execute skips it.
        if (m_actionIds[i].IsEmpty())
            continue;
        // The lookup runs before found is tested, so one missing action does not keep the later
        // ones from being bound.
        m_actions[i] = FindTypedObject<DataModel::Objects::IConstAction>(model, m_actionIds[i], m_log);
        found = found && m_actions[i];
    }
    if (!m_resultParamId.IsEmpty())
    {
        m_resultParam = FindTypedObject<DataModel::ICaptureParam>(model, m_resultParamId, m_log);
        found = found && m_resultParam;
    }
    return found;
}

void CShowMessageBoxAction::Disconnect()
{
    for (auto*& action : m_actions)
        action = nullptr;
    m_resultParam = nullptr;
}

void CShowMessageBoxAction::Execute()
{
    GUI::CMessageBoxSettings settings;
    settings.title = m_title;
    settings.message = m_message;
    settings.buttonCount = m_buttonCount;
    for (int i = 0; i < m_buttonCount; ++i)
        settings.buttons[i] = m_buttons[i];
    settings.timeout = m_timeout;
    settings.style = m_style;
    const int chosen = GUI::ShowMessageBox(settings);
    // A result outside 0 to 3 is treated as no choice; the parameter then gets the close button's
    // index, or -1 when none was set.
    const bool buttonChosen = chosen >= 0 && chosen < kMaxButtons;
    SetInGesture(m_resultParam, buttonChosen ? chosen : m_closeButton);
    // A box that closed by itself runs nothing, not even the close button's
    // action: nobody chose it.
    if (buttonChosen && m_actions[chosen])
        m_actions[chosen]->Execute();
}

ICustomAction* CShowMessageBoxActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    auto* action = new CShowMessageBoxAction;
    // Buttons are read up to the first gap: with button0 and button2 given, only button0 is added.
    for (int i = 0; i < CShowMessageBoxAction::kMaxButtons; ++i)
    {
        const std::string name = "button" + std::to_string(i);
        const char* text = attributes.GetValue(name.c_str());
        if (!text)
            break;
        action->AddButton(text, attributes.GetValue((name + "_action_id").c_str()));
    }
    action->SetTitle(attributes.GetValue("title"));
    action->SetMessage(attributes.GetValue("message"));

    // A style that matches none of these names leaves the default, kStyleInfo.
    const char* style = attributes.GetValue("style");
    if (Core::StringsEqual(style, "info"))
        action->SetStyle(CShowMessageBoxAction::kStyleInfo);
    else if (Core::StringsEqual(style, "warning"))
        action->SetStyle(CShowMessageBoxAction::kStyleWarning);
    else if (Core::StringsEqual(style, "error"))
        action->SetStyle(CShowMessageBoxAction::kStyleError);
    else if (Core::StringsEqual(style, "none"))
        action->SetStyle(CShowMessageBoxAction::kStyleNone);

    int timeout = -1;
    if (const char* text = attributes.GetValue("timeout"))
        Core::ParseInt(text, timeout);
    action->SetTimeout(timeout);

    // "button2" gives index 2; a text that matches no button name leaves -1.
    const char* closeButton = attributes.GetValue("close_button");
    for (int i = 0; i < CShowMessageBoxAction::kMaxButtons; ++i)
        if (Core::StringsEqual(closeButton, ("button" + std::to_string(i)).c_str()))
            action->SetCloseButton(i);

    action->SetResultParamId(attributes.GetValue("result_param_id"));
    return action;
}

} // namespace Orrin::AppEngine::GUIActions
