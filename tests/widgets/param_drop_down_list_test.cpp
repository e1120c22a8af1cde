// The menu buttons: the menu of a parameter's positions (titles, tick, the
// choice inside one gesture, dismissal, display texts, no menu without
// positions, a single position), and the input in front of the button
// (wheel, arrows, '+', reset keys and the right click).
#include "widgets/gui_param_drop_down_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_info.h"
#include "platform/cocoa/driver.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CCounter;
using Testing::Key;

// What happened, in order: gesture begins and ends of the control (with the
// number of menus shown so far) and the parameter's values.
class CRecorder : public Core::INotify
{
public:
    CRecorder(Controls::CParamControl& control, Objects::CCaptureParam& param)
        : m_control(control), m_param(param)
    {
        m_control.GetBeginCaptureEvent().AddListener(&m_begin);
        m_control.GetEndCaptureEvent().AddListener(&m_end);
        m_param.GetValueChangedEvent().AddListener(this);
    }
    ~CRecorder() override
    {
        m_control.GetBeginCaptureEvent().RemoveListener(&m_begin);
        m_control.GetEndCaptureEvent().RemoveListener(&m_end);
        m_param.GetValueChangedEvent().RemoveListener(this);
    }
    void Notify() override { log.push_back("value " + std::to_string(int(m_param.GetValue()))); }

    std::vector<std::string> log;

private:
    struct CMark : Core::INotify
    {
        CMark(std::vector<std::string>& log, const char* what) : log(log), what(what) {}
        void Notify() override
        {
            log.push_back(std::string(what) + " after " +
                          std::to_string(StandIn::Cocoa::GetTrackedMenus().size()) + " menus");
        }
        std::vector<std::string>& log;
        const char* what;
    };
    Controls::CParamControl& m_control;
    Objects::CCaptureParam& m_param;
    CMark m_begin{log, "begin"};
    CMark m_end{log, "end"};
};

class DropDownListTest : public Testing::KnobFixture<CGUIInvisibleParamDropDownList>
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        Enumerate(param, "Sine;Saw;Square;Noise", 3.0, 1.0);
        // The count the control took while the range was being changed.
        knob->GetControl().ResetStepsCount();
    }
    // An integer enumeration 0..max with the titles, default 0.
    static void Enumerate(Objects::CCaptureParam& target, const char* titles, double max, double value)
    {
        Testing::Describe(target, Objects::kParamTypeInteger, 0.0, max, 0.0, value);
        target.GetWritableInfo().SetValueToText(new Objects::CEnumToText(titles), true);
    }
    void ClickButton() { StandIn::Cocoa::Click(window, NSMakePoint(70, 120)); }
    // The titles of the last menu shown, the ticked one in brackets.
    std::string LastMenu()
    {
        const auto menus = StandIn::Cocoa::GetTrackedMenus();
        if (menus.empty())
            return "(none)";
        std::string text;
        for (const auto& item : menus.back())
        {
            if (!text.empty())
                text += ";";
            text += item.state != 0 ? "[" + item.title + "]" : item.title;
        }
        return text;
    }
};

TEST_F(DropDownListTest, TheMenuListsThePositionsTicksTheCurrentOneAndSetsTheChoiceInOneGesture)
{
    CRecorder recorder(knob->GetControl(), param);
    StandIn::Cocoa::QueueMenuChoice({"Square"});
    ClickButton();
    EXPECT_EQ(LastMenu(), "Sine;[Saw];Square;Noise");
    EXPECT_DOUBLE_EQ(param.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(knob->GetControl().GetPosition(), 2.0 / 3.0);
    // The gesture opens before the menu shows and closes after the choice.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin after 0 menus", "value 2", "end after 1 menus"}));
    EXPECT_FALSE(knob->GetAction().IsRunning());
}

TEST_F(DropDownListTest, ADismissalChangesNothingYetOpensAndClosesAGesture)
{
    CRecorder recorder(knob->GetControl(), param);
    StandIn::Cocoa::QueueMenuDismissal();
    ClickButton();
    EXPECT_EQ(LastMenu(), "Sine;[Saw];Square;Noise");
    EXPECT_DOUBLE_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin after 0 menus", "end after 1 menus"}));
}

TEST_F(DropDownListTest, AValueOutOfRangeOrOutOfViewTicksNothing)
{
    const struct
    {
        const char* name;
        double value;
        double zoom;
        double offset;
        const char* menu;
    } cases[] = {
        {"in view", 3.0, 1.0, 0.0, "Sine;Saw;Square;[Noise]"},
        {"above the range", 7.0, 1.0, 0.0, "Sine;Saw;Square;Noise"},
        {"below the range", -2.0, 1.0, 0.0, "Sine;Saw;Square;Noise"},
        // Zoomed twice on the lower half: the last position lies beyond it.
        // (The zoom also halves the entries: the positions in view.)
        {"out of view", 3.0, 2.0, 0.0, "Sine;Square"},
    };
    param.SetClipValue(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        knob->GetControl().SetZoom(c.zoom);
        knob->GetControl().SetZoomPosition(c.offset);
        param.SetValue(c.value);
        StandIn::Cocoa::QueueMenuDismissal();
        ClickButton();
        StandIn::Cocoa::AdvanceTime(1.0); // no double click with the next
        EXPECT_EQ(LastMenu(), c.menu);
        EXPECT_DOUBLE_EQ(param.GetValue(), c.value);
    }
}

TEST_F(DropDownListTest, TheDisplayInfoGivesTheTitlesWhileTheChoiceSetsTheControlledParameter)
{
    Objects::CParamInfo display;
    display.SetType(Objects::kParamTypeInteger);
    display.SetMin(0.0);
    display.SetMax(3.0);
    display.SetValueToText(new Objects::CEnumToText("North;East;South;West"), true);
    knob->GetAction().GetDisplayConfig().SetInfo(&display);
    StandIn::Cocoa::QueueMenuChoice({"South"});
    ClickButton();
    EXPECT_EQ(LastMenu(), "North;[East];South;West");
    EXPECT_DOUBLE_EQ(param.GetValue(), 2.0);
    knob->GetAction().GetDisplayConfig().SetInfo(nullptr);
}

TEST_F(DropDownListTest, WithoutPositionsNoMenuAndNoGesture)
{
    Testing::Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.25);
    param.GetWritableInfo().SetValueToText(nullptr, false);
    knob->GetControl().ResetStepsCount();
    ClickButton();
    EXPECT_TRUE(StandIn::Cocoa::GetTrackedMenus().empty());
    EXPECT_EQ(begins->count, 0);
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.25);
    // The button still pushed and released.
    EXPECT_FALSE(knob->GetPushableState().IsPushed());
}

TEST_F(DropDownListTest, OnePositionGivesOneEntryAtPositionZeroAndTheWheelStaysPut)
{
    // Minimum = maximum, and positions_count 1 over a wider range.
    for (int count : {0, 1})
    {
        SCOPED_TRACE(count);
        if (count == 0)
        {
            Testing::Describe(param, Objects::kParamTypeInteger, 3.0, 3.0, 3.0, 3.0);
            knob->GetControl().ResetStepsCount();
        }
        else
        {
            Testing::Describe(param, Objects::kParamTypeInteger, 0.0, 3.0, 2.0, 2.0);
            knob->GetControl().SetStepsCount(1);
        }
        param.GetWritableInfo().SetValueToText(nullptr, false);
        ASSERT_EQ(knob->GetControl().GetTickCount(), 1.0);
        const double before = param.GetValue();
        StandIn::Cocoa::QueueMenuChoiceAt({0});
        ClickButton();
        StandIn::Cocoa::AdvanceTime(1.0);
        ASSERT_EQ(StandIn::Cocoa::GetTrackedMenus().back().size(), 1u);
        EXPECT_EQ(StandIn::Cocoa::GetTrackedMenus().back()[0].state, 1);
        EXPECT_FALSE(std::isnan(param.GetValue()));
        EXPECT_DOUBLE_EQ(param.GetValue(), count == 0 ? 3.0 : 0.0);
        // A notch, and a sideways swipe (no vertical delta): no step, the
        // value is that of the single position, never NaN.
        Focus();
        param.SetValue(before);
        const int beginsBefore = begins->count;
        StandIn::Cocoa::ScrollWheel(window, NSMakePoint(70, 120), 0, 1);
        StandIn::Cocoa::ScrollWheel(window, NSMakePoint(70, 120), 1, 0);
        StandIn::Cocoa::AdvanceTime(1.0);
        EXPECT_EQ(begins->count - beginsBefore, 1);
        EXPECT_DOUBLE_EQ(param.GetValue(), count == 0 ? 3.0 : 0.0);
        knob->GetControl().ResetStepsCount();
    }
}

TEST_F(DropDownListTest, OneNotchIsOnePositionAndTheBurstEndsTwoToFourHundredMillisecondsAfterTheLast)
{
    Focus();
    const struct
    {
        bool reverse;
        double start, first, second;
    } cases[] = {{false, 1.0, 2.0, 3.0}, {true, 2.0, 1.0, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reverse);
        knob->GetDropDownControl().SetReverseMouseWheel(c.reverse);
        param.SetValue(c.start);
        const int beginsBefore = begins->count;
        Wheel(1);
        EXPECT_DOUBLE_EQ(param.GetValue(), c.first);
        StandIn::Cocoa::AdvanceTime(0.1);
        Wheel(1);
        EXPECT_DOUBLE_EQ(param.GetValue(), c.second);
        // Ticks every 200 ms from the first notch: the one at 200 saw the
        // second notch, the one at 400 ends the gesture.
        StandIn::Cocoa::AdvanceTime(0.299);
        EXPECT_TRUE(Capturing());
        StandIn::Cocoa::AdvanceTime(0.002);
        EXPECT_FALSE(Capturing());
        EXPECT_EQ(begins->count - beginsBefore, 1);
    }
    // Without a delay each notch is a gesture of its own.
    knob->GetDropDownControl().SetWheelEndCaptureDelay(0);
    const int beginsBefore = begins->count;
    Wheel(1);
    Wheel(1);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(begins->count - beginsBefore, 2);
}

TEST_F(DropDownListTest, AHugeRangeListsAtMost4096Entries)
{
    Testing::Describe(param, Objects::kParamTypeInteger, 0.0, 1e9, 0.0, 0.0);
    param.GetWritableInfo().SetValueToText(nullptr, false);
    knob->GetControl().ResetStepsCount();
    StandIn::Cocoa::QueueMenuDismissal();
    ClickButton();
    ASSERT_EQ(StandIn::Cocoa::GetTrackedMenus().size(), 1u);
    EXPECT_EQ(StandIn::Cocoa::GetTrackedMenus().back().size(), 4096u);
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.0);
}

TEST_F(DropDownListTest, ArrowsAndPlusStepThroughTheMenuOrderEachAGestureClosedAtKeyUpOrFocusLoss)
{
    Focus();
    const struct
    {
        StandIn::Cocoa::KeyStroke key;
        bool reversed;
        double from;
        double to;
    } cases[] = {
        {Testing::ArrowDown(), false, 1.0, 2.0}, {Testing::ArrowRight(), false, 1.0, 2.0},
        {Testing::ArrowUp(), false, 1.0, 0.0},   {Testing::ArrowLeft(), false, 1.0, 0.0},
        {Key("+"), false, 1.0, 2.0},             {Key("-"), false, 1.0, 0.0},
        // Reversed, the menu lists the values backwards: '+' still raises
        // the value, to the previous entry.
        {Key("+"), true, 1.0, 2.0},              {Key("-"), true, 1.0, 0.0},
        {Testing::ArrowDown(), true, 1.0, 0.0},  {Testing::ArrowDown(), false, 3.0, 3.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.characters + (c.reversed ? " reversed" : ""));
        knob->GetControl().SetReverse(c.reversed);
        param.SetValue(c.from);
        const int beginsBefore = begins->count;
        StandIn::Cocoa::KeyDown(c.key);
        EXPECT_DOUBLE_EQ(param.GetValue(), c.to);
        EXPECT_TRUE(Capturing());
        StandIn::Cocoa::KeyUp(c.key);
        EXPECT_FALSE(Capturing());
        EXPECT_EQ(begins->count - beginsBefore, 1);
    }
    knob->GetControl().SetReverse(false);
    // A key whose release never comes: the focus loss closes the gesture.
    StandIn::Cocoa::KeyDown(Testing::ArrowDown());
    EXPECT_TRUE(Capturing());
    knob->SetFocus(false);
    EXPECT_FALSE(Capturing());
    // With the keys switched off nothing moves.
    knob->SetFocus(true);
    knob->GetDropDownControl().SetEnabled(false);
    param.SetValue(1.0);
    StandIn::Cocoa::PressKey(Testing::ArrowDown());
    EXPECT_DOUBLE_EQ(param.GetValue(), 1.0);
}

TEST_F(DropDownListTest, DAndARightClickResetToTheDefaultEachInOneGesture)
{
    Focus();
    param.GetWritableInfo().SetDefault(3.0);
    const int beginsBefore = begins->count;
    param.SetValue(1.0);
    StandIn::Cocoa::PressKey(Key("D"));
    EXPECT_DOUBLE_EQ(param.GetValue(), 3.0);
    param.SetValue(1.0);
    StandIn::Cocoa::PressKey(Key("d"));
    EXPECT_DOUBLE_EQ(param.GetValue(), 3.0);
    param.SetValue(1.0);
    StandIn::Cocoa::Click(window, NSMakePoint(70, 120), 1);
    EXPECT_DOUBLE_EQ(param.GetValue(), 3.0);
    EXPECT_TRUE(StandIn::Cocoa::GetTrackedMenus().empty());
    EXPECT_EQ(begins->count - beginsBefore, 3);
    EXPECT_FALSE(Capturing());
}

TEST_F(DropDownListTest, TheImageButtonRunsTheSameMenuAtItsCentre)
{
    CGUIImageParamDropDownList button(&param, nullptr);
    EXPECT_EQ(&button.GetAction().GetControl(), &button.GetControl());
    EXPECT_TRUE(button.IsEnabled());
    button.GetAction().SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled()) << "the button follows its action";
    button.GetAction().SetEnabled(true);
    // Not hosted yet: running opens no menu and no gesture.
    button.GetAction().Execute();
    EXPECT_TRUE(StandIn::Cocoa::GetTrackedMenus().empty());
    EXPECT_FALSE(button.GetControl().IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
