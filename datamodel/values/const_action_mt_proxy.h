// The cross-thread proxy of an action: it stands for an action that belongs to
// another thread (a worker model on its own message loop, say) on the
// user-interface thread. It keeps copies of the action's enabled state and
// info, counts running executions, and executes the action synchronously on
// the action's thread.
//
// The proxy meets the two threads through two invokers:
// - the action's invoker (never null) runs, and waits for, every call into
//   the action: attaching and detaching the proxy's listeners, refreshing the
//   copies, and Execute;
// - the user-interface invoker (may be null) receives what the action's
//   listeners post: running starts and stops, and the update that copies a
//   changed enabled state or info. They are posted, never handed over
//   synchronously, since the user-interface thread may be waiting in Execute
//   for the action's thread. Without an invoker they run at once on the
//   thread that raised the action's event.
//
// Changes of the enabled state and the info are copied and announced by
// UpdateValue, which does nothing while updates are disabled; the posted
// update calls it. Running changes of the action are counted, except those
// the action raises while the proxy executes it: the proxy announces its own
// executions itself.
//
// Create, use and destroy the proxy on the user-interface thread. Posts still
// queued when it dies do nothing. The action and both invokers must outlive
// the proxy.
#pragma once

#include <atomic>
#include <memory>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/system/critical_section.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/action_info.h"

namespace Orrin::DataModel::Objects {

class CConstActionMTProxy : public virtual IConstActionProxy
{
    using Self = CConstActionMTProxy;

public:
    // Attaches on the action's thread and returns once the copies are made.
    CConstActionMTProxy(IConstAction& action, System::IThreadInvoker* userInterfaceInvoker,
                        System::IThreadInvoker* actionInvoker);
    ~CConstActionMTProxy() override;
    CConstActionMTProxy(const CConstActionMTProxy&) = delete;
    CConstActionMTProxy& operator=(const CConstActionMTProxy&) = delete;

    // The cached state.
    bool IsEnabled() const override { return m_enabled.load(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    bool IsRunning() const override { return m_runningCount.load() != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_runningChangedEvent; }
    // The info copy: the action's name and description, and its metadata
    // (not owned).
    const IConstActionInfo& GetInfo() const override { return m_info; }
    // Does nothing while the cached state is disabled. Otherwise counts one
    // execution while it runs the action on its thread and waits; the running
    // event fires when the count leaves and when it reaches 0.
    void Execute() override;

    void UpdateValue() override;
    void EnableUpdate(bool enabled) override;

private:
    enum EMergedPost
    {
        kUpdatePost = 0,
    };

    // User-interface thread (or the action's, without an invoker).
    void RunningCountUp();
    void RunningCountDown();
    void PostedUpdate() { UpdateValue(); }
    void Post(Core::ICommand& command);

    // The action's thread.
    void Attach();
    void Detach();
    void RefreshInfo();
    void RefreshEnabled();
    void ExecuteAction();
    void OnActionRunningChanged();
    void OnActionEnabledChanged();
    void OnActionInfoChanged();

    // Runs a member on the action's thread through a command the invoker
    // owns; on this thread when the invoker cannot.
    void RunOnActionThread(void (Self::*member)());

    CActionInfo m_info;
    Core::TCommand<Self> m_runningCountUpCommand{&Self::RunningCountUp, this};
    Core::TCommand<Self> m_runningCountDownCommand{&Self::RunningCountDown, this};
    Core::TCommand<Self> m_updateCommand{&Self::PostedUpdate, this};
    Core::TCommand<Self> m_refreshInfoCommand{&Self::RefreshInfo, this};
    Core::TCommand<Self> m_refreshEnabledCommand{&Self::RefreshEnabled, this};
    Core::TCommand<Self> m_executeCommand{&Self::ExecuteAction, this};
    Core::INotify* m_runningListener = nullptr;
    Core::INotify* m_enabledListener = nullptr;
    Core::INotify* m_infoListener = nullptr;
    System::IThreadInvoker* const m_userInterfaceInvoker;
    System::IThreadInvoker* const m_actionInvoker;
    IConstAction* const m_action;
    mutable Core::CEventProvider m_enabledChangedEvent;
    mutable Core::CEventProvider m_runningChangedEvent;
    // Written on the action's thread while the user-interface thread waits
    // for it, read there afterwards.
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_runningCount{0};
    // Set and read on the action's thread; atomic for the listener of an
    // action whose events come from yet another thread.
    std::atomic<bool> m_executing{false};
    // Set by the action's listeners, taken by UpdateValue.
    std::atomic<bool> m_infoDirty{false};
    std::atomic<bool> m_enabledDirty{false};
    // Guarded by m_lock.
    bool m_updatesEnabled = true;
    System::CCriticalSection m_lock;
    std::shared_ptr<System::CPostedRelay> m_relay;
};

} // namespace Orrin::DataModel::Objects
