/*
 * Checks a viewer that shows the text of the string it is connected to, and a control that also
 * writes to that string and opens gestures on it. Both can be connected, reconnected and
 * disconnected at run time, and their listeners stay attached to the viewer or control throughout.
 * The tests change the string, the connection or the gesture and compare the events that come out
 * with those expected.
 */
#include "datamodel/values/string_viewer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_string.h"
#include "datamodel/values/string_control.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CCaptureString;
using Testing::CChangeCounter;
using Testing::CEventLog;

TEST(StringViewer, ConnectingRaisesValueChangedOnlyWhenTheTextSeenChanges)
{
    CCaptureString a("A");
    CCaptureString b("B");
    CCaptureString otherB("B");
    CCaptureString empty;

    const struct
    {
        // A null pointer means no connection on that side of the switch.
        CCaptureString* from;
        CCaptureString* to;
        // Texts are compared, not objects: "B" to another "B" counts 0, and so does going from
        // nothing to an empty text. Disconnecting counts 0 too, although "A" is lost.
        int notifications;
    } cases[] = {
        {&b, &a, 1},
        {&b, &otherB, 0},
        {nullptr, &empty, 0},
        {nullptr, &a, 1},
        {&a, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        // The first connection is made before the counter listens, so only the switch is counted.
        CStringViewer viewer(c.from);
        CChangeCounter changed(viewer.GetValueChangedEvent());
        if (c.to)
            viewer.Connect(*c.to);
        else
            viewer.Disconnect();
        EXPECT_EQ(changed.count, c.notifications);
        // This compares pointers: the viewer must return the string's own buffer, not an equal
        // copy.
        EXPECT_EQ(viewer.GetValue(), c.to ? c.to->GetValue() : nullptr);
    }
}

TEST(StringViewer, RelaysChangesOfTheConnectedStringOnly)
{
    CCaptureString first("one");
    CCaptureString second("two");
    first.GetWritableInfo().SetName("First");

    CStringViewer viewer(&first);
    CChangeCounter changed(viewer.GetValueChangedEvent());
    EXPECT_STREQ(viewer.GetInfo().GetName(), "First");
    EXPECT_EQ(&viewer.GetObjectInfo(), &first.GetObjectInfo());

    first.SetValue("uno");
    EXPECT_EQ(changed.count, 1);
    EXPECT_STREQ(viewer.GetValue(), "uno");
    // Unlike GetValue, this returns a new array that the caller has to release with delete[].
    char* text = viewer.GetValueAsText();
    EXPECT_STREQ(text, "uno");
    delete[] text;

    // Connecting counts by itself here, since the text seen goes from "uno" to "two".
    viewer.Connect(second);
    EXPECT_EQ(changed.count, 2);
    first.SetValue("eins");
    EXPECT_EQ(changed.count, 2);
    second.SetValue("zwei");
    EXPECT_EQ(changed.count, 3);

    viewer.Disconnect();
    second.SetValue("deux");
    EXPECT_EQ(changed.count, 3);
    EXPECT_EQ(viewer.GetValue(), nullptr);
    EXPECT_EQ(viewer.GetValueAsText(), nullptr);
    // Without a connection the info can still be read and has an empty name, whereas the value is
    // null.
    EXPECT_STREQ(viewer.GetInfo().GetName(), "");
    EXPECT_FALSE(viewer.IsCapturing());
}

TEST(StringViewer, DestroyingTheViewerLeavesNoListenerOnTheString)
{
    CCaptureString text("abc");
    {
        CStringViewer viewer(&text);
    }
    // A stale relay would be called here and touch the destroyed viewer.
    text.SetValue("def");
    EXPECT_STREQ(text.GetValue(), "def");
}

TEST(StringControl, WritesThroughAndBracketsTheStringsGesture)
{
    CCaptureString target("abc");
    CStringControl control(&target);
    CEventLog log;
    log.Watch(control.GetBeginCaptureEvent(), "control-begin");
    log.Watch(control.GetEndCaptureEvent(), "control-end");
    log.Watch(target.GetBeginCaptureEvent(), "target-begin");
    log.Watch(target.GetEndCaptureEvent(), "target-end");
    log.Watch(control.GetValueChangedEvent(), "changed");

    // An end without a begin must pass silently and not unbalance the gesture opened next.
    control.EndCapture();
    EXPECT_EQ(log.Take(), "");
    control.BeginCapture();
    control.BeginCapture();
    control.SetValue("typed");
    control.SetValueFromText("text");
    control.EndCapture();
    control.EndCapture();
    // Only the outermost begin and end are announced. The control opens first and closes last, so
    // the target's gesture lies inside its own, and both writes fall between.
    EXPECT_EQ(log.Take(), "control-begin target-begin changed changed target-end control-end");
    EXPECT_STREQ(target.GetValue(), "text");
}

TEST(StringControl, WithoutATargetNothingIsWritten)
{
    CStringControl control;
    CChangeCounter changed(control.GetValueChangedEvent());
    control.SetValue("abc");
    control.SetValueFromText("abc");
    EXPECT_EQ(control.GetValue(), nullptr);
    EXPECT_EQ(changed.count, 0);
    // The gesture state belongs to the control, so it works without a target.
    control.BeginCapture();
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();

    CCaptureString target("abc");
    control.Connect(target);
    control.SetValue("def");
    EXPECT_STREQ(target.GetValue(), "def");
    control.Disconnect();
    control.SetValue("ghi");
    EXPECT_STREQ(target.GetValue(), "def");
}

TEST(StringControl, AGestureOpenAcrossAReconnectionIsHandedOver)
{
    CCaptureString first;
    CCaptureString second;
    CStringControl control(&first);
    control.BeginCapture();
    // Reconnecting must end the gesture on the old string and begin it on the new one; otherwise
    // first would stay capturing with nobody left to end it.
    control.Connect(second);
    EXPECT_FALSE(first.IsCapturing());
    EXPECT_TRUE(second.IsCapturing());
    control.Disconnect();
    EXPECT_FALSE(second.IsCapturing());
    // The user of the control has not ended the gesture yet, so it stays open until EndCapture,
    // even with no string behind it.
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();
    EXPECT_FALSE(control.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::Controls
