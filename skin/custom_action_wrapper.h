// Publishes an action made by a registered factory as a model action. An
// action that finishes after Execute returned keeps the model action running
// until its end event reports the last pending run.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/custom_action.h"

namespace Orrin::AppEngine {

class CCustomActionWrapper : public DataModel::Objects::CAction
{
public:
    // Takes over the action (null allowed: the wrapper then does nothing).
    explicit CCustomActionWrapper(ICustomAction* action);
    CCustomActionWrapper(const CCustomActionWrapper&) = delete;
    CCustomActionWrapper& operator=(const CCustomActionWrapper&) = delete;
    ~CCustomActionWrapper() override;

    ICustomAction* GetCustomAction() const { return m_action; }
    // Stops listening for the end of runs, then disconnects the action.
    void Disconnect() override;
    // Passes the request on to the action (see ICustomAction).
    void RequestStop()
    {
        if (m_action != nullptr)
            m_action->RequestStop();
    }

private:
    void RunCustomAction();
    void OnCustomActionEnded();
    void RemoveEndListener();

    using CListener = Core::TCommandListener<Core::TCommand<CCustomActionWrapper>>;
    ICustomAction* m_action;
    Core::TCommand<CCustomActionWrapper> m_runCommand{&CCustomActionWrapper::RunCustomAction, this};
    CListener* m_endListener = nullptr;
    Core::IEventProvider* m_endProvider = nullptr;
    int m_pendingRuns = 0;
};

} // namespace Orrin::AppEngine
