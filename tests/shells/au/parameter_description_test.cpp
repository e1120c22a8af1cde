/*
 * Checks how a plug-in's parameters are described to an Audio Unit host: names, units, ranges,
 * defaults and flags, values as text and text as values, and latency and tail in seconds. The
 * fixture builds input adapters for ids 0 to 2 and one output adapter for id 3, and the tests hand
 * them to the free functions without opening a unit. A test that changes an info builds the
 * adapters again before it describes the parameter. Strings handed out in an info or a request
 * belong to the test, which releases them.
 */
#include "shells/au/parameter_description.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio/midi/midi_cc_setting.h"
#include "platform/corefoundation/cf_string.h"

namespace {

using namespace OrrinExt::AUPlugin;
using Orrin::Audio::Plugin::CMIDICCSetting;
using Orrin::Audio::Plugin::IMIDICCSetting;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::IParamValueToText;
using Orrin::DataModel::Objects::kParamTypeBoolean;
using Orrin::DataModel::Objects::kParamTypeContinuous;

using CInfos = Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo>;
using CSettings = Orrin::CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;

// Reads a string for comparison without releasing it. Null becomes "(null)", which keeps it apart
// from an empty string; a text that does not fit 255 bytes and the terminator fails the
// expectation.
std::string Text(CFStringRef string)
{
    if (!string)
        return "(null)";
    char buffer[256];
    EXPECT_TRUE(CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8));
    return buffer;
}

// A converter that has no text for any value.
class CNoText : public IParamValueToText
{
public:
    char* ValueToText(char*& text, double) const override { return text = nullptr; }
    bool TextToValue(const char*, double&) const override { return false; }
    IParamValueToText* Clone() const override { return new CNoText; }
};

class ParameterDescriptionTest : public ::testing::Test
{
protected:
    ParameterDescriptionTest()
    {
        infos.Resize(3);
        infos.GetVector()[0] = CParamInfo(kParamTypeBoolean, "Bypass", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0);
        infos.GetVector()[1] = CParamInfo(kParamTypeContinuous, "Gain", "dB", nullptr, nullptr, 0.0, 10.0, 5.0);
        infos.GetVector()[2] = CParamInfo(kParamTypeContinuous, "Mix", nullptr, nullptr, nullptr, 0.0, 1.0, 0.5);
        outputInfos.Resize(1);
        outputInfos.GetVector()[0] = CParamInfo(kParamTypeContinuous, "Level", nullptr, nullptr, nullptr, 0.0, 1.0);
        // The last argument is the first id: 0 gives the inputs ids 0 to 2, and 3 puts the output
        // right after them.
        BuildParamAdapters(inputs, nullptr, kAudioUnitScope_Global, 0, infos, none, 0);
        BuildParamAdapters(outputs, nullptr, kAudioUnitScope_Global, 0, outputInfos, none, 3);
    }

    // Describes through the fixture's own adapters, the output included. Its presence alone raises
    // the meta flag, so tests of that flag without outputs call DescribeParameter themselves.
    OSStatus Describe(AudioUnitParameterID id, AudioUnitParameterInfo& info, bool nonPersistent = false,
                      AudioUnitScope scope = kAudioUnitScope_Global)
    {
        return DescribeParameter(scope, id, inputs, outputs, customName, snapshot, nonPersistent, info);
    }

    // Needed once after each successful description. Either string may be null, and CFRelease must
    // not be given null.
    static void Release(AudioUnitParameterInfo& info)
    {
        if (info.cfNameString)
            CFRelease(info.cfNameString);
        if (info.unitName)
            CFRelease(info.unitName);
    }

    // Declared before the adapters made from them, so they are destroyed after them.
    CInfos infos;
    CInfos outputInfos;
    CSettings none;
    CAUParamsAdapter inputs;
    CConstAUParamsAdapter outputs;
    // Plain values indexed by parameter id; the described default comes from here and not from the
    // info. Id 1 holds 2.5 in a range of 0 to 10, so its default is 0.25, although its info says
    // 5.
    std::vector<double> snapshot{1.0, 2.5, 0.5, 0.0};
    CustomParameterName customName;
};

TEST_F(ParameterDescriptionTest, OutputsAreNamedOUTBeforeTheirNameAndWritableLikeInputs)
{
    AudioUnitParameterInfo info;
    ASSERT_EQ(Describe(3, info), noErr);
    EXPECT_STREQ(info.name, "OUT:Level");
    EXPECT_EQ(Text(info.cfNameString), "OUT:Level");
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsWritable);
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsReadable);
    Release(info);

    // Custom names replace the info's, for outputs after "OUT:"; never for
    // the bypass parameter, whose entry the internals do not have.
    customName = [](bool output, int index) -> const char* {
        // An output's index counts from the first output, so id 3 asks for index 0; for inputs the
        // index equals the id here.
        if (output)
            return index == 0 ? "Meter" : nullptr;
        return index == 2 ? "Blend" : nullptr;
    };
    ASSERT_EQ(Describe(2, info), noErr);
    EXPECT_STREQ(info.name, "Blend");
    Release(info);
    ASSERT_EQ(Describe(3, info), noErr);
    EXPECT_STREQ(info.name, "OUT:Meter");
    Release(info);
    ASSERT_EQ(Describe(0, info), noErr);
    EXPECT_STREQ(info.name, "Bypass");
    Release(info);
}

TEST_F(ParameterDescriptionTest, BooleansHaveTheBooleanUnitAndOthersAnEmptyCustomUnit)
{
    AudioUnitParameterInfo info;
    ASSERT_EQ(Describe(0, info), noErr);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Boolean);
    EXPECT_EQ(info.unitName, nullptr);
    // The info's default for this switch is 0, so 1 shows that the snapshot was used.
    EXPECT_EQ(info.defaultValue, 1.0f);
    Release(info);

    ASSERT_EQ(Describe(1, info), noErr);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_CustomUnit);
    // Text would give "(null)" for a missing string, so this also shows that the unit name exists
    // and is empty.
    EXPECT_EQ(Text(info.unitName), "");
    EXPECT_EQ(info.minValue, 0.0f);
    EXPECT_EQ(info.maxValue, 1.0f);
    // The default is the value right after construction, normalized.
    EXPECT_EQ(info.defaultValue, 0.25f);
    const AudioUnitParameterOptions base =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_CanRamp |
        kAudioUnitParameterFlag_IsHighResolution | kAudioUnitParameterFlag_ValuesHaveStrings |
        kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_HasCFNameString |
        kAudioUnitParameterFlag_CFNameRelease;
    // Compared as a whole rather than by mask, so a flag too many fails as well. The meta flag is
    // there because the fixture has an output.
    EXPECT_EQ(info.flags, base | kAudioUnitParameterFlag_IsElementMeta);
    Release(info);
}

TEST_F(ParameterDescriptionTest, TheMetaFlagComesWithOutputsOrANonPersistentInput)
{
    CConstAUParamsAdapter noOutputs;
    AudioUnitParameterInfo info;
    ASSERT_EQ(DescribeParameter(kAudioUnitScope_Global, 1, inputs, noOutputs, customName, snapshot, false, info),
              noErr);
    EXPECT_FALSE(info.flags & kAudioUnitParameterFlag_IsElementMeta);
    Release(info);
    ASSERT_EQ(DescribeParameter(kAudioUnitScope_Global, 1, inputs, noOutputs, customName, snapshot, true, info),
              noErr);
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsElementMeta);
    Release(info);
    ASSERT_EQ(Describe(1, info), noErr);
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsElementMeta);
    Release(info);
}

TEST_F(ParameterDescriptionTest, AnotherScopeOrAnIdBeyondTheParametersIsRefused)
{
    AudioUnitParameterInfo info;
    EXPECT_EQ(Describe(1, info, false, kAudioUnitScope_Input), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(Describe(4, info), kAudioUnitErr_InvalidParameter);
    // The info starts uninitialized, so a refused call has to set the name to null itself; nothing
    // is left to release.
    EXPECT_EQ(info.cfNameString, nullptr);
}

TEST_F(ParameterDescriptionTest, ALongNameIsCutInTheCFieldAtACharacterBoundaryAndKeptWholeAsCFString)
{
    // 50 ASCII bytes, then a two-byte character that would end past byte 51.
    const std::string name = std::string(50, 'a') + "\xC3\xA9" + "tail";
    infos.GetVector()[2].SetName(name.c_str());
    // The adapters are built again after the name has changed, before the parameter is described.
    BuildParamAdapters(inputs, nullptr, kAudioUnitScope_Global, 0, infos, none, 0);
    AudioUnitParameterInfo info;
    ASSERT_EQ(Describe(2, info), noErr);
    // The field holds 52 bytes, 51 of text and the terminator. Fifty letters and a two-byte
    // character need 52, so the whole character is dropped rather than its second byte.
    EXPECT_EQ(std::string(info.name), std::string(50, 'a'));
    EXPECT_EQ(Text(info.cfNameString), name);
    Release(info);

    // A name that is not UTF-8 has no CFString, and the flag does not claim one.
    infos.GetVector()[2].SetName("Mix \xFF");
    BuildParamAdapters(inputs, nullptr, kAudioUnitScope_Global, 0, infos, none, 0);
    ASSERT_EQ(Describe(2, info), noErr);
    EXPECT_STREQ(info.name, "Mix \xFF");
    EXPECT_EQ(info.cfNameString, nullptr);
    EXPECT_FALSE(info.flags & kAudioUnitParameterFlag_HasCFNameString);
    Release(info);

    // The limit is 51 bytes of text. 49 letters and a two-byte character fill it exactly; 49 and a
    // three-byte one, or 48 and a four-byte one, would need 52 and are cut before the character;
    // 47 and a four-byte one fit again.
    const struct
    {
        std::string text;
        std::string field;
    } cases[] = {
        {std::string(51, 'b'), std::string(51, 'b')},
        {std::string(60, 'b'), std::string(51, 'b')},
        {std::string(49, 'c') + "\xC3\xA9", std::string(49, 'c') + "\xC3\xA9"},
        {std::string(49, 'c') + "\xE2\x82\xAC", std::string(49, 'c')},
        {std::string(48, 'd') + "\xF0\x9F\x8E\xB5", std::string(48, 'd')},
        {std::string(47, 'd') + "\xF0\x9F\x8E\xB5", std::string(47, 'd') + "\xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : cases)
    {
        char field[52];
        // Filled with a letter first, so that a missing terminator is not hidden by a zero that
        // happened to be there.
        std::memset(field, 'x', sizeof(field));
        CopyUTF8Field(field, sizeof(field), c.text.c_str());
        EXPECT_EQ(std::string(field), c.field);
    }
}

TEST_F(ParameterDescriptionTest, ValueTextsCarryTheirUnitAfterOneBlankAndNoTrailingBlankWithout)
{
    inputs.GetAdapter(1).SetValue(2.5);
    // Without a value in the request the adapter's current plain value is shown, here the 2.5 just
    // set.
    AudioUnitParameterStringFromValue request{1, nullptr, nullptr};
    ASSERT_EQ(GetParameterStringFromValue(inputs, outputs, request), noErr);
    EXPECT_EQ(Text(request.outString), "2.50 dB");
    CFRelease(request.outString);

    // A value in the request is normalized: 0.5 of a range from 0 to 10 reads as 5.00.
    const AudioUnitParameterValue half = 0.5f;
    request = {1, &half, nullptr};
    ASSERT_EQ(GetParameterStringFromValue(inputs, outputs, request), noErr);
    EXPECT_EQ(Text(request.outString), "5.00 dB");
    CFRelease(request.outString);

    request = {2, &half, nullptr};
    ASSERT_EQ(GetParameterStringFromValue(inputs, outputs, request), noErr);
    EXPECT_EQ(Text(request.outString), "0.50");
    CFRelease(request.outString);

    request = {3, nullptr, nullptr};
    ASSERT_EQ(GetParameterStringFromValue(inputs, outputs, request), noErr);
    EXPECT_EQ(Text(request.outString), "0.00");
    CFRelease(request.outString);

    request = {4, nullptr, nullptr};
    EXPECT_EQ(GetParameterStringFromValue(inputs, outputs, request), kAudioUnitErr_InvalidElement);

    // A converter without a text gives no string.
    infos.GetVector()[2].SetValueToText(new CNoText, true);
    BuildParamAdapters(inputs, nullptr, kAudioUnitScope_Global, 0, infos, none, 0);
    request = {2, nullptr, nullptr};
    // Having no text is no error: the call succeeds and the string is null, so nothing is
    // released.
    ASSERT_EQ(GetParameterStringFromValue(inputs, outputs, request), noErr);
    EXPECT_EQ(request.outString, nullptr);
}

TEST_F(ParameterDescriptionTest, TextsAreParsedIntoNormalizedValues)
{
    // The result starts at -1, outside the normalized range, so that an unwritten one is noticed.
    // 7.5 in a range of 0 to 10 comes back as 0.75.
    AudioUnitParameterValueFromString request{1, CFSTR("7.5"), -1.0f};
    ASSERT_EQ(GetParameterValueFromString(inputs, outputs, request), noErr);
    EXPECT_EQ(request.outValue, 0.75f);
    request = {3, CFSTR("0.25"), -1.0f};
    ASSERT_EQ(GetParameterValueFromString(inputs, outputs, request), noErr);
    EXPECT_EQ(request.outValue, 0.25f);

    // A text that is no number and a missing text give the same error; an id beyond the parameters
    // gives another.
    request = {1, CFSTR("loud"), -1.0f};
    EXPECT_EQ(GetParameterValueFromString(inputs, outputs, request), kAudioUnitErr_InvalidPropertyValue);
    request = {1, nullptr, -1.0f};
    EXPECT_EQ(GetParameterValueFromString(inputs, outputs, request), kAudioUnitErr_InvalidPropertyValue);
    request = {4, CFSTR("1"), -1.0f};
    EXPECT_EQ(GetParameterValueFromString(inputs, outputs, request), kAudioUnitErr_InvalidElement);
}

TEST(LatencyAndTailTest, SampleCountsBecomeSecondsAndANegativeTailIsEndless)
{
    // 480 samples at 48000 Hz are 0.01 s. A rate of 0 allows no division: the latency is then 0,
    // while the tail counts as endless and gets the same 86401 s as a negative one.
    EXPECT_EQ(GetLatencyInSeconds(480, 48000.0), 0.01);
    EXPECT_EQ(GetLatencyInSeconds(480, 0.0), 0.0);
    EXPECT_EQ(GetTailInSeconds(24000, 48000.0), 0.5);
    EXPECT_EQ(GetTailInSeconds(0, 48000.0), 0.0);
    EXPECT_EQ(GetTailInSeconds(-1, 48000.0), 86401.0);
    EXPECT_EQ(GetTailInSeconds(100, 0.0), 86401.0);
}

} // namespace
