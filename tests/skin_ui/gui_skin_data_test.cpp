// The skin data's gesture count, open state with nested skins, registers and
// open lists.
#include "skin_ui/gui_skin_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/mem_message_log.h"
#include "datamodel/objects/capture.h"

namespace Orrin::AppEngine {
namespace {

// Receives the notifications of an event through a method pointer, so one type can count begins,
// ends and open changes alike.
struct SCounter
{
    void Count() { ++count; }
    int count = 0;
};
using CCounterListener = Core::TCommandListener<Core::TCommand<SCounter>>;

// An open command that answers as told and counts its runs.
class CScriptedOpen : public COpenCommand
{
public:
    CScriptedOpen(std::vector<std::string>& log, std::string name, const bool& answer)
        : m_log(log), m_name(std::move(name)), m_answer(answer)
    {
    }
    bool Execute() override
    {
        m_log.push_back(m_name);
        return m_answer;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    // Kept as a reference so that a test can change the answer after the list has taken the
    // command; the variable must outlive the command.
    const bool& m_answer;
};

// The log is declared before the data that gets its address, so it is still there when the data is
// destroyed.
class GUISkinDataTest : public ::testing::Test
{
protected:
    CoreUtilities::CMemMessageLog log;
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
};

TEST_F(GUISkinDataTest, OnlyTheFirstBeginAndTheLastEndOfTheSkinsGesturesNotify)
{
    SCounter begins, ends;
    CCounterListener onBegin(&SCounter::Count, &begins), onEnd(&SCounter::Count, &ends);
    data.GetBeginCaptureEvent().AddListener(&onBegin);
    data.GetEndCaptureEvent().AddListener(&onEnd);

    // The expected counts are running totals. The open gestures go 1, 2, 1, 0: only the first
    // begin and the end that reaches 0 notify. The slider's second end changes nothing, and the
    // knob's new begin raises begins to 2.
    Core::CCapture knob, slider;
    data.AddCaptureObject(&knob);
    data.AddCaptureObject(&slider);
    // (step, begins, ends, capturing)
    const struct
    {
        Core::CCapture* object;
        bool begin;
        int begins, ends;
        bool capturing;
    } steps[] = {
        {&knob, true, 1, 0, true},    {&slider, true, 1, 0, true},   {&knob, false, 1, 0, true},
        {&slider, false, 1, 1, false}, {&slider, false, 1, 1, false}, {&knob, true, 2, 1, true},
    };
    for (const auto& step : steps) {
        if (step.begin)
            step.object->BeginCapture();
        else
            step.object->EndCapture();
        EXPECT_EQ(begins.count, step.begins);
        EXPECT_EQ(ends.count, step.ends);
        EXPECT_EQ(data.IsCapturing(), step.capturing);
    }
    // A second end with no gesture open changes nothing.
    data.EndCapture();
    data.EndCapture();
    EXPECT_EQ(ends.count, 2);
    EXPECT_EQ(data.GetCaptureCount(), 0);

    // Removed objects are no longer heard; Disconnect forgets the rest.
    data.RemoveCaptureObject(&knob);
    knob.BeginCapture();
    EXPECT_EQ(begins.count, 2);
    data.Disconnect();
    slider.BeginCapture();
    EXPECT_EQ(begins.count, 2);
    // The listeners are locals while the data belongs to the fixture, so they must be removed
    // before the test ends.
    data.GetBeginCaptureEvent().RemoveListener(&onBegin);
    data.GetEndCaptureEvent().RemoveListener(&onEnd);
}

TEST_F(GUISkinDataTest, AClosedParentClosesItsChildWithoutTouchingTheChildsFlag)
{
    // Everything the child reaches is declared first, so it outlives the child.
    int closes = 0;
    struct SClose : Core::ICommand
    {
        explicit SClose(int& count) : count(count) {}
        void Execute() override { ++count; }
        int& count;
    };
    SCounter childEvents;
    CCounterListener listener(&SCounter::Count, &childEvents);
    // Passing &data as the third argument makes it the parent of this child.
    CGUISkinData child(nullptr, nullptr, &data, nullptr, &log);
    child.GetOpenEvents().AddListener(&listener);
    child.AddCloseCommand(new SClose(closes));

    // Sets only the child's own flag. The child counts as open when its parent is open too, so
    // nothing changes yet and no event is sent.
    child.SetOpen(true);
    EXPECT_FALSE(child.IsOpen());
    EXPECT_EQ(childEvents.count, 0);
    data.SetOpen(true);
    EXPECT_TRUE(child.IsOpen());
    EXPECT_EQ(childEvents.count, 1);

    // The parent's close actions reach the child through its close listener.
    data.SetOpen(false);
    data.RunCloseActions();
    EXPECT_FALSE(child.IsOpen());
    // The flag survives the parent's closing, which is why opening the parent again below opens
    // the child without another call on it.
    EXPECT_TRUE(child.GetOwnOpenFlag());
    EXPECT_EQ(childEvents.count, 2);
    EXPECT_EQ(closes, 1);

    data.SetOpen(true);
    EXPECT_TRUE(child.IsOpen());
    EXPECT_EQ(childEvents.count, 3);
    child.GetOpenEvents().RemoveListener(&listener);
}

TEST_F(GUISkinDataTest, ACommandAnsweringFalseStaysPendingInItsOpenList)
{
    std::vector<std::string> runs;
    bool windowOpens = false;
    const bool yes = true;
    CWidgetOpenList list;
    list.AddCommand(new CScriptedOpen(runs, "widget", yes));
    list.AddCommand(new CScriptedOpen(runs, "window", windowOpens));

    // A disabled list answers false and runs nothing, so both entries are still waiting when it is
    // enabled.
    list.SetEnabled(false);
    EXPECT_FALSE(list.OpenAll());
    EXPECT_TRUE(runs.empty());

    list.SetEnabled(true);
    // Both commands run, but only "widget" answers true. "window" stays pending and makes the
    // whole call answer false.
    EXPECT_FALSE(list.OpenAll());
    EXPECT_EQ(runs, (std::vector<std::string>{"widget", "window"}));
    // Only the pending entry runs again.
    windowOpens = true;
    EXPECT_TRUE(list.OpenAll());
    EXPECT_EQ(runs, (std::vector<std::string>{"widget", "window", "window"}));
    // With every entry open, the call answers true without running anything, so the count stays at
    // 3.
    EXPECT_TRUE(list.OpenAll());
    EXPECT_EQ(runs.size(), 3u);

    // Closing marks every entry closed again.
    list.CloseAll();
    // The three calls add two runs, 3 + 2 = 5, "widget" first. True comes only with the third
    // call, once both entries are open.
    EXPECT_FALSE(list.OpenNext());
    EXPECT_EQ(runs.back(), "widget");
    EXPECT_FALSE(list.OpenNext());
    EXPECT_TRUE(list.OpenNext());
    EXPECT_EQ(runs.size(), 5u);
}

TEST_F(GUISkinDataTest, AChildListOpensAtOnceOnlyInAnEnabledParentAndFollowsItsEnabledState)
{
    std::vector<std::string> runs;
    const bool yes = true;
    CGUISkinData child(nullptr, nullptr, &data, nullptr, &log);
    child.GetOpenList().AddCommand(new CScriptedOpen(runs, "inner", yes));

    // Must come before attaching, because a child attached to an enabled list opens at once. The
    // disabled state is passed on to the child's list.
    data.GetOpenList().SetEnabled(false);
    child.SetParentOpenList(data.GetWidgetOpenList());
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(child.GetOpenList().IsEnabled());

    data.GetOpenList().SetEnabled(true);
    EXPECT_TRUE(child.GetOpenList().IsEnabled());
    EXPECT_TRUE(data.GetOpenList().OpenAll());
    // Enabling the parent and opening all of it runs the child's command exactly once.
    EXPECT_EQ(runs, std::vector<std::string>{"inner"});

    // Attached to an enabled list, a child opens at once.
    CGUISkinData other(nullptr, nullptr, &data, nullptr, &log);
    other.GetOpenList().AddCommand(new CScriptedOpen(runs, "other", yes));
    other.SetParentOpenList(data.GetWidgetOpenList());
    EXPECT_EQ(runs.back(), "other");
    // A child that goes leaves no entry behind in the parent.
    other.Disconnect();
    // The one entry left is that of the first child.
    EXPECT_EQ(data.GetOpenList().GetCount(), 1u);
}

TEST_F(GUISkinDataTest, ClearRunsCloseActionsDisconnectsAndEmptiesEveryRegister)
{
    std::vector<std::string> order;
    // Serves both as a command handed over with new and as a listener on the stack that the data
    // knows only by its address.
    struct SRecord : Core::ICommand
    {
        SRecord(std::vector<std::string>& order, const char* name) : order(order), name(name) {}
        void Execute() override { order.push_back(name); }
        std::vector<std::string>& order;
        const char* name;
    };
    data.AddCloseCommand(new SRecord(order, "close"));
    SRecord listener(order, "close listener");
    data.AddCloseListener(&listener);
    data.AddDisconnectCommand(new SRecord(order, "disconnect"));
    // Opened first, so that the closed state after Clear is a real change.
    data.SetOpen(true);
    data.Clear();
    // The close commands run first, then the close listeners, and the disconnect commands last.
    EXPECT_EQ(order, (std::vector<std::string>{"close", "close listener", "disconnect"}));
    EXPECT_FALSE(data.IsOpen());
    // The disconnect command ran once and is gone; the close command too.
    order.clear();
    // Taken out by hand, so the empty order after the second Clear speaks for the two commands
    // alone.
    data.RemoveCloseListener(&listener);
    data.Clear();
    EXPECT_TRUE(order.empty());
}

} // namespace
} // namespace Orrin::AppEngine
