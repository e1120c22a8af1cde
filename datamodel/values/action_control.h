// What a button holds in place of a model action: it follows one action at a
// time and can be re-bound, re-publishes the action's enabled-state and info
// changes under its own events (so the button registers its listeners once,
// on the control), and carries the button's press gesture. The control never
// runs the action: the button does, through GetAction.
//
// Binding an action (even the one already bound) raises connection-changed,
// then enabled-changed when the enabled state seen changed, then
// action-changed. Binding null or disconnecting raises nothing, although
// IsEnabled then turns false. The action is not owned and must outlive its
// binding. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture.h"

namespace Orrin::DataModel::Controls {

class CActionControl : public Core::CCapture,
                       public virtual Core::TIConnect<Objects::IConstAction&>,
                       public virtual Core::IConstEnable,
                       public virtual Core::IDisconnect
{
public:
    // `action` may be null.
    explicit CActionControl(Objects::IConstAction* action = nullptr);
    CActionControl(const CActionControl&) = delete;
    CActionControl& operator=(const CActionControl&) = delete;
    // Leaves no listener on the bound action.
    ~CActionControl() override;

    // False while unbound.
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }

    void Connect(Objects::IConstAction& action) override { Connect(&action); }
    // Null unbinds silently, as Disconnect does.
    void Connect(Objects::IConstAction* action);
    void Disconnect() override { Connect(nullptr); }

    // Null while unbound.
    Objects::IConstAction* GetAction() const { return m_action; }
    // Raised at the end of every binding and when the action's info changes.
    Core::IEventProvider& GetActionChangedEvent() const { return m_actionChangedEvent; }
    // Raised first when an action is bound.
    Core::IEventProvider& GetConnectionChangedEvent() const { return m_connectionChangedEvent; }

private:
    void OnEnabledChanged() { m_enabledChangedEvent.Notify(); }
    void OnInfoChanged() { m_actionChangedEvent.Notify(); }

    using CRelay = Core::TCommandListener<Core::TCommand<CActionControl>>;
    CRelay m_enabledRelay{&CActionControl::OnEnabledChanged, this};
    CRelay m_infoRelay{&CActionControl::OnInfoChanged, this};
    Objects::IConstAction* m_action = nullptr; // not owned
    mutable Core::CEventProvider m_connectionChangedEvent;
    mutable Core::CEventProvider m_enabledChangedEvent;
    mutable Core::CEventProvider m_actionChangedEvent;
};

} // namespace Orrin::DataModel::Controls
