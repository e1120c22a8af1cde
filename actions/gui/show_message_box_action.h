// "DisplayMessageBox": shows an alert with up to four buttons, writes the
// index of the button chosen into a parameter and runs that button's action.
// A box that closes by itself (time-out) counts as its close button, or as
// -1, and runs nothing.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine::GUIActions {

class CShowMessageBoxAction : public CBaseCustomAction
{
public:
    static constexpr int kMaxButtons = 4;
    enum EStyle : int { kStyleNone = 0, kStyleInfo = 1, kStyleError = 2, kStyleWarning = 3 };

    CShowMessageBoxAction() = default;

    void Execute() override;
    // True when every named button action and the result parameter were found.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

    // Buttons beyond the fourth are ignored.
    void AddButton(const char* text, const char* actionId);
    void SetTitle(const char* title) { m_title = title; }
    void SetMessage(const char* message) { m_message = message; }
    void SetStyle(int style) { m_style = style; }
    // Seconds; below 1 never.
    void SetTimeout(int seconds) { m_timeout = seconds; }
    void SetCloseButton(int index) { m_closeButton = index; }
    void SetResultParamId(const char* id) { m_resultParamId = id; }

    int GetButtonCount() const { return m_buttonCount; }

private:
    Core::CCharString m_buttons[kMaxButtons];
    int m_buttonCount = 0;
    Core::CCharString m_title;
    Core::CCharString m_message;
    int m_style = kStyleInfo;
    int m_timeout = -1;
    int m_closeButton = -1;
    Core::CCharString m_actionIds[kMaxButtons];
    Core::CCharString m_resultParamId;
    DataModel::Objects::IConstAction* m_actions[kMaxButtons] = {};
    DataModel::ICaptureParam* m_resultParam = nullptr;
};

class CShowMessageBoxActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CShowMessageBoxActionFactory; }
    // Never null.
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::AppEngine::GUIActions
