/*
 * An event reaches Notify, which drops it while paused or when the condition fails, holds a
 * gesture if the GUI has one open, and then runs the action directly or posts it to RunPosted.
 * Both ways end in RunAction, which lets one held gesture go. The event and the action are watched
 * through lifelines, since either may vanish before the trigger.
 */
#include "skin/action_trigger.h"

#include <cmath>

namespace Orrin::AppEngine {

CActionTrigger::CActionTrigger(System::IThreadInvoker* invoker, Core::ICapture* capture)
    : m_invoker(invoker), m_capture(capture), m_relay(std::make_shared<System::CPostedRelay>())
{
}

CActionTrigger::~CActionTrigger()
{
    Disconnect();
}

void CActionTrigger::SetEvent(Core::IEventProvider* event)
{
    if (m_event != nullptr && (m_eventWatch == nullptr || !m_eventWatch->IsGone()))
        m_event->RemoveListener(this);
    m_eventWatch.reset();
    m_event = event;
    if (m_event == nullptr)
        return;
    m_event->AttachListener(this);
    if (Core::CLifeline* line = m_event->GetLifeline())
        m_eventWatch = std::make_unique<Core::CLifeline::CWatch>(*line);
}

void CActionTrigger::LinkAction(DataModel::Objects::IConstAction* action)
{
    SetAction(action);
    // Set after SetAction, which clears the flag.
    m_actionLinked = action != nullptr;
}

void CActionTrigger::Unlink()
{
    SetEvent(nullptr);
    if (m_actionLinked)
        SetAction(nullptr);
}

void CActionTrigger::SetAction(DataModel::Objects::IConstAction* action)
{
    m_actionLinked = false;
    m_action = action;
    m_actionWatch.reset();
    if (action != nullptr)
        if (Core::CLifeline* line = action->GetRunningChangedEvent().GetLifeline())
            m_actionWatch = std::make_unique<Core::CLifeline::CWatch>(*line);
}

bool CActionTrigger::ReleaseCapture()
{
    int pending = m_pendingCaptures.load();
    // A failed exchange reloads the count, so threads releasing at the same time each take a
    // different gesture and the count never falls below 0.
    while (pending > 0 && !m_pendingCaptures.compare_exchange_weak(pending, pending - 1))
    {
    }
    if (pending <= 0)
        return false;
    if (m_capture != nullptr)
        m_capture->EndCapture();
    return true;
}

void CActionTrigger::RunAction()
{
    if (m_actionWatch != nullptr && m_actionWatch->IsGone())
        SetAction(nullptr);
    DataModel::Objects::IConstAction* action = m_action;
    // The action may end this trigger: a script removing the item it is in.
    const Core::CLifeline::CWatch watch(m_lifeline);
    if (action != nullptr && action->IsEnabled())
        action->Execute();
    if (!watch.IsGone())
        ReleaseCapture();
}

void CActionTrigger::Notify()
{
    if (m_paused.load())
    {
        m_missed.store(true);
        return;
    }
    if (m_condition != nullptr)
    {
        const double value = m_condition->GetValue();
        // NaN needs its own test, as it compares unequal to 0.
        if (value == 0.0 || std::isnan(value))
            return;
    }
    if (m_capture != nullptr && m_capture->IsCapturing())
    {
        ++m_pendingCaptures;
        m_capture->BeginCapture();
    }
    if (m_async && m_invoker != nullptr)
    {
        // A refused post will never reach RunPosted, so its gesture ends here.
        if (!System::CPostedRelay::Post(m_relay, *m_invoker, m_postedCommand))
            ReleaseCapture();
        return;
    }
    // Another thread may have paused the trigger since the first test; by now a gesture may be
    // held and has to be let go.
    if (m_paused.load())
    {
        m_missed.store(true);
        ReleaseCapture();
        return;
    }
    RunAction();
}

void CActionTrigger::RunPosted()
{
    if (m_paused.load())
    {
        // The gesture ends now; the run that resuming makes opens its own
        // when the GUI still captures.
        m_missed.store(true);
        ReleaseCapture();
        return;
    }
    RunAction();
}

void CActionTrigger::Pause(bool paused)
{
    if (m_paused.exchange(paused) == paused)
        return;
    // The flag is taken and cleared in one step, so five missed events lead to one Notify, which
    // tests the condition afresh.
    if (!paused && m_missed.exchange(false))
        Notify();
}

void CActionTrigger::Disconnect()
{
    // Detached first, so that no queued post runs while event and action are being forgotten; the
    // loop then ends the gestures those posts held.
    m_relay->Detach();
    SetEvent(nullptr);
    SetAction(nullptr);
    while (ReleaseCapture())
    {
    }
}

} // namespace Orrin::AppEngine
