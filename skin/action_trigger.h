// Runs an action whenever the event it listens to fires, while an optional
// condition is neither 0 nor NaN. The action may instead be posted to the
// model's thread. An edit gesture the GUI has open when the event fires
// stays open until the action has run. While paused (the model is disabled)
// events only count as missed; resuming runs the action once for all of them.
//
// Notify runs on the thread that fires the event; posted runs on the
// invoker's thread. The paused and missed flags and the count of gestures the
// trigger holds are atomic; posts go through a relay that Disconnect
// detaches, so a post still queued then runs nothing.
#pragma once

#include <atomic>
#include <memory>

#include "core/command.h"
#include "core/system/lifeline.h"
#include "core/events/notify.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "datamodel/wrappers/connect_command.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/disconnect_and_pause.h"

namespace Orrin::AppEngine {

class CActionTrigger : public DataModel::IDisconnectAndPause,
                       public Core::ICommand,
                       public ILinkTarget,
                       public virtual Core::INotify
{
public:
    // Nothing is owned; the invoker and the capture object may be null.
    CActionTrigger(System::IThreadInvoker* invoker, Core::ICapture* capture);
    CActionTrigger(const CActionTrigger&) = delete;
    CActionTrigger& operator=(const CActionTrigger&) = delete;
    ~CActionTrigger() override;

    // Listens to this event from now on, and no longer to the previous one.
    void SetEvent(Core::IEventProvider* event);
    void SetAction(DataModel::Objects::IConstAction* action);
    // The action found by identifier, which Unlink forgets.
    void LinkAction(DataModel::Objects::IConstAction* action);
    void SetAsync(bool async) { m_async = async; }
    void SetCondition(const DataModel::IConstCaptureParam* condition) { m_condition = condition; }

    void Notify() override;
    void Execute() override { Notify(); }
    void Pause(bool paused) override;
    // Stops listening, forgets event and action, drops queued posts and ends
    // every gesture the trigger holds.
    void Disconnect() override;
    // Forgets what was found by identifier (the event, a linked action), to
    // be linked again; queued posts still run.
    void Unlink() override;

    bool IsPaused() const { return m_paused.load(); }
    int GetPendingCaptures() const { return m_pendingCaptures.load(); }

private:
    // One held gesture is let go; false when none was held.
    bool ReleaseCapture();
    void RunAction();
    void RunPosted();

    Core::IEventProvider* m_event = nullptr;
    // The event may go before the trigger (its object was inside a
    // collection item): then there is nothing to leave.
    std::unique_ptr<Core::CLifeline::CWatch> m_eventWatch;
    // So may the action: watched through its running event.
    std::unique_ptr<Core::CLifeline::CWatch> m_actionWatch;
    DataModel::Objects::IConstAction* m_action = nullptr;
    bool m_actionLinked = false;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_missed{false};
    bool m_async = false;
    System::IThreadInvoker* m_invoker;
    const DataModel::IConstCaptureParam* m_condition = nullptr;
    Core::ICapture* m_capture;
    std::atomic<int> m_pendingCaptures{0};
    Core::TCommand<CActionTrigger> m_postedCommand{&CActionTrigger::RunPosted, this};
    std::shared_ptr<System::CPostedRelay> m_relay;
    // Runs watch it: what a run sets off may end this.
    Core::CLifeline m_lifeline;
};

} // namespace Orrin::AppEngine
