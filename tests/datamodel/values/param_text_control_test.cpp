/*
 * Checks the text side of a parameter: the viewer keeps a formatted text up to date, and the
 * control also reads typed text back into the parameter. The viewer follows the value, the info
 * and its own template, and raises an event when the shown text changes. The control passes its
 * gestures on to the parameter, nested inside its own.
 */
#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/values/param_text_control.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CCaptureParam;

TEST(ParamTextViewer, ShowsTheValueAndFollowsValueInfoAndTemplate)
{
    CCaptureParam param;
    param.GetWritableInfo().SetMax(10.0);
    param.GetWritableInfo().SetUnit("dB");
    param.SetValue(1.25);
    CParamTextViewer viewer;
    Testing::CChangeCounter changed(viewer.GetValueChangedEvent());
    viewer.Connect(param);
    EXPECT_STREQ(viewer.GetValue(), "1.25 dB"); // the info's own text and unit
    EXPECT_EQ(changed.count, 1);

    param.SetValue(2.0);
    EXPECT_STREQ(viewer.GetValue(), "2.00 dB");
    param.GetWritableInfo().SetUnit("Hz");
    EXPECT_STREQ(viewer.GetValue(), "2.00 Hz");
    viewer.GetDataToText().SetTemplate("{value}");
    // {value} is printed with the viewer's own number format, which has one decimal here, instead
    // of the info's two.
    EXPECT_STREQ(viewer.GetValue(), "2.0");
    // One event each for the connection, the value, the unit and the template. Refresh then
    // succeeds, but the text is the same and no event follows.
    EXPECT_EQ(changed.count, 4);
    EXPECT_TRUE(viewer.Refresh());
    EXPECT_EQ(changed.count, 4);

    viewer.Disconnect();
    param.SetValue(3.0);
    // Without a parameter there is nothing to format, so Refresh reports failure and the last text
    // stays.
    EXPECT_FALSE(viewer.Refresh());
    EXPECT_STREQ(viewer.GetValue(), "2.0");
}

TEST(ParamTextViewer, WholeNumberTypesShowNoDecimals)
{
    CCaptureParam param;
    param.GetWritableInfo().SetType(Objects::kParamTypeInteger);
    param.GetWritableInfo().SetMax(10.0);
    param.SetValue(3.0);
    CParamTextViewer viewer(&param);
    viewer.GetDataToText().SetTemplate("{value}");
    // The viewer takes its number format from the parameter's type, so an integer shows "3" where
    // a continuous value would show "3.0".
    EXPECT_STREQ(viewer.GetValue(), "3");
}

TEST(ParamTextControl, TextThatDoesNotReadShowsTheFormattedValue)
{
    CCaptureParam param;
    param.GetWritableInfo().SetMax(10.0);
    param.SetValue(1.0);
    CParamTextControl control(&param);
    Testing::CChangeCounter changed(control.GetValueChangedEvent());

    control.SetValue("4.5");
    EXPECT_EQ(param.GetValue(), 4.5);
    EXPECT_STREQ(control.GetValue(), "4.50");

    changed.count = 0;
    // Text that is not a number leaves the parameter alone, and the control goes back to the
    // formatted value so that the rejected text does not stay on display.
    control.SetValue("loud");
    EXPECT_EQ(param.GetValue(), 4.5);
    EXPECT_STREQ(control.GetValue(), "4.50");
    EXPECT_EQ(changed.count, 2); // the typed text, then the value again

    control.SetValue("25");
    EXPECT_EQ(param.GetValue(), 10.0); // limited to the range
}

TEST(ParamTextControl, GesturesBracketTheParametersGestures)
{
    CCaptureParam param;
    CParamTextControl control(&param);
    Testing::CEventLog log;
    log.Watch(control.GetBeginCaptureEvent(), "control-begin");
    log.Watch(control.GetEndCaptureEvent(), "control-end");
    log.Watch(param.GetBeginCaptureEvent(), "param-begin");
    log.Watch(param.GetEndCaptureEvent(), "param-end");
    control.BeginCapture();
    control.EndCapture();
    EXPECT_EQ(log.Take(), "control-begin param-begin param-end control-end");
}

} // namespace
} // namespace Orrin::DataModel::Controls
