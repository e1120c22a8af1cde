/*
 * Tests a control that is bound to an action: the order of its events when the binding changes,
 * which action's changes it relays, its capture gestures, and the listeners it leaves on an
 * action. The event tests do the starting bind first and attach a recorder through WatchControl
 * afterwards, so the log holds just what the tested calls raised. ListenerCount looks at the link
 * from the action's side, where a leftover registration can be counted directly. The last test
 * drives the connect command, which looks an action up by attribute and binds it.
 */
#include "datamodel/values/action_control.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "datamodel/wrappers/control_connect_commands.h"
#include "tests/datamodel/values/event_recorder.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CAction;
using Testing::CEventRecorder;

void WatchControl(CEventRecorder& recorder, CActionControl& control)
{
    recorder.Watch(control.GetConnectionChangedEvent(), "connection");
    recorder.Watch(control.GetEnabledChangedEvent(), "enabled");
    recorder.Watch(control.GetActionChangedEvent(), "action");
    recorder.Watch(control.GetBeginCaptureEvent(), "begin");
    recorder.Watch(control.GetEndCaptureEvent(), "end");
}

// The cast to a reference throws std::bad_cast for any other kind of provider, so the test fails
// instead of reporting a wrong count.
int ListenerCount(Core::IEventProvider& event)
{
    return dynamic_cast<Core::CEventProvider&>(event).GetListenerCount();
}

TEST(CActionControl, BindingAnnouncesTheConnectionThenAnEnabledChangeOnlyWhenThereIsOneThenTheAction)
{
    using V = std::vector<std::string>;
    // An unbound control counts as disabled. Binding it to an enabled b therefore raises "enabled"
    // (fifth row), while a disabled b raises none (sixth row). In the unbound rows aEnabled plays
    // no part.
    const struct
    {
        bool bound; // A bound before; otherwise the control starts unbound.
        bool aEnabled;
        bool bEnabled;
        V expected;
    } cases[] = {
        {true, true, true, V{"connection", "action"}},
        {true, true, false, V{"connection", "enabled", "action"}},
        {true, false, true, V{"connection", "enabled", "action"}},
        {true, false, false, V{"connection", "action"}},
        {false, false, true, V{"connection", "enabled", "action"}},
        {false, false, false, V{"connection", "action"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bound << c.aEnabled << c.bEnabled);
        CAction a, b;
        a.SetEnabled(c.aEnabled);
        b.SetEnabled(c.bEnabled);
        CActionControl control(c.bound ? &a : nullptr);
        CEventRecorder recorder;
        WatchControl(recorder, control);
        control.Connect(b);
        EXPECT_EQ(recorder.seen, c.expected);
        EXPECT_EQ(control.GetAction(), &b);
        EXPECT_EQ(control.IsEnabled(), c.bEnabled);
    }
}

TEST(CActionControl, UnbindingIsSilentAndLeavesNothingOnTheAction)
{
    for (const bool byDisconnect : {false, true})
    {
        SCOPED_TRACE(byDisconnect ? "Disconnect" : "Connect(null)");
        CAction a;
        CActionControl control(&a);
        EXPECT_TRUE(control.IsEnabled());
        CEventRecorder recorder;
        WatchControl(recorder, control);
        // Both routes have to end in the same state, so the checks below are shared.
        if (byDisconnect)
            control.Disconnect();
        else
            control.Connect(nullptr);
        EXPECT_FALSE(control.IsEnabled());
        EXPECT_EQ(control.GetAction(), nullptr);
        // The control was enabled while bound, so a listener still attached would put these
        // changes in the log. The counts then check both registrations directly.
        a.SetEnabled(false);
        a.GetWritableInfo().SetName("renamed");
        EXPECT_TRUE(recorder.seen.empty()) << ::testing::PrintToString(recorder.seen);
        EXPECT_EQ(ListenerCount(a.GetEnabledChangedEvent()), 0);
        EXPECT_EQ(ListenerCount(a.GetInfo().GetChangedEvent()), 0);
    }
}

TEST(CActionControl, OnlyTheBoundActionsChangesReachTheControl)
{
    CAction a, b;
    CActionControl control(&a);
    control.Connect(b);
    CEventRecorder recorder;
    WatchControl(recorder, control);

    // The old action is switched off and on again, so relaying either step would leave an entry
    // even though its state ends as it began.
    a.SetEnabled(false);
    a.SetEnabled(true);
    a.GetWritableInfo().SetName("old");
    EXPECT_TRUE(recorder.seen.empty()) << ::testing::PrintToString(recorder.seen);

    // One enabled change and two info edits give three entries: the name and the description each
    // raise their own "action" event and are not merged.
    b.SetEnabled(false);
    b.GetWritableInfo().SetName("new");
    b.GetWritableInfo().SetDescription("text");
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"enabled", "action", "action"}));
    EXPECT_FALSE(control.IsEnabled());
    // Re-binding the same action moves its listeners, it does not double them.
    control.Connect(b);
    EXPECT_EQ(ListenerCount(b.GetEnabledChangedEvent()), 1);
    EXPECT_EQ(ListenerCount(b.GetInfo().GetChangedEvent()), 1);
}

TEST(CActionControl, GesturesAreTheControlsOwnAndAnnounceOnlyChanges)
{
    // The command keeps a reference to this counter, so the counter is declared before the action
    // and outlives it.
    int runs = 0;
    class CCounting : public Core::ICommand
    {
    public:
        explicit CCounting(int& runs) : m_runs(runs) {}
        void Execute() override { ++m_runs; }

    private:
        int& m_runs;
    };
    CAction a(new CCounting(runs), true);
    CEventRecorder actionEvents;
    actionEvents.Watch(a.GetRunningChangedEvent(), "running");
    CActionControl control(&a);
    CEventRecorder recorder;
    WatchControl(recorder, control);

    // Gestures do not nest. The first EndCapture finds none open and is silent, the first
    // BeginCapture logs "begin" and the second is absorbed. One EndCapture then closes the gesture
    // with "end", and the last one is silent again.
    control.EndCapture();
    control.BeginCapture();
    control.BeginCapture();
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();
    control.EndCapture();
    EXPECT_FALSE(control.IsCapturing());
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"begin", "end"}));
    // A gesture neither executes the bound action's command nor changes its running state.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(actionEvents.seen.empty());
}

TEST(CActionControl, AControlDestroyedWhileBoundLeavesNoListenerBehind)
{
    CAction a;
    {
        CActionControl control(&a);
        EXPECT_EQ(ListenerCount(a.GetEnabledChangedEvent()), 1);
    }
    EXPECT_EQ(ListenerCount(a.GetEnabledChangedEvent()), 0);
    EXPECT_EQ(ListenerCount(a.GetInfo().GetChangedEvent()), 0);
    // A listener left behind would be called here, on freed memory.
    a.SetEnabled(false);
    a.GetWritableInfo().SetName("after");
}

TEST(CActionControlConnectCommand, TheActionAttributeWinsOverActionIdAndNeitherMeansNoAction)
{
    Testing::CLookupFixture fixture;
    CAction first, second;
    fixture.objects.AddObject("first", MakeActionObject(fixture.context, first, false), true);
    fixture.objects.AddObject("second", MakeActionObject(fixture.context, second, false), true);
    // made tells whether the factory returns a command, linked what its Execute returns, and bound
    // which action the control ends with. A null attribute is not set at all. One that is set wins
    // even when its lookup fails: "missing" does not fall back to "first".
    const struct
    {
        const char* action;
        const char* actionId;
        bool made;
        bool linked;
        Objects::IConstAction* bound;
    } cases[] = {
        {"first", "second", true, true, &first},
        {nullptr, "second", true, true, &second},
        {"", "second", true, false, nullptr},
        {"missing", "first", true, false, nullptr},
        {nullptr, nullptr, false, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.action ? c.action : "<none>") << " / "
                                          << (c.actionId ? c.actionId : "<none>"));
        Containers::CNamedAttributes attributes;
        if (c.action)
            attributes.SetValue("action", c.action);
        if (c.actionId)
            attributes.SetValue("action_id", c.actionId);
        CActionControl control;
        std::unique_ptr<AppEngine::CActionControlConnectCommand> command(
            AppEngine::NewActionControlConnectCommand(&fixture.objects, &control, attributes));
        ASSERT_EQ(command != nullptr, c.made);
        if (command)
        {
            // Execute reports a failed lookup by returning false, and the control then stays
            // unbound.
            EXPECT_EQ(command->Execute(), c.linked);
        }
        EXPECT_EQ(control.GetAction(), c.bound);
    }
    // The two messages come from the two rows whose action attribute finds no object. The row
    // without attributes makes no command, so it looks nothing up and logs nothing.
    EXPECT_EQ(fixture.log.messages, (std::vector<std::string>{": Unknown identifier (object does not exist).",
                                                              "missing: Unknown identifier (object does not exist)."}));
}

} // namespace
} // namespace Orrin::DataModel::Controls
