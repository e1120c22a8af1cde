/*
 * Parses small skin models from inline XML and checks when triggers and timers run an action whose
 * runs are counted. A parameter change or timer tick raises an event; the trigger then runs the
 * action at once, holds it while the model is disabled, or posts it to a queued invoker. Posts
 * wait for RunPending, so a test can look at the state between event and run. The last test drives
 * a trigger directly from two threads.
 */
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "skin/action_trigger.h"
#include "tests/skin/action_test_support.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CCountingCapture;
using Testing::CFakeActionFactory;
using Testing::CModelElementsFixture;
using Testing::SFakeActionRecord;

// Bases are destroyed in reverse order, so the SActionTestState part outlives the
// CModelElementsFixture part.
class TriggerElementTest : public ::testing::Test, public Testing::SActionTestState, public CModelElementsFixture
{
public:
    TriggerElementTest() : CModelElementsFixture(true)
    {
        // Must be registered before Parse, or the type='Fake' element in Sources has no factory to
        // build it.
        factory.AddCustomActionFactory("Fake", new CFakeActionFactory(record), true);
        factory.SetCaptureObject(&capture);
    }

    // Three parameters whose changes are events, and an action "x".
    static std::string Sources()
    {
        // The parameters start at 0 and clip at 9, which leaves each one nine steps of Change.
        return "<PARAM id='a' max='9'/><PARAM id='b' max='9'/><PARAM id='c' max='9'/>"
               "<ACTION type='Fake' id='x' target_id='a'/>";
    }
    // Steps from the current value because setting an equal value raises no event.
    void Change(const char* id) { Param(id).SetValue(Param(id).GetValue() + 1.0); }
};

TEST_F(TriggerElementTest, EveryListedEventRunsTheSharedActionUnderTheSharedCondition)
{
    ASSERT_TRUE(Parse(Sources() + "<PARAM id='on' max='1' default='1'/>"
                                  "<ACTION_TRIGGER action_id='x' condition_formula='on'"
                                  " event_ids='a.value_changed;b.value_changed;c.value_changed'/>"));
    Change("a");
    Change("b");
    Change("c");
    EXPECT_EQ(3, record.runs);
    // A condition of 0 blocks the shared action for the whole list, so the count stays at 3.
    Param("on").SetValue(0.0);
    Change("a");
    Change("c");
    EXPECT_EQ(3, record.runs);
}

TEST_F(TriggerElementTest, EventIdsReplaceEventIdUnlessEmpty)
{
    // The first trigger names both a and b but listens to b only; the second has an empty list and
    // falls back to c.
    ASSERT_TRUE(Parse(Sources() + "<ACTION_TRIGGER action_id='x' event_id='a.value_changed'"
                                  " event_ids='b.value_changed'/>"
                                  "<ACTION_TRIGGER action_id='x' event_id='c.value_changed' event_ids=''/>"));
    Change("a");
    EXPECT_EQ(0, record.runs);
    Change("b");
    EXPECT_EQ(1, record.runs);
    Change("c");
    EXPECT_EQ(2, record.runs);
}

TEST_F(TriggerElementTest, AConditionOpensForTheNextEventAndItsOwnChangeRunsNothing)
{
    ASSERT_TRUE(Parse(Sources() + "<PARAM id='gate' max='1'/>"
                                  "<ACTION_TRIGGER action_id='x' event_id='a.value_changed'"
                                  " condition_formula='gate'/>"));
    Change("a");
    EXPECT_EQ(0, record.runs);
    // The change of a made while the gate was 0 is dropped, not kept for later, so opening the
    // gate leaves the count at 0.
    Param("gate").SetValue(1.0);
    EXPECT_EQ(0, record.runs);
    Change("a");
    EXPECT_EQ(1, record.runs);
}

TEST_F(TriggerElementTest, AScriptWinsOverTheActionIdWhileThereIsAnEngine)
{
    // No object is called 'nowhere', yet nothing is logged, because the script makes the action id
    // irrelevant.
    EXPECT_TRUE(Parse(Sources() + "<ACTION_TRIGGER script='go();' action_id='nowhere'"
                                  " event_id='a.value_changed'/>"));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Change("a");
    EXPECT_EQ(1, engines.runs);
    EXPECT_EQ(0, record.runs);
}

TEST_F(TriggerElementTest, EventsWhileTheModelIsDisabledRunTheActionOnceWhenEnabled)
{
    ASSERT_TRUE(Parse(Sources() + "<ACTION_TRIGGER action_id='x' event_id='a.value_changed'/>"));
    model.SetEnabled(false);
    Change("a");
    Change("a");
    Change("a");
    EXPECT_EQ(0, record.runs);
    // Unlike a closed condition, a disabled model remembers that something happened: three changes
    // become one run here.
    model.SetEnabled(true);
    EXPECT_EQ(1, record.runs);
}

TEST_F(TriggerElementTest, AnAsynchronousActionHoldsTheOpenGestureUntilItHasRun)
{
    ASSERT_TRUE(Parse(Sources() + "<ACTION_TRIGGER action_id='x' event_id='a.value_changed' async='1'/>"));
    Change("a");
    // With no gesture open the trigger opens none of its own, and the action waits in the queue.
    EXPECT_EQ(0, capture.depth);
    EXPECT_EQ(1, invoker.RunPending());
    EXPECT_EQ(1, record.runs);

    // Depth goes from 1 to 2 when the event is posted and back to 1 once the post has run; the
    // level that remains is the test's own.
    capture.BeginCapture();
    Change("a");
    EXPECT_EQ(2, capture.depth);
    EXPECT_EQ(1, record.runs);
    invoker.RunPending();
    EXPECT_EQ(2, record.runs);
    EXPECT_EQ(1, capture.depth);
}

TEST_F(TriggerElementTest, APostThatFindsTheTriggerPausedEndsItsGestureAndResumingOpensAnother)
{
    ASSERT_TRUE(Parse(Sources() + "<ACTION_TRIGGER action_id='x' event_id='a.value_changed' async='1'/>"));
    capture.BeginCapture();
    Change("a");
    model.SetEnabled(false);
    // The post finds the trigger paused, so it gives back its capture level (2 to 1) without
    // running. Enabling the model posts again with a new level, and that post does the single run.
    invoker.RunPending();
    EXPECT_EQ(1, capture.depth);
    EXPECT_EQ(0, record.runs);
    model.SetEnabled(true);
    EXPECT_EQ(2, capture.depth);
    invoker.RunPending();
    EXPECT_EQ(1, record.runs);
    EXPECT_EQ(1, capture.depth);
}

TEST_F(TriggerElementTest, ClearingTheModelWithAPostQueuedRunsNothingAndEndsTheGesture)
{
    ASSERT_TRUE(Parse(Sources() + "<ACTION_TRIGGER action_id='x' event_id='a.value_changed' async='1'/>"));
    capture.BeginCapture();
    Change("a");
    model.Disconnect();
    model.Clear();
    // The trigger's level is already gone before the queue is drained. The post itself stays
    // queued, so RunPending still counts 1, but it must not touch the cleared model.
    EXPECT_EQ(1, capture.depth);
    EXPECT_EQ(1, invoker.RunPending());
    EXPECT_EQ(0, record.runs);
}

class TimerElementTest : public ::testing::Test, public Testing::SActionTestState, public CModelElementsFixture
{
public:
    TimerElementTest() { factory.AddCustomActionFactory("Fake", new CFakeActionFactory(record), true); }
};

TEST_F(TimerElementTest, ATimerFiresItsElapsedEventWhileTheModelIsDisabled)
{
    ASSERT_TRUE(Parse("<PARAM id='p'/><ACTION type='Fake' id='x' target_id='p'/><TIMER id='t' refresh_time_ms='20'/>"
                      "<ACTION_TRIGGER action_id='x' event_id='t.elapsed'/>"));
    EXPECT_EQ(20, time.timers.GetPeriod());
    time.timers.Tick();
    time.timers.Tick();
    EXPECT_EQ(2, record.runs);
    // Disabling holds back the trigger, not the timer: the period stays 20, and the held tick
    // gives the third run on enabling.
    model.SetEnabled(false);
    EXPECT_EQ(20, time.timers.GetPeriod());
    time.timers.Tick();
    EXPECT_EQ(2, record.runs);
    model.SetEnabled(true);
    EXPECT_EQ(3, record.runs);
}

TEST_F(TimerElementTest, ATimerNobodyListensToStillRunsWithPeriodZeroByDefault)
{
    // Only 'other' is required, so the t.elapsed event is not built, but the timer is still
    // started.
    const std::string path = folder.WriteFile("model.xml", "<MODEL><REQUIRED_OBJECTS object_ids='other'/><TIMER id='t'/></MODEL>");
    ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
    EXPECT_EQ(nullptr, model.GetAllObjects()->FindObject("t.elapsed"));
    EXPECT_EQ(0, time.timers.GetPeriod());
}

TEST_F(TimerElementTest, ADisabledTimerWaitsForItsEnabledParameter)
{
    ASSERT_TRUE(Parse("<TIMER id='t' enabled='false' refresh_time_ms='10'/>"));
    // Here -1 means no running timer, as distinct from the 0 of a running timer without
    // refresh_time_ms.
    EXPECT_EQ(-1, time.timers.GetPeriod());
    Param("t.enabled").SetValue(1.0);
    EXPECT_EQ(10, time.timers.GetPeriod());
}

TEST_F(TimerElementTest, ANewPeriodRestartsTheTimerAndTheSamePeriodDoesNothing)
{
    ASSERT_TRUE(Parse("<TIMER id='t' refresh_time_ms='10'/>"));
    // Taken after parsing, which has already added the timer once.
    const int adds = time.timers.adds;
    const int removes = time.timers.removes;
    Param("t.refresh_time_ms").SetValue(50.0);
    EXPECT_EQ(50, time.timers.GetPeriod());
    EXPECT_EQ(adds + 1, time.timers.adds);
    EXPECT_EQ(removes + 1, time.timers.removes);
    Param("t.refresh_time_ms").SetValue(50.0);
    EXPECT_EQ(adds + 1, time.timers.adds);
    EXPECT_EQ(removes + 1, time.timers.removes);
}

// Events fire on one thread while the invoker's thread runs the posts and
// pauses and resumes the trigger.
TEST(ActionTriggerThreadsTest, PostsPausesAndDisconnectFromTwoThreads)
{
    class CCountingCommand : public Core::ICommand
    {
    public:
        void Execute() override { ++runs; }
        // Atomic so that the count holds whichever thread calls Execute.
        std::atomic<int> runs{0};
    };
    CCountingCommand* command = new CCountingCommand;
    DataModel::Objects::CAction action(command, true);
    Orrin::Testing::CQueuedInvoker invoker;
    // Declared after the action and the invoker, so it is destroyed while both still exist.
    CActionTrigger trigger(&invoker, nullptr);
    trigger.SetAction(&action);
    trigger.SetAsync(true);
    std::atomic<bool> done{false};
    std::thread events([&] {
        for (int i = 0; i < 2000; ++i)
            trigger.Notify();
        done = true;
    });
    bool paused = false;
    while (!done.load())
    {
        invoker.RunPending();
        paused = !paused;
        trigger.Pause(paused);
    }
    events.join();
    // The loop may end with the trigger paused, so it is resumed and the queue drained before the
    // count is read. How many runs there are depends on the interleaving, hence only the check for
    // more than zero.
    trigger.Pause(false);
    invoker.RunPending();
    EXPECT_GT(command->runs.load(), 0);
    const int runs = command->runs.load();
    trigger.Notify();
    // Disconnecting with a post queued leaves the post in the invoker but turns it into a no-op
    // that holds no capture.
    trigger.Disconnect();
    EXPECT_EQ(1, invoker.RunPending());
    EXPECT_EQ(runs, command->runs.load());
    EXPECT_EQ(0, trigger.GetPendingCaptures());
}

} // namespace
} // namespace Orrin::AppEngine
