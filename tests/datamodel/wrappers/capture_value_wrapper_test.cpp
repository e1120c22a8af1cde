/*
 * Exercises wrappers that present a getter and setter pair of a plain object as a parameter or
 * string value. A write converts the incoming number or text to the property's type and passes it
 * to the target's setter; a read converts the getter's result back, or answers the info's default
 * when there is no target. Change events come from the wrapper only if it was given no event at
 * construction, and a capture gesture can likewise be owned or shared. The sub-structure wrapper
 * adds a step: it fetches a whole structure, changes one member and writes the structure back.
 */
#include "datamodel/wrappers/capture_value_wrapper.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/capture_value_sub_struct_wrapper.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Objects::CParamInfo;
using Objects::CStringInfo;
using Objects::IConstParamInfo;
using Objects::IConstStringInfo;
using Testing::CChangeCounter;

// The gap before 3 keeps a value from being mistaken for a position in the list: 3.9 has to become
// the number 3, which is the third enumerator.
enum class EStyle : int { kLines = 0, kDots = 1, kBars = 3 };

// The kind of object whose plain properties skins publish: each setter
// records what it received.
class CWidget
{
public:
    virtual ~CWidget() = default;
    virtual bool IsVisible() const { return visible; }
    virtual void SetVisible(bool value) { visible = value; setterCalls++; }
    int GetCount() const { return count; }
    void SetCount(int value) { count = value; setterCalls++; }
    EStyle GetStyle() const { return style; }
    void SetStyle(EStyle value) { style = value; setterCalls++; }
    // The pointer refers to the label's own buffer, so it holds only until the label is next
    // changed.
    const char* GetLabel() const { return label.c_str(); }
    // Null is turned into empty text because assigning a null pointer to a std::string is
    // undefined.
    void SetLabel(const char* value) { label = value ? value : ""; setterCalls++; }
    Core::C2DSize GetSize() const { return size; }
    void SetSize(const Core::C2DSize& value) { size = value; setterCalls++; }

    bool visible = false;
    int count = 0;
    EStyle style = EStyle::kLines;
    std::string label = "first";
    Core::C2DSize size{30, 20};
    // Counts calls even when the value stays the same, so a test can tell a repeated write from
    // one that never arrived.
    int setterCalls = 0;
};

// A derived widget whose getter must be reached through the target's dispatch.
class CAlwaysVisible : public CWidget
{
public:
    bool IsVisible() const override { return true; }
};

using CBoolWrapper = TCaptureValueWrapper<CWidget, IConstParamInfo, CParamInfo, bool, bool,
                                         DefaultGetValueConverter<bool, double, bool>>;
using CIntWrapper =
    TCaptureValueWrapper<CWidget, IConstParamInfo, CParamInfo, int, int, DefaultGetValueConverter<int, double, int>>;
using CStyleWrapper = TCaptureValueWrapper<CWidget, IConstParamInfo, CParamInfo, EStyle, EStyle,
                                          DefaultGetValueConverter<EStyle, double, EStyle>>;
using CLabelWrapper = TCaptureValueWrapper<CWidget, IConstStringInfo, CStringInfo, const char*, const char*,
                                          DefaultGetValueConverter<const char*, const char*, const char*>>;
using CConstLabelWrapper = TConstCaptureValueWrapper<CWidget, IConstStringInfo, CStringInfo, const char*,
                                                    DefaultGetValueConverter<const char*, const char*, const char*>>;
using CWidthWrapper = TCaptureValueSubStructWrapper<CWidget, IConstParamInfo, CParamInfo, Core::C2DSize, int, int>;

// Takes over an array allocated with new[]. The returned string is built before the owner goes out
// of scope and frees the array, so the text is never read after its release.
std::string TakeText(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "<null>";
}

TEST(TCaptureValueWrapper, ReadsAndWritesThroughTheTargetWithItsConverter)
{
    CAlwaysVisible widget;
    CBoolWrapper visible(&widget, &CWidget::IsVisible, &CWidget::SetVisible);
    CIntWrapper count(&widget, &CWidget::GetCount, &CWidget::SetCount);
    CStyleWrapper style(&widget, &CWidget::GetStyle, &CWidget::SetStyle);

    visible.SetValue(0.5);
    EXPECT_TRUE(widget.visible);
    // Negative zero compares equal to zero, so it clears the flag just as 0.0 would, while 0.5 set
    // it.
    visible.SetValue(-0.0);
    EXPECT_FALSE(widget.visible);
    // The stored flag is false at this point, so 1.0 can only come from the overriding getter.
    EXPECT_EQ(visible.GetValue(), 1.0) << "the virtual getter dispatches on the target";
    // Conversion drops the fraction towards zero: -2.7 becomes -2, where rounding down would give
    // -3.
    count.SetValue(-2.7);
    EXPECT_EQ(widget.count, -2);
    EXPECT_EQ(count.GetValue(), -2.0);
    style.SetValue(3.9);
    EXPECT_EQ(widget.style, EStyle::kBars);
    EXPECT_EQ(style.GetValue(), 3.0);

    // Text goes through the info's converter, clamped to its range.
    count.GetWritableInfo().SetMin(0.0);
    count.GetWritableInfo().SetMax(10.0);
    count.GetWritableInfo().SetUnit("px");
    count.SetValueFromText("42");
    EXPECT_EQ(widget.count, 10);
    EXPECT_EQ(TakeText(count.GetValueAsText()), "10.00 px");
    // Text that does not parse leaves the target alone, so the 10 from the clamped write stays.
    count.SetValueFromText("not a number");
    EXPECT_EQ(widget.count, 10);
}

TEST(TCaptureValueWrapper, WithoutATargetReadsTheDefaultAndWritesOnlyNotify)
{
    CIntWrapper count(nullptr, &CWidget::GetCount, &CWidget::SetCount);
    CChangeCounter changes(count.GetValueChangedEvent());
    EXPECT_EQ(count.GetValue(), 0.0);
    count.GetWritableInfo().SetDefault(4.0);
    EXPECT_EQ(count.GetValue(), 4.0);
    // With no target the value is dropped, yet listeners are still told once that a write took
    // place.
    count.SetValue(2.0);
    EXPECT_EQ(changes.count, 1);
}

TEST(TCaptureValueWrapper, AnOwnedProviderFiresOnEveryWriteAndAGivenOneNeverByTheWrapper)
{
    CWidget widget;
    CIntWrapper owned(&widget, &CWidget::GetCount, &CWidget::SetCount);
    CChangeCounter ownedChanges(owned.GetValueChangedEvent());
    owned.SetValue(3.0);
    // Writing 3 again reaches the setter and raises the event a second time, so listeners must
    // cope with notifications that carry no change.
    owned.SetValue(3.0);
    EXPECT_EQ(ownedChanges.count, 2) << "no comparison with the current value";
    EXPECT_EQ(widget.setterCalls, 2);

    Core::CEventProvider targetEvent;
    // A wrapper given an event exposes that very object and leaves raising it to the target. The
    // widget never raises it, so any count above zero would have come from the wrapper.
    CIntWrapper given(&widget, &CWidget::GetCount, &CWidget::SetCount, &targetEvent);
    EXPECT_EQ(&given.GetValueChangedEvent(), &targetEvent);
    CChangeCounter givenChanges(targetEvent);
    given.SetValue(5.0);
    EXPECT_EQ(givenChanges.count, 0);
    EXPECT_EQ(widget.count, 5);
}

TEST(TCaptureValueWrapper, AGivenCaptureIsTheGestureItDrives)
{
    CWidget widget;
    Objects::CCaptureParam shown;
    // The fourth argument is null, so the change event stays the wrapper's own; only the gesture
    // is shared. The capture parameter is declared first and therefore outlives the wrapper that
    // refers to it.
    CIntWrapper count(&widget, &CWidget::GetCount, &CWidget::SetCount, nullptr, &shown);
    EXPECT_EQ(&count.GetBeginCaptureEvent(), &shown.GetBeginCaptureEvent());
    EXPECT_EQ(&count.GetEndCaptureEvent(), &shown.GetEndCaptureEvent());
    count.BeginCapture();
    EXPECT_TRUE(shown.IsCapturing());
    EXPECT_TRUE(count.IsCapturing());
    count.EndCapture();
    EXPECT_FALSE(shown.IsCapturing());

    // The owned gesture raises its events on real changes only.
    CIntWrapper own(&widget, &CWidget::GetCount, &CWidget::SetCount);
    CChangeCounter begins(own.GetBeginCaptureEvent());
    own.BeginCapture();
    // The gesture is already running, so this second begin changes nothing and the count stays at
    // one.
    own.BeginCapture();
    EXPECT_EQ(begins.count, 1);
    EXPECT_TRUE(own.IsCapturing());
}

TEST(TCaptureValueWrapper, AStringWrapperHandsOutTheTargetsTextAndCopiesItsText)
{
    CWidget widget;
    CLabelWrapper label(&widget, &CWidget::GetLabel, &CWidget::SetLabel);
    // Compares addresses, not characters: reading makes no copy, so the result depends on the
    // target's buffer staying in place.
    EXPECT_EQ(label.GetValue(), widget.label.c_str()) << "the target's own pointer";
    char* copy = label.GetValueAsText();
    // The text form is a separate allocation that the caller must free, which TakeText does on the
    // next line.
    EXPECT_NE(copy, widget.label.c_str());
    EXPECT_EQ(TakeText(copy), "first");

    label.SetValueFromText("second");
    EXPECT_EQ(widget.label, "second");

    // The read-only wrapper takes no setter. Its null target sends each read to the info's
    // default, which is empty text until one is set.
    CConstLabelWrapper empty(nullptr, &CWidget::GetLabel);
    EXPECT_STREQ(empty.GetValue(), "") << "the info's default";
    empty.GetWritableInfo().SetDefaultValue("fallback");
    EXPECT_STREQ(empty.GetValue(), "fallback");
}

// The kind of engine object the processing-side model publishes: flags,
// counts, a 64-bit position and a tempo, without change events of its own.
class CTransport
{
public:
    bool IsPlaying() const { return playing; }
    void SetPlaying(bool value) { playing = value; }
    int GetNumerator() const { return numerator; }
    void SetNumerator(int value) { numerator = value; }
    long long GetPosition() const { return position; }
    void SetPosition(long long value) { position = value; }
    double GetTempo() const { return tempo; }
    void SetTempo(double value) { tempo = value; }

    bool playing = false;
    int numerator = 4;
    long long position = 0;
    double tempo = 120;
};

template <typename P>
using TTransportWrapper =
    TCaptureValueWrapper<CTransport, IConstParamInfo, CParamInfo, P, P, DefaultGetValueConverter<P, double, P>>;

// Each write stores the expected property value on the target and reads back
// as that value widened to double. A wrapper without a target answers its
// info's default and only notifies; one given the target's event never fires
// it.
template <typename P>
void ExpectTransportProperty(typename TTransportWrapper<P>::Getter getter, typename TTransportWrapper<P>::Setter setter,
                             P CTransport::*field, const std::vector<std::pair<double, P>>& writes)
{
    CTransport transport;
    TTransportWrapper<P> wrapper(&transport, getter, setter);
    CChangeCounter changes(wrapper.GetValueChangedEvent());
    for (const auto& [written, stored] : writes)
    {
        SCOPED_TRACE(testing::Message() << "written " << written);
        wrapper.SetValue(written);
        EXPECT_EQ(transport.*field, stored);
        // The read is compared with the stored value rather than the written one: 2.9 written to
        // an int property reads back as 2.0.
        EXPECT_EQ(wrapper.GetValue(), static_cast<double>(stored));
    }
    EXPECT_EQ(changes.count, static_cast<int>(writes.size()));

    TTransportWrapper<P> orphan(nullptr, getter, setter);
    orphan.GetWritableInfo().SetMax(1000.0);
    orphan.GetWritableInfo().SetDefault(7.0);
    CChangeCounter orphanChanges(orphan.GetValueChangedEvent());
    EXPECT_EQ(orphan.GetValue(), 7.0);
    orphan.SetValue(3.0);
    // The 3 just written is not kept anywhere in the wrapper, so the read still gives the default
    // of 7.
    EXPECT_EQ(orphan.GetValue(), 7.0);
    EXPECT_EQ(orphanChanges.count, 1);

    Core::CEventProvider targetEvent;
    CChangeCounter targetChanges(targetEvent);
    TTransportWrapper<P> given(&transport, getter, setter, &targetEvent);
    // The setter runs both times and the transport raises no events itself, so a count of zero
    // shows that the wrapper left the given event alone.
    given.SetValue(writes.front().first);
    given.SetValue(writes.front().first);
    EXPECT_EQ(transport.*field, writes.front().second);
    EXPECT_EQ(targetChanges.count, 0);
}

TEST(TCaptureValueWrapper, EngineObjectPropertiesConvertAsTheirTypesSay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        SCOPED_TRACE("bool");
        // NaN must come out as false, although a plain C++ conversion of NaN to bool gives true
        // because NaN differs from zero.
        ExpectTransportProperty<bool>(&CTransport::IsPlaying, &CTransport::SetPlaying, &CTransport::playing,
                                      {{0.5, true}, {0.0, false}, {-1.0, true}, {nan, false}, {1.0, true}});
    }
    {
        SCOPED_TRACE("int");
        ExpectTransportProperty<int>(&CTransport::GetNumerator, &CTransport::SetNumerator, &CTransport::numerator,
                                     {{2.9, 2}, {-2.9, -2}, {7.0, 7}});
    }
    {
        SCOPED_TRACE("long long");
        // 2^40 + 0.5 is exact in a double and far outside the int range. Storing 2^40 shows that
        // the fraction is cut off without the value passing through a 32-bit int.
        const double beyondInt = std::ldexp(1.0, 40) + 0.5;
        ExpectTransportProperty<long long>(&CTransport::GetPosition, &CTransport::SetPosition, &CTransport::position,
                                           {{2.9, 2}, {-2.9, -2}, {beyondInt, 1LL << 40}});
    }
    {
        SCOPED_TRACE("double");
        ExpectTransportProperty<double>(&CTransport::GetTempo, &CTransport::SetTempo, &CTransport::tempo,
                                        {{2.9, 2.9}, {-96.5, -96.5}});
    }
}

TEST(TCaptureValueSubStructWrapper, AWidthWriteKeepsTheHeightTheTargetLastReturned)
{
    CWidget widget;
    // The pointers come in pairs: structure getter with member getter for reading, then structure
    // setter with member setter for writing.
    CWidthWrapper width(&widget, &CWidget::GetSize, &Core::C2DSize::GetWidth, &CWidget::SetSize,
                        &Core::C2DSize::SetWidth);
    CChangeCounter changes(width.GetValueChangedEvent());
    EXPECT_EQ(width.GetValue(), 30.0);
    // Changes the height behind the wrapper's back. A structure remembered from the earlier read
    // would put 20 back; a fresh fetch gives 41 by 25.
    widget.size.SetHeight(25);
    width.SetValue(41.9);
    EXPECT_EQ(widget.size, Core::C2DSize(41, 25));
    EXPECT_EQ(changes.count, 1);
    // Text is clamped to the info's range, so the maximum is raised first to let 64 through.
    width.GetWritableInfo().SetMax(100.0);
    width.SetValueFromText("64");
    EXPECT_EQ(widget.size.GetWidth(), 64);
}

TEST(TCaptureValueSubStructWrapper, MissingMemberPointersReadTheDefaultAndWriteNothing)
{
    CWidget widget;
    // Without the structure getter a write has nothing to start from.
    CWidthWrapper noStructGetter(&widget, nullptr, &Core::C2DSize::GetWidth, &CWidget::SetSize,
                                 &Core::C2DSize::SetWidth);
    CWidthWrapper noMemberSetter(&widget, &CWidget::GetSize, &Core::C2DSize::GetWidth, &CWidget::SetSize, nullptr);
    CChangeCounter changes(noStructGetter.GetValueChangedEvent());
    noStructGetter.GetWritableInfo().SetDefault(7.0);
    EXPECT_EQ(noStructGetter.GetValue(), 7.0);
    noStructGetter.SetValue(50.0);
    noMemberSetter.SetValue(50.0);
    EXPECT_EQ(widget.size, Core::C2DSize(30, 20));
    // The size alone would not prove this: writing back an unmodified copy also leaves 30 by 20,
    // but it would raise the call count.
    EXPECT_EQ(widget.setterCalls, 0);
    EXPECT_EQ(changes.count, 1) << "the write still notifies";
}

} // namespace
} // namespace Orrin::DataModel
