// The parameters of a hosted VST 2 plug-in as model values, against the test
// plug-in: values, change and gesture events through the host callback,
// texts with and without the vendor text extensions, and texts a plug-in
// gets wrong (no terminator, invalid UTF-8).
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/comma_locale.h"
#include "tests/hosting/vst/vst2_test_host.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::VSTHost::CVSTHostParamAdapter;
using Orrin::Audio::VSTHost::CVSTHostParamsAdapter;
using Orrin::Audio::VSTHost::CVSTParamInfoAdapter;

namespace {

// What the adapter is expected to put in place of a broken UTF-8 sequence, itself valid UTF-8.
const char* const kReplacement = "\xEF\xBF\xBD";

// Takes ownership of a text allocated with new[] and frees it after copying. A null text turns
// into "(null)", so a comparison fails with a readable message instead of building a string from a
// null pointer.
std::string TakeText(char* text)
{
    std::string result = text ? text : "(null)";
    delete[] text;
    return result;
}

// Fixture for the parameter tests. A test first fills the control block with values, names, labels
// and answers, then calls Make, which creates an instance and a parameter collection from those
// settings. After that it drives the parameters from the model's side or through the host callback
// and checks the logged plug-in calls, the host calls and the counted events.
class VSTHostParamAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bundle.IsValid());
        // Two parameters let a test show that a change to one leaves the other alone.
        Control().numParams = 2;
    }

    CControl& Control() { return m_bundle.Control(); }

    // The instance and its collection, reachable from the host callback;
    // the log starts empty afterwards.
    void Make(bool withHostCallback = true)
    {
        // Some tests call Make in a loop. The old collection works on the old instance's effect,
        // so it has to go before that instance is replaced.
        m_params.reset();
        m_instance = std::make_unique<CTestInstance>(m_bundle);
        ASSERT_NE(m_instance->Get(), nullptr);
        // The callback is what carries changes and gestures back to the events, so passing null
        // here cuts that route while calls to the plug-in still work.
        m_params = std::make_unique<CVSTHostParamsAdapter>(m_instance->Get(),
                                                           withHostCallback ? &TestHostCallback : nullptr);
        m_instance->Host().params = m_params.get();
        Control().clearLog();
    }

    CVSTHostParamAdapter& Param(int index) { return m_params->GetAdapter(index); }
    AEffect* Effect() { return m_instance->Get(); }
    std::vector<int32_t>& HostCalls() { return m_instance->Host().calls; }

    // Declared in order of dependence: destruction runs backwards, so the collection goes first,
    // then the instance, then the bundle.
    CTestBundle m_bundle;
    std::unique_ptr<CTestInstance> m_instance;
    std::unique_ptr<CVSTHostParamsAdapter> m_params;
};

} // namespace

TEST_F(VSTHostParamAdapterTest, AValueEqualAsAFloatCallsNoSetParameterAndFiresNothing)
{
    Control().initialValues[0] = 0.25f;
    Make();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    // Values are compared after narrowing to float. Neighbouring floats near 0.25 lie more than
    // 1e-8 apart, so 0.25 + 1e-12 becomes exactly 0.25f and counts as no change. NaN is dropped as
    // well and does not reach the plug-in.
    for (double value : {0.25, 0.25 + 1e-12, std::nan("")})
    {
        Param(0).SetValue(value);
        EXPECT_TRUE(CallsOf(Control(), CallKind::SetParameter).empty()) << value;
    }
    EXPECT_EQ(changed.count, 0);
    EXPECT_TRUE(HostCalls().empty());
    EXPECT_DOUBLE_EQ(Param(0).GetValue(), 0.25);
}

TEST_F(VSTHostParamAdapterTest, AChangeSetsTheParameterAndFiresThroughTheHostCallback)
{
    Make();
    CNotifyCounter changed(Param(1).GetValueChangedEvent());
    CNotifyCounter other(Param(0).GetValueChangedEvent());
    Param(1).SetValue(0.5);
    const auto set = CallsOf(Control(), CallKind::SetParameter);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].index, 1);
    EXPECT_FLOAT_EQ(set[0].parameter, 0.5f);
    // SetValue does not fire the event directly: it reports audioMasterAutomate to the host
    // callback, and the event fires on the way back, for the parameter with that index.
    EXPECT_EQ(HostCalls(), std::vector<int32_t>{audioMasterAutomate});
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(other.count, 0);
    EXPECT_DOUBLE_EQ(Param(1).GetValue(), 0.5);
}

TEST_F(VSTHostParamAdapterTest, ValuesOutsideTheNormalizedRangeReachThePluginHeldToIt)
{
    struct Case
    {
        double value;
        float expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The value must be held to 0..1 while it is still a double: 1e300 does not fit a float, and
    // converting it first would be undefined.
    for (const Case& c : {Case{2.0, 1.0f}, Case{-3.0, 0.0f}, Case{infinity, 1.0f}, Case{-infinity, 0.0f},
                          Case{1e300, 1.0f}})
    {
        // Starting from 0.5 makes both limits a real change. A parameter already at 1.0 would
        // treat 2.0 as equal after the clamp and make no setParameter call to check.
        Control().initialValues[0] = 0.5f;
        Make();
        Param(0).SetValue(c.value);
        const auto set = CallsOf(Control(), CallKind::SetParameter);
        ASSERT_EQ(set.size(), 1u) << c.value;
        EXPECT_EQ(set[0].parameter, c.expected) << c.value;
    }
}

TEST_F(VSTHostParamAdapterTest, WithoutAHostCallbackAChangeFiresNothing)
{
    Make(false);
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    CNotifyCounter begun(Param(0).GetBeginCaptureEvent());
    Param(0).BeginCapture();
    Param(0).SetValue(0.7);
    EXPECT_EQ(CallsOf(Control(), CallKind::SetParameter).size(), 1u);
    // BeginCapture sets the flag itself, so it holds even though the event, which needs the
    // callback, stays silent.
    EXPECT_TRUE(Param(0).IsCapturing());
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(begun.count, 0);
}

TEST_F(VSTHostParamAdapterTest, TheValueAsTextIsThePluginsDisplayWithItsLabelOrAPercentage)
{
    struct Case
    {
        const char* display;
        const char* label;
        float value;
        const char* expected;
    };
    // A display text wins and gets the label after a space, or no space if the label is empty. An
    // empty display falls back to a percentage without decimals and without the label: 0.123 is
    // 12.3 percent and shows as "12", not "12 dB".
    for (const Case& c : {Case{"", "", 0.5f, "50"}, Case{"3.2", "dB", 0.0f, "3.2 dB"}, Case{"3.2", "", 0.0f, "3.2"},
                          Case{"", "dB", 0.123f, "12"}})
    {
        Control().reset();
        Control().numParams = 1;
        Control().initialValues[0] = c.value;
        Control().paramDisplays[0].Set(c.display);
        Control().paramLabels[0].Set(c.label);
        Make();
        EXPECT_EQ(TakeText(Param(0).GetValueAsText()), c.expected) << c.display << "|" << c.label;
        EXPECT_STREQ(Param(0).GetLabel(), c.label);
        // Without the extensions the system shows and reads percentages.
        EXPECT_STREQ(Param(0).GetInfo().GetUnit(), "%");
    }
}

TEST_F(VSTHostParamAdapterTest, ThePluginsNameBecomesTheInfosNameAndTheInfoIsContinuousFrom0To1)
{
    Control().paramNames[0].Set("Gain");
    Control().paramNames[1].Set("Pan");
    Make();
    ASSERT_EQ(m_params->GetCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& param = m_params->GetItem(i);
        // GetItem and GetAdapter must hand out the same object. The cast matters because a base
        // class part can sit at another address than the whole object.
        EXPECT_EQ(&param, static_cast<Orrin::DataModel::ICaptureParam*>(&Param(i)));
        EXPECT_EQ(Param(i).GetIndex(), i);
        EXPECT_EQ(&param.GetInfo(), &param.GetObjectInfo());
    }
    const auto& info = Param(1).GetInfo();
    EXPECT_STREQ(info.GetName(), "Pan");
    EXPECT_STREQ(Param(0).GetInfo().GetName(), "Gain");
    EXPECT_STREQ(info.GetDescription(), "");
    EXPECT_EQ(info.GetObjectsFactory(), nullptr);
    EXPECT_EQ(info.GetType(), 2u);
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 1.0);
    EXPECT_EQ(info.GetDefault(), 0.0);
    // The mapping between value and position is linear, so on the range 0 to 1 a value is its own
    // position.
    EXPECT_DOUBLE_EQ(info.GetPositionMapper().ValueToPosition(0.25), 0.25);
    // One adapter object serves both as the parameter info and as its text converter, so both
    // references have to lead back to it.
    EXPECT_EQ(&info, static_cast<const Orrin::DataModel::Objects::IConstParamInfo*>(&Param(1).GetInfoAdapter()));
    EXPECT_EQ(&info.GetValueToText(),
              static_cast<const Orrin::DataModel::Objects::IParamValueToText*>(&Param(1).GetInfoAdapter()));
}

TEST_F(VSTHostParamAdapterTest, TextsThePluginDoesNotConvertAreReadAsPercentages)
{
    struct Case
    {
        const char* text;
        bool sets;
        float expected;
    };
    // The plug-in is offered the text first and, by not taking it, leaves it to the percentage
    // reading: "42" gives 0.42, "150" gives 1.5 and is held to 1, "-20" is held to 0. A text with
    // no number in it sets nothing, rather than 0.
    for (const Case& c : {Case{"150", true, 1.0f}, Case{"-20", true, 0.0f}, Case{"42", true, 0.42f},
                          Case{"abc", false, 0.0f}, Case{"", false, 0.0f}})
    {
        Control().initialValues[0] = 0.5f;
        Make();
        Param(0).SetValueFromText(c.text);
        const auto dispatched = CallsOf(Control(), CallKind::Dispatcher);
        // Even the empty text is offered to the plug-in, once.
        ASSERT_EQ(dispatched.size(), 1u) << c.text;
        EXPECT_EQ(dispatched[0].opcode, effString2Parameter);
        EXPECT_STREQ(dispatched[0].text, c.text);
        const auto set = CallsOf(Control(), CallKind::SetParameter);
        ASSERT_EQ(set.size(), c.sets ? 1u : 0u) << c.text;
        if (c.sets)
        {
            EXPECT_FLOAT_EQ(set[0].parameter, c.expected) << c.text;
        }
    }
}

TEST_F(VSTHostParamAdapterTest, NumbersAreReadAndShownWithAPointWhateverTheThreadsLocale)
{
    Orrin::Testing::CCommaLocaleScope comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "no comma-decimal locale installed";
    Control().initialValues[0] = 0.25f;
    Control().vendorDisplay.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    Control().vendorDisplay.text.Set("1.5 dB");
    Control().vendorParse.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    Control().vendorParse.text.Set("0.25");
    Make();
    // The extensions are still off for this parameter, so the prepared vendor text "1.5 dB" is not
    // used and 0.25 shows as a percentage.
    EXPECT_EQ(TakeText(Param(0).GetValueAsText()), "25");
    // A conversion that followed the locale would stop at the point and read 37, giving 0.37
    // instead of 0.375.
    Param(0).SetValueFromText("37.5");
    const auto set = CallsOf(Control(), CallKind::SetParameter);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_FLOAT_EQ(set[0].parameter, 0.375f);

    Param(1).SetUseCockosExtensions(true);
    double value = -1.0;
    // The same trap on the extension route: the plug-in answers with the text "0.25", which a
    // comma locale would read as 0.
    EXPECT_TRUE(Param(1).GetInfoAdapter().TextToValue("x", value));
    EXPECT_DOUBLE_EQ(value, 0.25);
}

TEST_F(VSTHostParamAdapterTest, ATextThePluginTakesEndsThere)
{
    // A nonzero answer means the plug-in has set the value itself. Reading "150" as a percentage
    // afterwards would overwrite its result.
    Control().string2ParameterAnswer = 1;
    Make();
    Param(1).SetValueFromText("150");
    EXPECT_EQ(DispatcherOpcodes(Control()), std::vector<int32_t>{effString2Parameter});
    EXPECT_TRUE(CallsOf(Control(), CallKind::SetParameter).empty());

    // A null text reaches nothing.
    Control().clearLog();
    Param(1).SetValueFromText(nullptr);
    EXPECT_EQ(Control().logCount, 0);
}

TEST_F(VSTHostParamAdapterTest, AnExtensionAnswerBelowTheMarkKeepsThePercentUnitAndFallback)
{
    Control().paramLabels[0].Set("dB");
    // One below the mark: the answer is nonzero and a text is supplied, yet the plug-in does not
    // count as supporting the extensions.
    Control().vendorDisplay.answer = CVSTParamInfoAdapter::kExtensionAnswer - 1;
    Control().vendorDisplay.text.Set("-6.0 dB");
    Make();
    Param(0).SetUseCockosExtensions(true);
    const auto& info = Param(0).GetInfoAdapter();
    // Two separate states: the extensions are switched on, but the probe of the plug-in failed, so
    // percentages stay in use.
    EXPECT_TRUE(info.UsesCockosExtensions());
    EXPECT_TRUE(info.HasPercentFallback());
    EXPECT_STREQ(info.GetUnit(), "%");

    char* text = nullptr;
    info.ValueToText(text, 0.5);
    EXPECT_EQ(TakeText(text), "50");
    double value = -1.0;
    EXPECT_TRUE(info.TextToValue("30", value));
    EXPECT_DOUBLE_EQ(value, 0.3);
    // Percentages read back are not clamped.
    EXPECT_TRUE(info.TextToValue("250", value));
    // The limit to 0..1 is applied when a value is set, not here, so a caller of TextToValue can
    // receive 2.5 and has to expect values outside the range.
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_FALSE(info.TextToValue("abc", value));
}

TEST_F(VSTHostParamAdapterTest, TheExtensionMarkKeepsThePluginsLabelAndConvertsThroughThePlugin)
{
    Control().paramLabels[1].Set("dB");
    Control().vendorDisplay.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    Control().vendorDisplay.text.Set("-6.0 dB");
    // One above the mark also counts as support, so the test is "at least", not "equal".
    Control().vendorParse.answer = CVSTParamInfoAdapter::kExtensionAnswer + 1;
    Control().vendorParse.text.Set("0.375");
    Make();
    Param(1).SetUseCockosExtensions(true);
    // Switched on once: the info read name and unit once more.
    Param(1).SetUseCockosExtensions(true);
    // Switching on reads the name and the label again and then probes the plug-in with one vendor
    // call. The second switch adds nothing to the log.
    EXPECT_EQ(DispatcherOpcodes(Control()), (std::vector<int32_t>{effGetParamName, effGetParamLabel,
                                                                  effVendorSpecific}));
    const auto& info = Param(1).GetInfoAdapter();
    EXPECT_FALSE(info.HasPercentFallback());
    EXPECT_STREQ(info.GetUnit(), "dB");

    Control().clearLog();
    char* text = nullptr;
    info.GetValueToText().ValueToText(text, 0.5);
    EXPECT_EQ(TakeText(text), "-6.0 dB");
    auto calls = CallsOf(Control(), CallKind::Dispatcher);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, effVendorSpecific);
    // The vendor call carries the wanted operation in index, the parameter number in value and the
    // number to show in opt. The plug-in can thus format any value without its parameter being
    // changed.
    EXPECT_EQ(calls[0].index, effGetParamDisplay);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_FLOAT_EQ(calls[0].opt, 0.5f);

    Control().clearLog();
    double value = -1.0;
    EXPECT_TRUE(info.TextToValue("-6 dB", value));
    // The plug-in turns "-6 dB" into the number text "0.375", and the adapter reads the value from
    // that text.
    EXPECT_DOUBLE_EQ(value, 0.375);
    calls = CallsOf(Control(), CallKind::Dispatcher);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, effVendorSpecific);
    EXPECT_EQ(calls[0].index, effString2Parameter);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_STREQ(calls[0].text, "-6 dB");

    // Without the plug-in's conversion there is no fallback to percentages;
    // nor does a plug-in text that is not a number read as 0.
    for (intptr_t answer : {intptr_t{0}, CVSTParamInfoAdapter::kExtensionAnswer})
    {
        // Two ways to fail: an answer of 0 while a usable "0.5" lies ready, and a proper answer
        // with the text "loud". In both the caller's value must stay untouched, which the -1.0
        // shows.
        Control().vendorParse.answer = answer;
        Control().vendorParse.text.Set(answer ? "loud" : "0.5");
        value = -1.0;
        EXPECT_FALSE(info.TextToValue("30", value)) << answer;
        EXPECT_EQ(value, -1.0);
    }

    // A clone starts over: no extensions, percentages.
    std::unique_ptr<Orrin::DataModel::Objects::IParamValueToText> clone(info.Clone());
    clone->ValueToText(text, 0.5);
    EXPECT_EQ(TakeText(text), "50");
}

TEST_F(VSTHostParamAdapterTest, TheExtensionMarkWithAnEmptyTextStillMeansPercentages)
{
    Control().paramLabels[0].Set("dB");
    Control().vendorDisplay.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    // Support needs both an answer at the mark and a text that is not empty. With either missing,
    // the unit stays "%" in spite of the plug-in's "dB" label.
    Control().vendorDisplay.text.Set("");
    Make();
    Param(0).SetUseCockosExtensions(true);
    EXPECT_STREQ(Param(0).GetInfo().GetUnit(), "%");
    EXPECT_TRUE(Param(0).GetInfoAdapter().HasPercentFallback());
}

TEST_F(VSTHostParamAdapterTest, InvalidUTF8InAnyTextComesBackWithReplacementCharacters)
{
    const std::string r = kReplacement;
    Control().numParams = 1;
    Control().paramNames[0].Set("Dr\xFFve");
    Control().paramLabels[0].Set("d\xC3");
    Control().paramDisplays[0].Set("\xE2\x82 1");
    Control().vendorDisplay.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    Control().vendorDisplay.text.Set("-6\x80");
    Make();
    Param(0).SetUseCockosExtensions(true);
    const auto& info = Param(0).GetInfo();
    // One bad byte in the middle is replaced and the text after it is kept; the rest of the name
    // is not dropped.
    EXPECT_EQ(std::string(info.GetName()), "Dr" + r + "ve");
    EXPECT_EQ(std::string(info.GetUnit()), "d" + r);
    EXPECT_EQ(std::string(Param(0).GetLabel()), "d" + r);
    // The display text starts with two bytes of an unfinished three-byte sequence, which together
    // give one replacement, not two. The display and the label are repaired before they are joined
    // with the space.
    EXPECT_EQ(TakeText(Param(0).GetValueAsText()), r + " 1 d" + r);
    char* text = nullptr;
    info.GetValueToText().ValueToText(text, 0.5);
    EXPECT_EQ(TakeText(text), "-6" + r);
}

TEST_F(VSTHostParamAdapterTest, TextsThatFillTheirBufferAreCutAtItsLastByte)
{
    // Each text fills the host's whole buffer without a terminator.
    const std::string name(256, 'n');
    const std::string label(256, 'l');
    // The display text is one byte longer than the others because its buffer is 257 bytes, so 256
    // characters of it survive.
    const std::string display(257, 'd');
    const std::string extension(256, 'x');
    Control().numParams = 1;
    // SetBytes is given the exact length, so no terminator follows the text.
    Control().paramNames[0].SetBytes(name.data(), 256);
    Control().paramLabels[0].SetBytes(label.data(), 256);
    Control().paramDisplays[0].SetBytes(display.data(), 257);
    Control().vendorDisplay.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    Control().vendorDisplay.text.SetBytes(extension.data(), 256);
    Control().vendorParse.answer = CVSTParamInfoAdapter::kExtensionAnswer;
    Control().vendorParse.text.SetBytes(extension.data(), 256);
    Make();
    Param(0).SetUseCockosExtensions(true);
    const auto& info = Param(0).GetInfoAdapter();
    // The last of the 256 bytes has to hold the terminator, which leaves 255 characters.
    EXPECT_EQ(std::string(info.GetName()), name.substr(0, 255));
    EXPECT_EQ(std::string(info.GetUnit()), label.substr(0, 255));
    // The cuts are made per buffer, not on the joined text: 256 characters of display, a space and
    // 255 of label make 512.
    EXPECT_EQ(TakeText(Param(0).GetValueAsText()), display.substr(0, 256) + " " + label.substr(0, 255));
    char* text = nullptr;
    info.GetValueToText().ValueToText(text, 0.5);
    EXPECT_EQ(TakeText(text), extension.substr(0, 255));
    double value = -1.0;
    // The plug-in's answer is a full buffer of 'x', which is cut safely to text but is not a
    // number.
    EXPECT_FALSE(info.TextToValue("1", value));

    // A text longer than the buffer reaches the plug-in cut to 255 bytes.
    Control().clearLog();
    info.GetValueToText().TextToValue(std::string(400, '7').c_str(), value);
    const auto calls = CallsOf(Control(), CallKind::Dispatcher);
    ASSERT_EQ(calls.size(), 1u);
    // The cut applies on the way in too: of 400 characters, 255 arrive and the last byte is left
    // for the terminator.
    EXPECT_EQ(std::string(calls[0].text), std::string(255, '7'));
}

TEST_F(VSTHostParamAdapterTest, GesturesFireOnceAndThePluginsOwnEditsSetAndClearTheSameFlag)
{
    Make();
    CNotifyCounter begun(Param(1).GetBeginCaptureEvent());
    CNotifyCounter ended(Param(1).GetEndCaptureEvent());
    Param(1).BeginCapture();
    // The second call finds the flag already set and neither fires the event nor reports to the
    // host. EndCapture mirrors this with the flag cleared.
    Param(1).BeginCapture();
    EXPECT_TRUE(Param(1).IsCapturing());
    EXPECT_EQ(begun.count, 1);
    EXPECT_EQ(HostCalls(), std::vector<int32_t>{audioMasterBeginEdit});
    Param(1).EndCapture();
    Param(1).EndCapture();
    EXPECT_FALSE(Param(1).IsCapturing());
    EXPECT_EQ(ended.count, 1);
    EXPECT_EQ(HostCalls(), (std::vector<int32_t>{audioMasterBeginEdit, audioMasterEndEdit}));
    // No gesture open: nothing to end.
    Param(0).EndCapture();
    EXPECT_EQ(HostCalls().size(), 2u);

    // The plug-in's own gesture, on the same flag.
    Control().callHost(Effect(), audioMasterBeginEdit, 1, 0, nullptr, 0.0f);
    // The index argument, here 1, selects the parameter, so the flag of parameter 0 stays clear.
    EXPECT_TRUE(Param(1).IsCapturing());
    EXPECT_FALSE(Param(0).IsCapturing());
    EXPECT_EQ(begun.count, 2);
    // ... so the model side opens nothing more.
    Param(1).BeginCapture();
    EXPECT_EQ(begun.count, 2);
    Control().callHost(Effect(), audioMasterEndEdit, 1, 0, nullptr, 0.0f);
    // The plug-in's end clears the flag whoever set it, so the model's EndCapture that follows
    // finds nothing open and adds no event.
    EXPECT_FALSE(Param(1).IsCapturing());
    EXPECT_EQ(ended.count, 2);
    Param(1).EndCapture();
    EXPECT_EQ(ended.count, 2);
}

TEST_F(VSTHostParamAdapterTest, ThePluginsOwnAutomationFiresTheValueChangedEvent)
{
    Make();
    CNotifyCounter changed(Param(0).GetValueChangedEvent());
    Control().automate(Effect(), 0, 0.8f);
    EXPECT_EQ(changed.count, 1);
    // Compared as floats, because 0.8f widened to double is not the double 0.8.
    EXPECT_FLOAT_EQ(static_cast<float>(Param(0).GetValue()), 0.8f);
    // An index the plug-in does not have reaches no adapter.
    Control().callHost(Effect(), audioMasterAutomate, 2, 0, nullptr, 0.1f);
    Control().callHost(Effect(), audioMasterBeginEdit, -1, 0, nullptr, 0.0f);
    // Valid indexes are 0 and 1; the calls above try one past the end and one below zero.
    EXPECT_EQ(changed.count, 1);
}

TEST_F(VSTHostParamAdapterTest, APluginWithoutParametersGivesAnEmptyCollection)
{
    Control().numParams = 0;
    Make();
    EXPECT_EQ(m_params->GetCount(), 0);
    EXPECT_EQ(Control().logCount, 0);
    const CVSTHostParamsAdapter none(nullptr, &TestHostCallback);
    // A null effect is accepted and treated like a plug-in with no parameters.
    EXPECT_EQ(none.GetCount(), 0);
}
