/*
 * Checks how capture objects store values, announce them and turn them into text. The event tests
 * attach listeners that write event names into a log, act on the object, then compare the names
 * taken from the log with the value left behind. Where a parameter is tested from a table, it is
 * first brought to a stored 0.5 with clipping off, and the log starts to watch after that, so the
 * set-up writes stay out of the expected events.
 */
#include "datamodel/objects/capture_object.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::CDepthLock;
using Testing::CEventLog;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes ownership of an array that a text getter allocated with new[], so a failing comparison
// leaks nothing. A null is shown as "<null>" because building a std::string from a null pointer is
// undefined.
std::string TakeText(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

// A parameter whose value-set event a test can watch.
class CProbeParam : public CCaptureParam
{
public:
    using CCaptureParam::GetValueSetEvent;
};

// Both events go into one log, so their order is checked as well: a store that changes the value
// reads "changed set", never the other way round.
void WatchParam(CEventLog& log, CProbeParam& param)
{
    log.Watch(param.GetValueChangedEvent(), "changed");
    log.Watch(param.GetValueSetEvent(), "set");
}

TEST(CaptureObject, GestureAndPropertyValueInterfacesAnswerToTheSystemsGUIDs)
{
    // EXPECT_STREQ is case sensitive, so the letter case of the GUIDs counts too; the third one
    // mixes upper and lower case.
    EXPECT_STREQ(Runtime::GetInterfaceGUID<Core::IConstCapture>(), "{40047891-EDD1-426A-877A-93CEEF991585}");
    EXPECT_STREQ(Runtime::GetInterfaceGUID<Core::ICapture>(), "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}");
    EXPECT_STREQ(Runtime::GetInterfaceGUID<IDynamicPropertyValue>(), "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}");
}

TEST(CaptureObject, GesturesDoNotNestAndAreNotCounted)
{
    Core::CCapture plain;
    CCaptureParam param;
    CCaptureString text;
    // The three objects have different static types, so they are cast to the shared interface to
    // fit into one initializer list.
    for (Core::ICapture* object : {static_cast<Core::ICapture*>(&plain), static_cast<Core::ICapture*>(&param),
                                   static_cast<Core::ICapture*>(&text)})
    {
        CEventLog log;
        log.Watch(object->GetBeginCaptureEvent(), "begin");
        log.Watch(object->GetEndCaptureEvent(), "end");

        // An end with no gesture open raises nothing.
        object->EndCapture();
        EXPECT_EQ(log.Take(), "");
        // The second begin is absorbed. As nothing is counted, one end closes the gesture and the
        // next end finds it closed, so these four calls leave just "begin end".
        object->BeginCapture();
        object->BeginCapture();
        EXPECT_TRUE(object->IsCapturing());
        object->EndCapture();
        EXPECT_FALSE(object->IsCapturing());
        object->EndCapture();
        EXPECT_EQ(log.Take(), "begin end");
    }
}

TEST(CaptureObject, ParameterRaisesValueSetOnEveryStoreAndValueChangedOnlyOnAChange)
{
    // In the inverted row the minimum 5 lies above the maximum 1, and setting 3 stores 1: the
    // maximum has the last word. A NaN keeps the stored 0.5 and raises no change, yet the
    // value-set event still fires for it.
    const struct
    {
        const char* name;
        double min, max;
        bool clip;
        double set;
        double expected;
        const char* events;
    } cases[] = {
        {"own value", 0, 1, true, 0.5, 0.5, "set"},
        {"NaN is ignored", 0, 1, true, kNaN, 0.5, "set"},
        {"new value", 0, 1, true, 0.75, 0.75, "changed set"},
        {"clipped to the maximum", 0, 10, true, 12, 10, "changed set"},
        {"clipped to the minimum", 0, 10, true, -3, 0, "changed set"},
        {"unclipped", 0, 10, false, 12, 12, "changed set"},
        {"inverted range gives the maximum", 5, 1, true, 3, 1, "changed set"},
        {"NaN passes the clip and is still ignored", 0, 10, true, kNaN, 0.5, "set"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CProbeParam param;
        param.GetWritableInfo().SetMax(c.max);
        param.GetWritableInfo().SetMin(c.min);
        // Clipping is off while 0.5 is stored, because in the inverted row it would turn the
        // starting value into 1. The row's own flag follows afterwards and does not touch the
        // stored value.
        param.SetClipValue(false);
        param.SetValue(0.5);
        param.SetClipValue(c.clip);

        CEventLog log;
        WatchParam(log, param);
        param.SetValue(c.set);
        EXPECT_EQ(log.Take(), c.events);
        EXPECT_DOUBLE_EQ(param.GetValue(), c.expected);
    }
}

TEST(CaptureObject, SetValueDirectSkipsTheStoreHookAndTheValueSetEvent)
{
    CProbeParam param;
    // The maximum of 1 lies below the 7 written next, which is stored as it is.
    param.GetWritableInfo().SetMax(1);
    CEventLog log;
    WatchParam(log, param);

    param.SetValueDirect(7);
    EXPECT_EQ(log.Take(), "changed");
    EXPECT_DOUBLE_EQ(param.GetValue(), 7);
    // Writing an equal value this way is silent, whereas SetValue would still raise the value-set
    // event.
    param.SetValueDirect(7);
    EXPECT_EQ(log.Take(), "");
}

TEST(CaptureObject, AChangeOfTheInfoLeavesTheStoredValueAlone)
{
    CCaptureParam param;
    param.GetWritableInfo().SetMax(10);
    param.SetValue(8);
    // Lowering the maximum below the stored 8 does not clip it again: the limits act when a value
    // is written, not when the info changes.
    param.GetWritableInfo().SetMax(5);
    EXPECT_DOUBLE_EQ(param.GetValue(), 8);

    param.SetClipValue(false);
    param.SetValue(12);
    param.SetClipValue(true);
    EXPECT_DOUBLE_EQ(param.GetValue(), 12);
    // Switching clipping on left 12 standing above the maximum of 5. Writing the same 12 once more
    // sends it through the clip, which stores 5.
    param.SetValue(12);
    EXPECT_DOUBLE_EQ(param.GetValue(), 5);
}

TEST(CaptureObject, WritesHoldTheLockWhileTheyNotifyAndReadsNeverTakeIt)
{
    CDepthLock lock;
    // The object keeps using the lock through a pointer, so the lock is declared first and
    // outlives it.
    TCaptureObject<double, IConstParamInfo, CParamInfo> param(&lock);
    EXPECT_EQ(lock.locks, 0);

    struct CDepthProbe
    {
        // Records how deep the lock is held at the moment of the event: 0 would mean it fires
        // outside the lock, 2 that the lock was taken twice.
        void OnNotify() { depths += std::to_string(lock->depth); }
        CDepthLock* lock;
        std::string depths;
    } probe{&lock, {}};
    Core::TCommandListener<Core::TCommand<CDepthProbe>> listener{&CDepthProbe::OnNotify, &probe};
    param.GetValueChangedEvent().AttachListener(&listener);
    param.GetBeginCaptureEvent().AttachListener(&listener);
    param.GetEndCaptureEvent().AttachListener(&listener);

    param.BeginCapture();
    param.SetValue(1);
    param.SetValueDirect(2);
    param.EndCapture();
    // One digit per notification: the begin, the change to 1, the change to 2 and the end.
    EXPECT_EQ(probe.depths, "1111");
    EXPECT_EQ(lock.depth, 0);

    // The count is saved here so that reading the value, the capture state and the text can be
    // shown to leave it unchanged.
    const int locks = lock.locks;
    EXPECT_DOUBLE_EQ(param.GetValue(), 2);
    EXPECT_FALSE(param.IsCapturing());
    delete[] param.GetValueAsText();
    EXPECT_EQ(lock.locks, locks);

    // The listener is declared after the parameter and so is destroyed before it; it has to be
    // detached while it still exists.
    param.GetValueChangedEvent().RemoveListener(&listener);
    param.GetBeginCaptureEvent().RemoveListener(&listener);
    param.GetEndCaptureEvent().RemoveListener(&listener);
}

TEST(CaptureObject, ParameterTextIsTheConvertedValueAndTheUnitWithoutATrailingBlank)
{
    const struct
    {
        const char* unit;
        const char* expected;
    } cases[] = {
        {nullptr, "0.5"},
        {"", "0.5"},
        {"dB", "0.5 dB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        CCaptureParam param;
        CParamInfo& info = param.GetWritableInfo();
        info.SetValueToText(new CParamValueToText("%.1f"), true);
        info.SetUnit(c.unit);
        info.SetMax(1);
        param.SetValue(0.5);
        // The blank comes with the unit, so a null unit and an empty one both give "0.5" alone.
        EXPECT_EQ(TakeText(param.GetValueAsText()), c.expected);
        // The free function has to give the same text as the parameter for the same info and
        // value.
        EXPECT_EQ(TakeText(FormatValueWithUnit(info, 0.5)), c.expected);
    }
}

TEST(CaptureObject, ParameterFromTextClampsToTheRangeWhateverTheClipFlag)
{
    // With clipping off, "5" still becomes 1, the maximum. In the inverted row from 2 to 1, "0"
    // becomes 1, so the maximum wins here too. Text that does not parse, like a null, leaves 0.5
    // and raises nothing, not even the value-set event that storing a NaN raises.
    const struct
    {
        const char* text;
        double min, max;
        bool clip;
        bool parsed;
        double expected;
        const char* events;
    } cases[] = {
        {"5", 0, 1, true, true, 1, "changed set"},
        {"5", 0, 1, false, true, 1, "changed set"},
        {"-3", 0, 1, true, true, 0, "changed set"},
        {"0.25", 0, 1, true, true, 0.25, "changed set"},
        {"0", 2, 1, false, true, 1, "changed set"},
        {"abc", 0, 1, true, false, 0.5, ""},
        {nullptr, 0, 1, true, false, 0.5, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "<null>");
        // Only the free function's result tells whether the text was parsed, but both ways in must
        // leave the same value and the same events.
        for (bool throughInterface : {true, false})
        {
            CProbeParam param;
            param.GetWritableInfo().SetMax(c.max);
            param.GetWritableInfo().SetMin(c.min);
            param.SetClipValue(false);
            param.SetValue(0.5);
            param.SetClipValue(c.clip);
            CEventLog log;
            WatchParam(log, param);

            if (throughInterface)
                static_cast<ICaptureParam&>(param).SetValueFromText(c.text);
            else
                EXPECT_EQ(SetValueFromText(param, c.text), c.parsed);
            EXPECT_EQ(log.Take(), c.events);
            EXPECT_DOUBLE_EQ(param.GetValue(), c.expected);
        }
    }
}

TEST(CaptureObject, StringTextIsACopyAndTextInputSetsIt)
{
    CCaptureString text("abc");
    char* copy = text.GetValueAsText();
    // Compares addresses, not contents: the text must be an array of its own, since the caller
    // deletes it.
    EXPECT_NE(copy, text.GetValue());
    EXPECT_EQ(TakeText(copy), "abc");

    CChangeCounter changed(text.GetValueChangedEvent());
    static_cast<ICaptureString&>(text).SetValueFromText("xyz");
    EXPECT_STREQ(text.GetValue(), "xyz");
    EXPECT_EQ(changed.count, 1);

    // A null string stays null when read as text; it does not turn into an empty one.
    text.SetValue(nullptr);
    EXPECT_EQ(TakeText(text.GetValueAsText()), "<null>");
}

TEST(CaptureObject, ObjectKindsShowTheirInfoNameAndIgnoreTextInput)
{
    CCaptureCurve curve;
    CCaptureSurface surface;
    CCaptureCustomProperty property;
    curve.GetWritableInfo().SetName("Curve");
    surface.GetWritableInfo().SetName("Surface");
    property.GetWritableInfo().SetName("Property");

    EXPECT_EQ(TakeText(curve.GetValueAsText()), "Curve");
    EXPECT_EQ(TakeText(surface.GetValueAsText()), "Surface");
    EXPECT_EQ(TakeText(property.GetValueAsText()), "Property");

    // The address is kept to show at the end that text input did not swap the curve's function for
    // another object.
    const Math::IFunction* function = &curve.GetValue();
    CEventLog log;
    log.Watch(curve.GetValueChangedEvent(), "curve");
    log.Watch(surface.GetValueChangedEvent(), "surface");
    log.Watch(property.GetValueChangedEvent(), "property");
    static_cast<ICaptureCurve&>(curve).SetValueFromText("x * 2");
    static_cast<ICaptureSurface&>(surface).SetValueFromText("x + y");
    static_cast<ICaptureCustomProperty&>(property).SetValueFromText("1");
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(&curve.GetValue(), function);
}

} // namespace
} // namespace Orrin::DataModel::Objects
