/*
 * Checks two native controls bound to a parameter, a check box and a drop-down list, in both
 * directions: a parameter change moves the control, and a user's choice writes the parameter
 * inside one begin and end of capture. Filling or refilling the list is not a user's choice and
 * must open no gesture. The list has an item for each position of an integer parameter, and the
 * tests also cover its limits, a single position and far too many.
 */
#include "widgets/gui_sys_param_controls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CCounter;
// An integer parameter's own text converter is made for its type.
void Describe(Objects::CCaptureParam& param, unsigned type, double min, double max, double defaultValue,
              double value)
{
    // The qualified name reaches the shared helper; without it this function would call itself.
    // The converter is set afterwards, once the type is in place.
    Testing::Describe(param, type, min, max, defaultValue, value);
    param.GetWritableInfo().SetValueToText(nullptr, true);
}

class SysParamControlsTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
    }
    GUI::Testing::CPlainWidget parent;
    Objects::CCaptureParam param;
};

TEST_F(SysParamControlsTest, TheCheckBoxIsCheckedAboveTheMiddleAndAClickIsOneGesture)
{
    Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.0, 0.5);
    CGUISysParamCheckBox box(&param);
    box.SetPosition(Core::C2DPoint(10, 10));
    box.SetSize(Core::C2DSize(80, 20));
    ASSERT_TRUE(box.Create(&parent));
    // Exactly the middle, 0.5, still counts as unchecked; 0.51 is the first value tried above it.
    EXPECT_FALSE(box.IsChecked());
    param.SetValue(0.51);
    EXPECT_TRUE(box.IsChecked());

    CCounter begins(param.GetBeginCaptureEvent());
    CCounter ends(param.GetEndCaptureEvent());
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    EXPECT_FALSE(box.IsChecked());
    // A click writes an end of the range, not a value just across the middle: 0.51 goes to 0, and
    // the next click to 1.
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.0);
    // Keeps the second click from being taken as a double click.
    StandIn::Cocoa::AdvanceTime(2);
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    EXPECT_DOUBLE_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(begins.count, 2);
    EXPECT_EQ(ends.count, 2);
}

// Reads the titles from the native menu instead of the widget, so the result is what the user
// would see. Each title is copied into a std::string at once, since the UTF8String pointer does
// not outlive its source.
std::vector<std::string> Items(CGUISysParamDropDownList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetItemsCount(); ++i)
    {
        id item = objc_msgSend<id>(list.GetNativeHandle(), GUI::Testing::Sel("itemAtIndex:"), static_cast<NSInteger>(i));
        id title = objc_msgSend<id>(item, GUI::Testing::Sel("title"));
        items.emplace_back(objc_msgSend<const char*>(title, GUI::Testing::Sel("UTF8String")));
    }
    return items;
}

TEST_F(SysParamControlsTest, TheListShowsEachPositionsValueAndAChoiceIsOneGesture)
{
    Describe(param, Objects::kParamTypeInteger, 0.0, 3.0, 0.0, 1.0);
    CGUISysParamDropDownList list(&param, true);
    list.SetPosition(Core::C2DPoint(10, 10));
    list.SetSize(Core::C2DSize(80, 20));
    // Attached before the native list is created, so a gesture opened by the first fill or the
    // first selection would be counted.
    CCounter begins(param.GetBeginCaptureEvent());
    ASSERT_TRUE(list.Create(&parent));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_EQ(begins.count, 0);
    EXPECT_DOUBLE_EQ(param.GetValue(), 1.0);

    param.SetValue(3.0);
    EXPECT_EQ(list.GetSelectedItem(), 3);

    CCounter ends(param.GetEndCaptureEvent());
    // Queued before the click, because the click opens the menu that takes the choice.
    StandIn::Cocoa::QueueMenuChoice({"2"});
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    // The position is the index over the last index: item 2 of 0 to 3 is 2/3, which maps back to
    // the value 2.
    EXPECT_DOUBLE_EQ(list.GetControl().GetPosition(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(param.GetValue(), 2.0);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(SysParamControlsTest, RefillingWhileTheParameterChangesElsewhereWritesNothing)
{
    Describe(param, Objects::kParamTypeInteger, 0.0, 3.0, 0.0, 1.0);
    CGUISysParamDropDownList list(&param, true);
    ASSERT_TRUE(list.Create(&parent));
    CCounter begins(param.GetBeginCaptureEvent());
    CCounter changes(param.GetValueChangedEvent());
    param.BeginCapture(); // a host's gesture
    // A new text template changes every title, so the items have to be rebuilt while the gesture
    // is open.
    list.GetTextViewer().GetDataToText().SetTemplate("{as_string}!");
    param.GetWritableInfo().SetMin(0.0);
    param.EndCapture();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"0!", "1!", "2!", "3!"}));
    // The single begin is the test's own BeginCapture above; the refill adds none.
    EXPECT_EQ(begins.count, 1);
}

TEST_F(SysParamControlsTest, OnePositionGivesOneItemThatWritesZeroAndHugeCountsGiveNone)
{
    // Minimum and maximum are equal, so there is one position. Index over last index would be 0/0
    // here, yet the choice must still write 0.
    Describe(param, Objects::kParamTypeInteger, 0.0, 0.0, 0.0, 0.0);
    CGUISysParamDropDownList one(&param, true);
    ASSERT_TRUE(one.Create(&parent));
    EXPECT_EQ(one.GetItemsCount(), 1);
    EXPECT_EQ(one.GetSelectedItem(), 0);
    StandIn::Cocoa::QueueMenuChoiceAt({0});
    StandIn::Cocoa::Click(window, NSMakePoint(5, 5));
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.0);
    // A refresh must keep the only item selected.
    one.Update();
    EXPECT_EQ(one.GetSelectedItem(), 0);

    Objects::CCaptureParam huge;
    // About four billion positions, more than a 32-bit int item index can reach (2147483647). The
    // list stays empty instead of trying to fill.
    Describe(huge, Objects::kParamTypeInteger, 0.0, 4e9, 0.0, 0.0);
    CCounter begins(huge.GetBeginCaptureEvent());
    CGUISysParamDropDownList list(&huge, true);
    ASSERT_TRUE(list.Create(&parent));
    EXPECT_EQ(list.GetItemsCount(), 0);
    EXPECT_EQ(begins.count, 0);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
