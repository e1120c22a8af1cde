/*
 * Checks when an action runs its command, when it announces its running and enabled states, and
 * what happens to a command it owns. The nesting command calls back into the action from inside
 * its own run, which makes the outermost run distinguishable from inner ones.
 */
#include "datamodel/objects/action.h"

#include <gtest/gtest.h>

#include "core/events/event_provider.h"

namespace Orrin::DataModel::Objects {
namespace {

class CCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

// A command that runs the action again from inside, and records whether the
// action was running each time.
class CNestingCommand : public Core::ICommand
{
public:
    void Execute() override
    {
        runningSeen += action->IsRunning() ? 1 : 0;
        // The post-increment lets the first run alone nest, so one outer call ends with a depth of
        // 2 instead of recursing without end.
        if (depth++ == 0)
            action->Execute();
    }
    CAction* action = nullptr;
    int depth = 0;
    int runningSeen = 0;
};

TEST(ActionTest, RunningEventFiresWhenTheOutermostRunStartsAndEnds)
{
    auto* command = new CNestingCommand;
    CAction action(command, true);
    command->action = &action;
    CCounter running;
    action.GetRunningChangedEvent().AddListener(&running);

    action.Execute();
    EXPECT_EQ(command->depth, 2);
    EXPECT_EQ(command->runningSeen, 2);
    // One event for the start and one for the end; the nested run adds none.
    EXPECT_EQ(running.count, 2);
    EXPECT_FALSE(action.IsRunning());
    action.GetRunningChangedEvent().RemoveListener(&running);
}

TEST(ActionTest, DisabledOrWithoutCommandItDoesNothing)
{
    auto* command = new CNestingCommand;
    CAction action(command, true);
    command->action = &action;
    command->depth = 1; // no nested run
    CCounter running;
    CCounter enabled;
    action.GetRunningChangedEvent().AddListener(&running);
    action.GetEnabledChangedEvent().AddListener(&enabled);

    action.SetEnabled(false);
    // Repeats the current state, so the enabled event must not fire a second time.
    action.SetEnabled(false);
    EXPECT_EQ(enabled.count, 1);
    action.Execute();
    EXPECT_EQ(command->runningSeen + running.count, 0);

    action.SetEnabled(true);
    // The local command pointer dangles from here on, so the checks below look at the listener's
    // count.
    action.Disconnect(); // deletes the owned command
    action.Execute();
    EXPECT_EQ(running.count, 0);

    CAction empty;
    empty.Execute();
    EXPECT_FALSE(empty.IsRunning());
    action.GetRunningChangedEvent().RemoveListener(&running);
    action.GetEnabledChangedEvent().RemoveListener(&enabled);
}

TEST(ActionTest, SetCommandDeletesTheOwnedPreviousCommand)
{
    auto* first = new CNestingCommand;
    // Declared before the action and so destroyed after it, because the action merely borrows this
    // command.
    CNestingCommand second;
    CAction action(first, true);
    second.depth = 1;
    second.action = &action;
    action.SetCommand(&second, false); // first is deleted (AddressSanitizer)
    action.Execute();
    EXPECT_EQ(second.depth, 2);
}

} // namespace
} // namespace Orrin::DataModel::Objects
