// The parameters of a hosted VST 3 plug-in as model parameters, against a fake
// edit controller: which parameters the collection shows and finds, how values
// travel to the controller on and off the update thread, their events, texts
// and ranges, and what is left after Detach.
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hosting/vst3/vst3_host_params_adapter.h"
#include "tests/core/comma_locale.h"
#include "tests/hosting/vst3/vst3_test_fakes.h"

using namespace VST3Fakes;
using Orrin::Audio::VST3Host::CVST3HostParamAdapter;
using Orrin::Audio::VST3Host::CVST3HostParamsAdapter;

namespace {

// Sets, edits and reads the parameters of a fake controller through the adapters and compares
// three things: the value the adapter holds, the values sent to the controller and the events
// fired. A test fills the controller first and then calls Build, which reads the parameters and
// sets the notifier. On the update thread a set value is sent at once; from another thread it is
// held as pending until FlushPendingValues sends it. Plug-in edits come in through OnParamEdited
// and are not sent back. Texts are handed out as arrays the caller owns, which TakeText copies and
// deletes, turning null into "(null)".
std::string TakeText(char* text)
{
    std::string result = text ? text : "(null)";
    delete[] text;
    return result;
}

// Ten parameters with IDs 100 + i; the last automatable one is 6.
void AddTenParams(CFakeController& controller)
{
    for (int i = 0; i < 10; ++i)
    {
        CFakeParam p;
        p.id = 100 + i;
        p.title = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        // Parameter 3 is a gap inside the shown range, and 7 to 9 lie behind it. This tells
        // "shown" apart from "automatable".
        p.flags = (i <= 6 && i != 3) ? ParameterInfo::kCanAutomate : 0;
        // The values 0.0 to 0.9 differ from each other, so a mixed-up index shows in a value
        // check.
        p.normalized = i / 10.0;
        controller.params.push_back(p);
    }
}

class VST3HostParamsAdapterTest : public ::testing::Test
{
protected:
    // A gain parameter 0 with a plain range of 20 to 20000.
    void MakeFrequency()
    {
        // The range spans 19980, so the normalized start value 0.25 is 20 + 4995 = 5015 in plain
        // units, and the default 0.5 is 10010.
        CFakeParam p;
        p.id = 7;
        p.title = u"Fr\u00e9quence";
        p.units = u"Hz";
        p.min = 20.0;
        p.max = 20000.0;
        p.defaultNormalized = 0.5;
        p.normalized = 0.25;
        p.stringValue = u"1 k\u00e9";
        m_controller.params.push_back(p);
    }
    void Build()
    {
        // The number of parameters is fixed here, so parameters added to the controller later
        // would not appear.
        m_params = std::make_unique<CVST3HostParamsAdapter>(&m_controller);
        m_params->SetUpdateNotifier(&m_notifier);
    }
    CVST3HostParamAdapter& Param(int i) { return m_params->GetAdapter(i); }

    CFakeController m_controller;
    CFakeNotifier m_notifier;
    // Declared last and so destroyed first, while the controller and the notifier it uses are
    // still there.
    std::unique_ptr<CVST3HostParamsAdapter> m_params;
};

} // namespace

TEST_F(VST3HostParamsAdapterTest, ShowsParametersUpToTheLastAutomatableOneAndKeepsTheRest)
{
    AddTenParams(m_controller);
    Build();
    // The last automatable index is 6, which makes 7 shown parameters, including number 3. The
    // other three can still be reached by index and ID.
    EXPECT_EQ(m_params->GetCount(), 7);
    EXPECT_EQ(m_params->GetParamCount(), 10);
    EXPECT_EQ(m_controller.GetRefs(), 2);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(m_params->GetParamID(i), 100 + i);
        EXPECT_EQ(m_params->FindIndex(100 + i), i);
        // Parameter 3 is shown but not automatable, so this search answers -1 for it while
        // FindIndex answers 3.
        EXPECT_EQ(m_params->FindAutomatableIndex(100 + i), (i <= 6 && i != 3) ? i : -1);
        EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(i), i / 10.0);
    }
    EXPECT_STREQ(Param(8).GetInfo().GetName(), "P8");

    // The plug-in edits a parameter the collection does not show: stored,
    // nothing fired, nothing sent back.
    CNotifyCounter changed(Param(8).GetValueChangedEvent());
    m_params->OnParamEdited(108, 0.75);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(8), 0.75);
    EXPECT_EQ(changed.count, 0);
    EXPECT_TRUE(m_controller.Sent().empty());

    // An automatable one fires once.
    CNotifyCounter changed1(Param(1).GetValueChangedEvent());
    m_params->OnParamEdited(101, 0.5);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(1), 0.5);
    EXPECT_EQ(changed1.count, 1);
    EXPECT_TRUE(m_controller.Sent().empty());
}

TEST_F(VST3HostParamsAdapterTest, WithoutAutomatableParametersShowsNone)
{
    AddTenParams(m_controller);
    for (CFakeParam& p : m_controller.params)
        p.flags = 0;
    Build();
    EXPECT_EQ(m_params->GetCount(), 0);
    EXPECT_EQ(m_params->GetParamCount(), 10);
}

TEST_F(VST3HostParamsAdapterTest, ANullControllerGivesAnEmptyCollection)
{
    CVST3HostParamsAdapter params(nullptr);
    EXPECT_EQ(params.GetCount(), 0);
    EXPECT_EQ(params.GetParamCount(), 0);
    // Without a controller there are no parameters. These calls must find nothing to do and must
    // not reach through the null pointer.
    params.FlushPendingValues();
    params.OnParamEdited(1, 0.5);
    params.Detach();
}

TEST_F(VST3HostParamsAdapterTest, ARefusedParameterHasNoIDNoValueNoMapEntryAndSetsNothing)
{
    AddTenParams(m_controller);
    // With -1 the fake goes on refusing after construction, as the zero maximum further down
    // shows. The next test uses 1, which refuses a single time.
    m_controller.params[2].refuseInfo = -1;
    Build();
    EXPECT_EQ(m_params->GetParamID(2), -1);
    EXPECT_EQ(m_params->GetNormalizedValue(2), 0.0);
    EXPECT_EQ(m_params->FindIndex(102), -1);
    EXPECT_EQ(m_params->FindAutomatableIndex(102), -1);

    // Its zeroed info would name ParamID 0 (or another parameter's): it
    // neither reads nor writes through it.
    CNotifyCounter changed(Param(2).GetValueChangedEvent());
    Param(2).SetValue(0.9);
    Param(2).SetValueQuietly(0.9);
    m_params->FlushPendingValues();
    EXPECT_TRUE(m_controller.Sent().empty());
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(Param(2).GetValue(), 0.0);
    EXPECT_EQ(Param(2).GetInfo().GetMax(), 0.0);
    EXPECT_EQ(TakeText(Param(2).GetValueAsText()), "");
}

TEST_F(VST3HostParamsAdapterTest, AParameterRefusedOnlyAtConstructionStillSetsNothing)
{
    AddTenParams(m_controller);
    // The first read happens while the adapters are built, and that is the one refused here.
    m_controller.params[4].refuseInfo = 1;
    Build();
    // Its second read succeeds, but it is not in the maps and sets nothing.
    EXPECT_EQ(m_params->FindIndex(104), -1);
    // Whether a parameter may send is settled at construction. A later successful read does not
    // bring it back.
    Param(4).SetValue(0.9);
    EXPECT_TRUE(m_controller.Sent().empty());
}

TEST_F(VST3HostParamsAdapterTest, AParamIDMetTwiceKeepsTheLaterIndex)
{
    AddTenParams(m_controller);
    // Indexes 1 and 5 now share ID 101. The maps hold one index for an ID, so the later one
    // replaces the earlier, while index 1 still reports its own ID.
    m_controller.params[5].id = 101;
    Build();
    EXPECT_EQ(m_params->FindIndex(101), 5);
    EXPECT_EQ(m_params->FindAutomatableIndex(101), 5);
    EXPECT_EQ(m_params->GetParamID(1), 101);
}

TEST_F(VST3HostParamsAdapterTest, StepCountGivesTheType)
{
    struct Case
    {
        int32 stepCount;
        unsigned type;
    };
    // One step gives type 0, more than one gives type 1, and zero or a negative count gives type
    // 2.
    const Case cases[] = {{1, 0}, {4, 1}, {2, 1}, {0, 2}, {-3, 2}};
    for (const Case& c : cases)
    {
        CFakeParam p;
        // The ID is the list size before the push, so it equals the index and no two cases share
        // one.
        p.id = static_cast<ParamID>(m_controller.params.size());
        p.stepCount = c.stepCount;
        m_controller.params.push_back(p);
    }
    Build();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Param(static_cast<int>(i)).GetInfo().GetType(), cases[i].type) << cases[i].stepCount;
}

TEST_F(VST3HostParamsAdapterTest, RangeDefaultNamesAndPositionsComeFromTheController)
{
    MakeFrequency();
    Build();
    const auto& info = Param(0).GetInfo();
    EXPECT_DOUBLE_EQ(info.GetMin(), 20.0);
    EXPECT_DOUBLE_EQ(info.GetMax(), 20000.0);
    // The default arrives normalized and is shown in plain units: 20 + 0.5 * 19980 = 10010.
    EXPECT_DOUBLE_EQ(info.GetDefault(), 20.0 + 0.5 * 19980.0);
    EXPECT_STREQ(info.GetName(), "Fr\xC3\xA9quence");
    EXPECT_STREQ(info.GetDescription(), "Fr\xC3\xA9quence");
    EXPECT_STREQ(info.GetUnit(), "Hz");
    EXPECT_DOUBLE_EQ(Param(0).GetValue(), 20.0 + 0.25 * 19980.0);
    // A position is the normalized value, so the end of the range maps to 1 and position 0 maps
    // back to 20.
    EXPECT_DOUBLE_EQ(info.GetPositionMapper().ValueToPosition(20000.0), 1.0);
    EXPECT_DOUBLE_EQ(info.GetPositionMapper().PositionToValue(0.0), 20.0);
    // The caller owns the clone, and it has to convert with the same range as the mapper it came
    // from.
    std::unique_ptr<Orrin::DataModel::Objects::IParamPositionMapper> mapper(info.GetPositionMapper().Clone());
    EXPECT_DOUBLE_EQ(mapper->PositionToValue(1.0), 20000.0);
}

TEST_F(VST3HostParamsAdapterTest, SetValueOfTheHeldValueSendsAndFiresNothing)
{
    MakeFrequency();
    Build();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    // 5015 is normalized 0.25, the value already held, so SetValue stops before sending or firing.
    Param(0).SetValue(20.0 + 0.25 * 19980.0);
    EXPECT_TRUE(m_controller.Sent().empty());
    EXPECT_EQ(changed.count, 0);
}

TEST_F(VST3HostParamsAdapterTest, OnTheUpdateThreadSetValueSendsAtOnceWithOneEvent)
{
    MakeFrequency();
    Build();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    Param(0).SetValue(20000.0);
    ASSERT_EQ(m_controller.Sent().size(), 1u);
    EXPECT_EQ(m_controller.Sent()[0].first, 7u);
    EXPECT_DOUBLE_EQ(m_controller.Sent()[0].second, 1.0);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(0), 1.0);
    EXPECT_EQ(changed.count, 1);
    // Nothing is left waiting, so the notifier is not asked for an update, and the flush below
    // sends nothing more.
    EXPECT_EQ(m_notifier.notifications, 0);
    m_params->FlushPendingValues();
    EXPECT_EQ(m_controller.Sent().size(), 1u);
}

TEST_F(VST3HostParamsAdapterTest, FromAnotherThreadTheValueWaitsForTheFlushAndIsSentOnce)
{
    MakeFrequency();
    Build();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    // Joining before the checks means they read finished results and do not race with the setting
    // thread.
    std::thread([&] { Param(0).SetValue(20000.0); }).join();
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(0), 1.0);
    EXPECT_TRUE(m_controller.Sent().empty());
    // The adapter already holds 1.0 while the controller still has 0.25. The event has fired too,
    // so listeners hear of the value before the plug-in does.
    EXPECT_DOUBLE_EQ(m_controller.Normalized(7), 0.25);
    EXPECT_EQ(m_notifier.notifications, 1);
    EXPECT_EQ(changed.count, 1);
    EXPECT_TRUE(Param(0).IsPending());
    // The model reads back what it set.
    EXPECT_DOUBLE_EQ(Param(0).GetValue(), 20000.0);

    // The first flush sends the value and clears the pending mark, so the second finds nothing to
    // send.
    m_params->FlushPendingValues();
    m_params->FlushPendingValues();
    ASSERT_EQ(m_controller.Sent().size(), 1u);
    EXPECT_DOUBLE_EQ(m_controller.Sent()[0].second, 1.0);
    EXPECT_FALSE(Param(0).IsPending());
}

TEST_F(VST3HostParamsAdapterTest, SettingTheEarlierValueBackBeforeTheFlushIsNotDropped)
{
    MakeFrequency();
    Build();
    const double held = 20.0 + 0.25 * 19980.0;
    // The second value has to be compared with the pending 1.0 and not with the controller's 0.25.
    // Compared with the controller it would look unchanged and be dropped, and the flush would
    // then send the outdated 1.0.
    std::thread([&] {
        Param(0).SetValue(20000.0);
        Param(0).SetValue(held);
    }).join();
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(0), 0.25);
    m_params->FlushPendingValues();
    // Two values were set but one is sent: the flush takes the value held at that moment, 0.25.
    ASSERT_EQ(m_controller.Sent().size(), 1u);
    EXPECT_DOUBLE_EQ(m_controller.Sent()[0].second, 0.25);
    EXPECT_DOUBLE_EQ(m_controller.Normalized(7), 0.25);
}

TEST_F(VST3HostParamsAdapterTest, AListenerSettingTheValueFiresNoSecondEvent)
{
    MakeFrequency();
    Build();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    // The listener sets a value while the event for the first one is still being fired. The inner
    // call must store and send its value but not fire, or the listener would call itself again and
    // again.
    changed.onNotify = [&] { Param(0).SetValue(100.0); };
    Param(0).SetValue(20000.0);
    EXPECT_EQ(changed.count, 1);
    // Both values went to the controller; the listener's is the last.
    ASSERT_EQ(m_controller.Sent().size(), 2u);
    // (100 - 20) / 19980 is about 0.004, sent after the first value's 1.0.
    EXPECT_DOUBLE_EQ(m_controller.Sent()[1].second, (100.0 - 20.0) / 19980.0);
}

TEST_F(VST3HostParamsAdapterTest, AControllerReportingTheChangeBackFiresNoSecondEvent)
{
    MakeFrequency();
    Build();
    // The fake calls back from inside setParamNormalized, so OnParamEdited runs while SetValue is
    // still at work on the same parameter.
    m_controller.onSetParamNormalized = [&](ParamID id, ParamValue value) { m_params->OnParamEdited(id, value); };
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    Param(0).SetValue(20000.0);
    EXPECT_EQ(changed.count, 1);
    // The report coming back must not turn a quiet set into an event either. 20 is the low end of
    // the range, hence the stored 0.0.
    Param(0).SetValueQuietly(20.0);
    EXPECT_EQ(changed.count, 1);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(0), 0.0);
}

TEST_F(VST3HostParamsAdapterTest, SetValueQuietlySendsWithoutComparingOrFiring)
{
    MakeFrequency();
    Build();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    const double held = 20.0 + 0.25 * 19980.0;
    // SetValue would drop this value as unchanged. The quiet form sends it anyway, so the
    // controller gets both 0.25 and 1.0.
    Param(0).SetValueQuietly(held);
    Param(0).SetValueQuietly(20000.0);
    ASSERT_EQ(m_controller.Sent().size(), 2u);
    EXPECT_DOUBLE_EQ(m_controller.Sent()[0].second, 0.25);
    EXPECT_DOUBLE_EQ(m_controller.Sent()[1].second, 1.0);
    EXPECT_EQ(changed.count, 0);

    // Off the update thread the quiet form waits like SetValue: the notifier is asked once, and
    // the third value goes out with the flush.
    std::thread([&] { Param(0).SetValueQuietly(20.0); }).join();
    EXPECT_EQ(m_controller.Sent().size(), 2u);
    EXPECT_EQ(m_notifier.notifications, 1);
    m_params->FlushPendingValues();
    EXPECT_EQ(m_controller.Sent().size(), 3u);
    EXPECT_EQ(changed.count, 0);
}

TEST_F(VST3HostParamsAdapterTest, NaNAndValuesFarOutsideTheRangeNeverReachTheController)
{
    MakeFrequency();
    Build();
    // NaN compares false with everything, so a plain range check or clamp can let it through. Both
    // setters have to drop it.
    Param(0).SetValue(std::nan(""));
    Param(0).SetValueQuietly(std::nan(""));
    EXPECT_TRUE(m_controller.Sent().empty());
    // Values outside the range are clamped and not dropped: 1e300 arrives as exactly 1.0 and
    // -1e300 as exactly 0.0.
    Param(0).SetValue(1e300);
    Param(0).SetValue(-1e300);
    ASSERT_EQ(m_controller.Sent().size(), 2u);
    EXPECT_EQ(m_controller.Sent()[0].second, 1.0);
    EXPECT_EQ(m_controller.Sent()[1].second, 0.0);
}

TEST_F(VST3HostParamsAdapterTest, WithoutNotifierEveryThreadSendsAtOnce)
{
    MakeFrequency();
    // Built by hand and not with Build, which would set the notifier. With none set there is
    // nobody to ask for a later flush, so a value must not be left waiting.
    m_params = std::make_unique<CVST3HostParamsAdapter>(&m_controller);
    std::thread([&] { Param(0).SetValue(20000.0); }).join();
    EXPECT_EQ(m_controller.Sent().size(), 1u);
}

TEST_F(VST3HostParamsAdapterTest, TextsComeFromThePluginAsUTF8WithTheUnit)
{
    MakeFrequency();
    Build();
    // GetValueAsText appends a space and the unit. The converter used below returns the plug-in's
    // text alone.
    EXPECT_EQ(TakeText(Param(0).GetValueAsText()), "1 k\xC3\xA9 Hz");
    char* text = nullptr;
    EXPECT_EQ(TakeText(Param(0).GetInfo().GetValueToText().ValueToText(text, 100.0)), "1 k\xC3\xA9");
    // An empty text from the plug-in is no text.
    m_controller.params[0].stringValue = u"";
    EXPECT_EQ(TakeText(Param(0).GetInfo().GetValueToText().ValueToText(text, 100.0)), "(null)");
}

TEST_F(VST3HostParamsAdapterTest, RefusedTextsAreFormattedByTypeWhateverTheLocale)
{
    // In this locale the decimal sign is a comma, so formatting that follows the locale would give
    // "0,50".
    Orrin::Testing::CCommaLocaleScope comma;
    struct Case
    {
        int32 stepCount;
        double value;
        const char* text;
    };
    // Without steps the text has two decimals, so 0.123 becomes "0.12". With steps it is the
    // nearest whole number: 0.75 gives "1" and 0.25 gives "0".
    const Case cases[] = {{0, 0.5, "0.50"}, {0, 0.123, "0.12"}, {4, 0.75, "1"}, {1, 0.25, "0"}};
    for (const Case& c : cases)
    {
        CFakeParam p;
        p.id = static_cast<ParamID>(m_controller.params.size());
        p.stepCount = c.stepCount;
        // The fake now refuses to supply a text, which leaves the formatting to the host side.
        p.hasString = false;
        m_controller.params.push_back(p);
    }
    Build();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        char* text = nullptr;
        EXPECT_EQ(TakeText(Param(static_cast<int>(i)).GetInfo().GetValueToText().ValueToText(text, cases[i].value)),
                  cases[i].text);
    }
}

TEST_F(VST3HostParamsAdapterTest, TextIsConvertedByThePluginThenClamped)
{
    MakeFrequency();
    Build();
    struct Case
    {
        const char* text;
        double normalized;
    };
    // "1000" becomes 980 / 19980, about 0.049. "50000" lies above the range and ends at 1.0, and
    // "5" lies below it and ends at 0.0.
    const Case cases[] = {{"1000", (1000.0 - 20.0) / 19980.0}, {"50000", 1.0}, {"5", 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Param(0).SetValueFromText(c.text);
        EXPECT_DOUBLE_EQ(m_controller.Normalized(7), c.normalized);
    }
    double value = 0.0;
    // The literal is split because a hex escape takes in all hex digits that follow; joined, the 1
    // would become part of it.
    ASSERT_TRUE(Param(0).GetInfo().GetValueToText().TextToValue("\xC3\xA9" "1", value));
    EXPECT_EQ(m_controller.lastStringIn, u"\u00e91");
}

TEST_F(VST3HostParamsAdapterTest, ARefusedTextLeavesTheValue)
{
    MakeFrequency();
    m_controller.params[0].readsString = false;
    Build();
    double value = 42.0;
    EXPECT_FALSE(Param(0).GetInfo().GetValueToText().TextToValue("1000", value));
    // A refusal must leave the caller's variable as it was, not set it to zero.
    EXPECT_EQ(value, 42.0);
    Param(0).SetValueFromText("1000");
    EXPECT_TRUE(m_controller.Sent().empty());
    EXPECT_FALSE(Param(0).GetInfo().GetValueToText().TextToValue(nullptr, value));
}

TEST_F(VST3HostParamsAdapterTest, ClonedConvertersWorkWithEmptyTexts)
{
    MakeFrequency();
    Build();
    std::unique_ptr<Orrin::DataModel::Objects::IParamValueToText> clone(
        Param(0).GetInfo().GetValueToText().Clone());
    // The clone still gets its text from the plug-in and its range from the controller. Only its
    // own copied texts, such as the name, are empty.
    char* text = nullptr;
    EXPECT_EQ(TakeText(clone->ValueToText(text, 100.0)), "1 k\xC3\xA9");
    auto* info = dynamic_cast<Orrin::DataModel::Objects::IConstParamInfo*>(clone.get());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "");
    EXPECT_DOUBLE_EQ(info->GetMax(), 20000.0);
}

TEST_F(VST3HostParamsAdapterTest, AfterDetachEverythingIsZeroNullOrNothing)
{
    MakeFrequency();
    Build();
    m_params->Detach();
    // Detach gives back the adapters' reference at once and does not wait for their destruction.
    EXPECT_EQ(m_controller.GetRefs(), 1);
    const auto& info = Param(0).GetInfo();
    EXPECT_EQ(Param(0).GetValue(), 0.0);
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 0.0);
    EXPECT_EQ(info.GetDefault(), 0.0);
    EXPECT_EQ(info.GetPositionMapper().ValueToPosition(100.0), 0.0);
    EXPECT_EQ(info.GetPositionMapper().PositionToValue(0.5), 0.0);
    char* text = nullptr;
    EXPECT_EQ(info.GetValueToText().ValueToText(text, 100.0), nullptr);
    double value = 3.0;
    EXPECT_FALSE(info.GetValueToText().TextToValue("1000", value));
    {
        // The inner block ends the counter's life before the adapters, and with them the event it
        // listens to, are destroyed below.
        CNotifyCounter changed(Param(0).GetValueChangedEvent());
        Param(0).SetValue(20000.0);
        Param(0).SetValueQuietly(20000.0);
        m_params->FlushPendingValues();
        EXPECT_TRUE(m_controller.Sent().empty());
        EXPECT_EQ(changed.count, 0);
    }
    // Detach twice, then destruction, release the controller once.
    m_params->Detach();
    // The adapters are gone after this, so the count of 1 shows that the destructor did not
    // release a second time.
    m_params.reset();
    EXPECT_EQ(m_controller.GetRefs(), 1);
}

TEST_F(VST3HostParamsAdapterTest, DestructionReleasesTheController)
{
    AddTenParams(m_controller);
    Build();
    EXPECT_EQ(m_controller.GetRefs(), 2);
    m_params.reset();
    EXPECT_EQ(m_controller.GetRefs(), 1);
}

TEST_F(VST3HostParamsAdapterTest, CaptureFiresOnlyOnChangesOfState)
{
    MakeFrequency();
    Build();
    CNotifyCounter begun(Param(0).GetBeginCaptureEvent());
    CNotifyCounter ended(Param(0).GetEndCaptureEvent());
    // Of the five calls only two change the state: the first begin and the end after it. The end
    // before any begin and both repeats pass silently, which leaves one event of each kind.
    Param(0).EndCapture();
    Param(0).BeginCapture();
    Param(0).BeginCapture();
    EXPECT_TRUE(Param(0).IsCapturing());
    Param(0).EndCapture();
    Param(0).EndCapture();
    EXPECT_FALSE(Param(0).IsCapturing());
    EXPECT_EQ(begun.count, 1);
    EXPECT_EQ(ended.count, 1);
}
