/*
 * Checks two wrappers that publish an object's method as an action: one runs it inside Execute,
 * the other posts each run to an invoker. Getter, event and setter of the target are optional, and
 * which of them are given decides who holds the enabled state and who announces its changes.
 * Recording targets, an invoker whose queue the test steps by hand, a gesture counter and a fake
 * undo history make the order visible. The asynchronous tests post with Execute, look at the state
 * in between, and then run the queue.
 */
#include "datamodel/wrappers/action_wrapper.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ownership.h"
#include "core/serialization/history_manager.h"
#include "datamodel/objects/capture.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

// A target with every method an action may use; each records its calls.
class CTarget
{
public:
    void Run()
    {
        calls.push_back("run");
        // Counts down once per entry, so nestedRuns = 2 gives three runs in all: the first two
        // call Execute again and the third finds 0 and stops.
        if (wrapper && nestedRuns-- > 0)
        {
            // Read before the nested Execute, to show the state during the run that is already
            // going on.
            runningInside.push_back(wrapper->IsRunning());
            wrapper->Execute();
        }
    }
    bool IsOn() const { return on; }
    void SetOn(bool value)
    {
        // Recorded even when the value stays the same, so a needless call by the wrapper would
        // show up in the list.
        calls.push_back(value ? "on" : "off");
        on = value;
        // The state is stored first, so a listener that asks IsOn gets the new value.
        if (withEvent)
            onChanged.Notify();
    }
    Core::IEventProvider* GetOnChangedEvent() const { return &onChanged; }

    bool on = true;
    bool withEvent = false;
    // Mutable because the const getter above hands it out as a non-const provider.
    mutable Core::CEventProvider onChanged;
    std::vector<std::string> calls;
    IAction* wrapper = nullptr;
    int nestedRuns = 0;
    std::vector<bool> runningInside;
};

using CWrapper = TActionWrapper<CTarget>;

TEST(TActionWrapper, WithoutTargetMethodsTheWrapperKeepsTheStateAndAnnouncesRealChanges)
{
    CTarget target;
    // With only a method given, the wrapper keeps the enabled flag itself and starts enabled.
    CWrapper action(&target, &CTarget::Run);
    CChangeCounter changes(action.GetEnabledChangedEvent());
    EXPECT_TRUE(action.IsEnabled());
    action.SetEnabled(false);
    action.SetEnabled(false);
    EXPECT_FALSE(action.IsEnabled());
    EXPECT_EQ(changes.count, 1);

    // Execute does not look at the enabled state.
    action.Execute();
    EXPECT_EQ(target.calls, std::vector<std::string>{"run"});
    // Without an info given, the name is empty text rather than null, but the icon is null.
    EXPECT_EQ(std::string(action.GetInfo().GetName()), "");
    EXPECT_EQ(action.GetInfo().GetIcon(), nullptr);
}

TEST(TActionWrapper, TheTargetsSetterAndEventDecideWhoAnnouncesAChange)
{
    for (const bool withEvent : {false, true})
    {
        SCOPED_TRACE(withEvent ? "setter and event" : "setter only");
        CTarget target;
        target.withEvent = withEvent;
        // No getter in either pass, so the wrapper compares with its own flag. Only the event
        // differs: without one, the wrapper has to announce the change itself.
        CWrapper action(&target, &CTarget::Run, nullptr, withEvent ? &CTarget::GetOnChangedEvent : nullptr,
                        &CTarget::SetOn);
        CChangeCounter changes(action.GetEnabledChangedEvent());
        CChangeCounter targetChanges(target.onChanged);
        // With an event, SetOn already notifies and the wrapper relays it; an announcement of its
        // own on top would make the count 2.
        action.SetEnabled(false);
        EXPECT_EQ(target.calls, std::vector<std::string>{"off"});
        EXPECT_FALSE(target.on);
        EXPECT_EQ(changes.count, 1) << "one notification: the wrapper's own or the relayed target's";
        EXPECT_EQ(targetChanges.count, withEvent ? 1 : 0);

        // A change the target makes by itself is relayed when it has an event.
        target.SetOn(true);
        // Without an event the wrapper cannot learn of this change, so its count stays at 1.
        EXPECT_EQ(changes.count, withEvent ? 2 : 1);
    }
}

TEST(TActionWrapper, AGetterIsAskedEveryTimeAlsoBeforeAChange)
{
    CTarget target;
    CWrapper getterOnly(&target, &CTarget::Run, &CTarget::IsOn);
    CChangeCounter changes(getterOnly.GetEnabledChangedEvent());
    // The wrapper's flag changes and is announced, but with no setter the target stays on, and
    // IsEnabled asks the target.
    getterOnly.SetEnabled(false);
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(getterOnly.IsEnabled()) << "the target's answer, not the state set";

    // The target disabled elsewhere: enabling it again must reach it.
    CWrapper full(&target, &CTarget::Run, &CTarget::IsOn, &CTarget::GetOnChangedEvent, &CTarget::SetOn);
    EXPECT_TRUE(full.IsEnabled());
    // Written directly, so no event is raised. A wrapper comparing with a remembered state would
    // see no change in SetEnabled(true) and skip the call; asking the getter finds false.
    target.on = false;
    full.SetEnabled(true);
    EXPECT_TRUE(target.on);
    EXPECT_EQ(target.calls, std::vector<std::string>{"on"});
    full.SetEnabled(true);
    EXPECT_EQ(target.calls.size(), 1u) << "no change, no call";
}

TEST(TActionWrapper, ANestedRunKeepsTheActionRunningAndAnnouncesOnlyTheOutermost)
{
    CTarget target;
    CWrapper action(&target, &CTarget::Run);
    target.wrapper = &action;
    target.nestedRuns = 2;
    std::vector<bool> runningAtEvents;
    // Reads the state from inside the event, which shows that it is updated before listeners are
    // called.
    Testing::CActionListener record([&] { runningAtEvents.push_back(action.IsRunning()); });
    action.GetRunningChangedEvent().AddListener(&record);
    EXPECT_FALSE(action.IsRunning());
    action.Execute();
    EXPECT_EQ(target.calls.size(), 3u);
    // Two entries for three runs, as the innermost run does not record.
    EXPECT_EQ(target.runningInside, (std::vector<bool>{true, true}));
    EXPECT_EQ(runningAtEvents, (std::vector<bool>{true, false})) << "once at the start, once at the end";
    EXPECT_FALSE(action.IsRunning());
    // The listener is destroyed before the action, so it has to be taken off the event first.
    action.GetRunningChangedEvent().RemoveListener(&record);
}

TEST(TActionWrapper, TheRelayLeavesTheTargetsEventWithTheWrapper)
{
    CTarget target;
    {
        CWrapper action(&target, &CTarget::Run, nullptr, &CTarget::GetOnChangedEvent, &CTarget::SetOn);
        EXPECT_EQ(target.onChanged.GetListenerCount(), 1);
    }
    EXPECT_EQ(target.onChanged.GetListenerCount(), 0);
    // A relay left behind would be called here after its wrapper is gone.
    target.onChanged.Notify();
}

// The skin's whole-interface gesture, published as two actions.
TEST(TActionWrapper, PublishesTheMethodsOfAnInterface)
{
    Core::CCapture gesture;
    TActionWrapper<Core::ICapture> begin(&gesture, &Core::ICapture::BeginCapture);
    TActionWrapper<Core::ICapture> end(&gesture, &Core::ICapture::EndCapture);
    // Executed through the published interface, which does not tell the caller which type or
    // method is wrapped.
    IConstAction& published = begin;
    published.Execute();
    EXPECT_TRUE(gesture.IsCapturing());
    end.Execute();
    EXPECT_FALSE(gesture.IsCapturing());
}

// Queues what it is given; the test runs the queue one command at a time.
// Refuses every post while `refuse` is set.
class CStepInvoker : public System::IThreadInvoker
{
public:
    // Commands still queued are deleted without being run, and only those the queue owns.
    ~CStepInvoker() override
    {
        for (auto& [command, owned] : m_queue)
            if (owned)
                delete command;
    }
    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        // Takes the command over before running it, so an owned one is freed when the call ends.
        Core::TOwnership<Core::ICommand> holder(command, deleteIt);
        command->Execute();
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        if (refuse)
        {
            // An owned command is deleted on refusal too: the poster gives it up whatever the
            // answer is.
            if (deleteIt)
                delete command;
            return false;
        }
        m_queue.emplace_back(command, deleteIt);
        return true;
    }
    bool IsInvokerThread() const override { return true; }

    bool RunOne()
    {
        if (m_queue.empty())
            return false;
        // A copy of the entry, not a reference, since pop_front destroys the original. The entry
        // leaves the queue before the run, so the command may post others without disturbing it.
        auto [command, owned] = m_queue.front();
        m_queue.pop_front();
        Core::TOwnership<Core::ICommand> holder(command, owned);
        command->Execute();
        return true;
    }
    void RunAll()
    {
        // Runs until the queue is empty, so commands posted during a run are executed as well.
        while (RunOne())
        {
        }
    }

    bool refuse = false;

private:
    // The flag tells whether the queue has to delete the command.
    std::deque<std::pair<Core::ICommand*, bool>> m_queue;
};

// Counts the gestures opened and closed on it; they nest.
class CGestureCounter : public Core::ICapture
{
public:
    // Both events are here because the interface asks for them; BeginCapture and EndCapture only
    // count and do not raise them.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_begin; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_end; }
    bool IsCapturing() const override { return begins > ends; }
    void BeginCapture() override { ++begins; }
    void EndCapture() override { ++ends; }

    int begins = 0;
    int ends = 0;

private:
    mutable Core::CEventProvider m_begin;
    mutable Core::CEventProvider m_end;
};

// Records, at each run, whether its action was running and how many
// gestures were open; may delete its action from inside a run.
class CAsyncTarget
{
public:
    void Run()
    {
        ++runs;
        if (action)
            runningInside.push_back(action->IsRunning());
        if (gestures)
            openInside.push_back(gestures->begins - gestures->ends);
        // Has to come last: it destroys the wrapper whose run this is, so the action must not be
        // touched afterwards.
        if (deleteOwnerInside)
            owned.reset();
    }

    int runs = 0;
    IConstAction* action = nullptr;
    CGestureCounter* gestures = nullptr;
    std::vector<bool> runningInside;
    std::vector<int> openInside;
    bool deleteOwnerInside = false;
    // Held by the target so that Run itself can destroy the wrapper.
    std::unique_ptr<IConstAction> owned;
};

using CAsyncWrapper = TConstAsyncActionWrapper<CAsyncTarget>;

TEST(TConstAsyncActionWrapper, RunsLaterOneRunPerExecuteEachInsideAGestureOfItsOwn)
{
    for (const bool withCapture : {false, true})
    {
        SCOPED_TRACE(withCapture ? "with a capture object" : "without one");
        CStepInvoker invoker;
        CGestureCounter gestures;
        CAsyncTarget target;
        CAsyncWrapper action(&target, &CAsyncTarget::Run, &invoker, withCapture ? &gestures : nullptr);
        target.action = &action;
        // Set in both passes, so that the pass without a capture object records 0 open gestures
        // instead of nothing.
        target.gestures = &gestures;
        std::vector<bool> runningAtEvents;
        Testing::CActionListener record([&] { runningAtEvents.push_back(action.IsRunning()); });
        action.GetRunningChangedEvent().AddListener(&record);

        action.Execute();
        action.Execute();
        EXPECT_EQ(target.runs, 0) << "nothing runs inside Execute";
        // Running covers queued runs, not just one being executed.
        EXPECT_TRUE(action.IsRunning());
        // The gestures open in Execute, at the time of posting, and not when the run starts.
        EXPECT_EQ(gestures.begins, withCapture ? 2 : 0);
        EXPECT_EQ(gestures.ends, 0);

        ASSERT_TRUE(invoker.RunOne());
        EXPECT_TRUE(action.IsRunning()) << "one run is still queued";
        EXPECT_EQ(gestures.ends, withCapture ? 1 : 0);
        ASSERT_TRUE(invoker.RunOne());
        EXPECT_FALSE(action.IsRunning());
        EXPECT_EQ(gestures.ends, withCapture ? 2 : 0);
        EXPECT_EQ(target.runs, 2);
        EXPECT_EQ(target.runningInside, (std::vector<bool>{true, true}));
        // Two gestures are open during the first run, its own and that of the queued one. The
        // first closes after its run, which leaves 1 for the second.
        EXPECT_EQ(target.openInside, withCapture ? (std::vector<int>{2, 1}) : (std::vector<int>{0, 0}));
        EXPECT_EQ(runningAtEvents, (std::vector<bool>{true, false})) << "only on 0 to 1 and 1 to 0";

        action.Execute();
        invoker.RunAll();
        EXPECT_EQ(runningAtEvents, (std::vector<bool>{true, false, true, false}));
        action.GetRunningChangedEvent().RemoveListener(&record);
    }
}

TEST(TConstAsyncActionWrapper, RunsThatWillNotHappenCloseTheirGestures)
{
    const struct
    {
        const char* name;
        bool refuse;
        bool noInvoker;
        bool destroyBeforeRun;
        bool deleteInsideRun;
        // Each case calls Execute twice unless the first call destroys the wrapper. When a queued
        // run deletes it, the second command is still queued but must not reach the target, hence
        // 1.
        int runs;
    } cases[] = {
        {"the invoker refuses the posts", true, false, false, false, 0},
        {"the wrapper goes before its runs", false, false, true, false, 0},
        {"the run deletes the wrapper", false, false, false, true, 1},
        {"no invoker: runs at once", false, true, false, false, 2},
        {"no invoker, and the run deletes the wrapper", false, true, false, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStepInvoker invoker;
        invoker.refuse = c.refuse;
        CGestureCounter gestures;
        CAsyncTarget target;
        // This raw pointer may be used only while target.owned is set, as the wrapper can
        // disappear during a run.
        auto* action = new CAsyncWrapper(&target, &CAsyncTarget::Run, c.noInvoker ? nullptr : &invoker, &gestures);
        target.owned.reset(action);
        target.deleteOwnerInside = c.deleteInsideRun;
        int runningEvents = 0;
        Testing::CActionListener count([&] { ++runningEvents; });
        action->GetRunningChangedEvent().AddListener(&count);

        action->Execute();
        // Without an invoker the run happens inside Execute, so the wrapper may be gone already.
        if (target.owned)
            action->Execute();
        // Two commands are still queued here; they outlive the wrapper, and running them must do
        // nothing to the target.
        if (c.destroyBeforeRun)
            target.owned.reset();
        invoker.RunAll();
        EXPECT_EQ(target.runs, c.runs);
        EXPECT_EQ(gestures.begins, gestures.ends) << "every gesture opened is closed";
        if (target.owned)
        {
            EXPECT_FALSE(action->IsRunning());
            // Each Execute goes from 0 to 1 and back before the next one, whether the post is
            // refused or the run happens at once: 2 * 2 = 4 events.
            EXPECT_EQ(runningEvents, 4);
            action->GetRunningChangedEvent().RemoveListener(&count);
        }
    }
}

// An undo history: CanUndo and its event are set by the test.
class CFakeHistory : public Serialization::IHistoryManager
{
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return canUndo; }
    void Redo() override {}
    void Undo() override { ++undos; }
    void TakeSnapshot() override {}
    void UpdateCurrentSnapshot() override {}
    void ClearHistory() override {}
    bool IsRestoring() const override { return false; }
    Core::IEventProvider& GetRedoStateEvent() override { return redoState; }
    Core::IEventProvider& GetUndoStateEvent() override { return undoState; }
    Core::IEventProvider& GetSnapshotEvent() override { return snapshot; }

    // A plain flag: changing it raises nothing, so a test has to notify undoState itself.
    bool canUndo = false;
    int undos = 0;
    Core::CEventProvider redoState, undoState, snapshot;
};

TEST(TConstAsyncActionWrapper, UndoFollowsTheHistorysStateAndItsEvent)
{
    CStepInvoker invoker;
    CFakeHistory history;
    {
        // The null is the capture object, so these runs open no gesture; getter and event come
        // from the history's interface.
        TConstAsyncActionWrapper<Serialization::IHistoryManager> undo(
            &history, &Serialization::IHistoryManager::Undo, &invoker, nullptr,
            &Serialization::IHistoryManager::CanUndo, &Serialization::IHistoryManager::GetUndoStateEvent);
        CChangeCounter changes(undo.GetEnabledChangedEvent());
        EXPECT_FALSE(undo.IsEnabled());
        history.canUndo = true;
        // Already true before any event, because the history is asked on each call.
        EXPECT_TRUE(undo.IsEnabled());
        history.undoState.Notify();
        EXPECT_EQ(changes.count, 1);
        // The history decides: the stored flag neither rules nor announces.
        undo.SetEnabled(false);
        EXPECT_TRUE(undo.IsEnabled());
        EXPECT_EQ(changes.count, 1);

        undo.Execute();
        EXPECT_EQ(history.undos, 0);
        invoker.RunAll();
        EXPECT_EQ(history.undos, 1);
        // The one listener is the wrapper's relay, as changes listens to the wrapper's event and
        // not to the history's.
        EXPECT_EQ(history.undoState.GetListenerCount(), 1);
    }
    EXPECT_EQ(history.undoState.GetListenerCount(), 0);
}

TEST(TConstAsyncActionWrapper, WithoutAGetterTheStoredFlagDecidesAndAnnouncesRealChanges)
{
    CStepInvoker invoker;
    CAsyncTarget target;
    CAsyncWrapper action(&target, &CAsyncTarget::Run, &invoker);
    CChangeCounter changes(action.GetEnabledChangedEvent());
    EXPECT_TRUE(action.IsEnabled());
    action.SetEnabled(false);
    action.SetEnabled(false);
    EXPECT_FALSE(action.IsEnabled());
    action.SetEnabled(true);
    EXPECT_TRUE(action.IsEnabled());
    // One for going to false and one for going back to true; the repeated false adds none.
    EXPECT_EQ(changes.count, 2);
}

} // namespace
} // namespace Orrin::DataModel::Objects
