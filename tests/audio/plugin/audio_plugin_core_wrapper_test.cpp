/*
 * Checks the adapter that offers a plugin's internals through the general plugin interfaces. The
 * fixture connects the internals to two sets of host parameters, wraps them and counts the bypass
 * notifications. Tests then act on one side, the processor or a host parameter, and look for the
 * effect on the other.
 */
#include "audio/plugin/audio_plugin_core_wrapper.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/audio/plugin/internals_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CInputHostParams;
using Testing::COutputHostParams;

// Counts the notifications of an event.
class CCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

class AudioPluginCoreWrapperTest : public Testing::CInternalsTest
{
protected:
    void SetUp() override
    {
        internals = Make();
        inputs = std::make_unique<CInputHostParams>(internals->GetInputParamsInfos());
        outputs = std::make_unique<COutputHostParams>(internals->GetOutputParamsInfos());
        internals->Connect(inputs.get(), outputs.get(), nullptr, nullptr);
        wrapper = std::make_unique<CAudioPluginCoreWrapper>(internals.get());
        wrapper->GetAudioProcessor().GetBypassChangedEventProvider()->AddListener(&fired);
    }
    // `fired` is declared last and so is destroyed before the wrapper; a listener still registered
    // then would leave a dangling pointer in the event.
    void TearDown() override { wrapper->GetAudioProcessor().GetBypassChangedEventProvider()->RemoveListener(&fired); }

    // Declared first so that it is destroyed last: the wrapper is built on a raw pointer to it.
    std::unique_ptr<CAudioPluginInternalsBase> internals;
    std::unique_ptr<CInputHostParams> inputs;
    std::unique_ptr<COutputHostParams> outputs;
    std::unique_ptr<CAudioPluginCoreWrapper> wrapper;
    CCounter fired;
};

TEST_F(AudioPluginCoreWrapperTest, SetBypassSetsTheBypassParameterAndFiresOncePerChange)
{
    IAudioProcessor& processor = wrapper->GetAudioProcessor();
    processor.SetBypass(true);
    EXPECT_TRUE(processor.IsBypassed());
    EXPECT_EQ(fired.count, 1);
    EXPECT_DOUBLE_EQ(inputs->At(0).GetValue(), 1.0);
    // Setting the same state again is not a change, so the count stays at 1.
    processor.SetBypass(true);
    EXPECT_EQ(fired.count, 1);
    processor.SetBypass(false);
    EXPECT_EQ(fired.count, 2);
    EXPECT_DOUBLE_EQ(inputs->At(0).GetValue(), 0.0);
}

TEST_F(AudioPluginCoreWrapperTest, TheBypassParameterBypassesAboveOneHalf)
{
    IAudioProcessor& processor = wrapper->GetAudioProcessor();
    // 0.4 changes the parameter but not the bypass state, so nothing fires; 0.6 crosses one half
    // and fires once.
    inputs->At(0).SetValue(0.4);
    EXPECT_FALSE(processor.IsBypassed());
    EXPECT_EQ(fired.count, 0);
    inputs->At(0).SetValue(0.6);
    EXPECT_TRUE(processor.IsBypassed());
    EXPECT_EQ(fired.count, 1);
}

TEST_F(AudioPluginCoreWrapperTest, ParametersByIndexAndWhatTheWrapperDoesNotOffer)
{
    IAudioProcessor& processor = wrapper->GetAudioProcessor();
    const int count = processor.GetParams().GetCount();
    ASSERT_EQ(count, 3);
    processor.SetParamValue(2, 4.0);
    EXPECT_DOUBLE_EQ(inputs->At(2).GetValue(), 4.0);
    // `count` is one past the last index. The loop below looks for 9.0 in every parameter to show
    // that neither call landed anywhere.
    processor.SetParamValue(count, 9.0);
    processor.SetParamValue(-1, 9.0);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(inputs->At(i).GetValue(), 9.0);
    EXPECT_EQ(wrapper->GetEditor(), nullptr);
    EXPECT_EQ(wrapper->GetPresetLoader(), nullptr);
    EXPECT_EQ(wrapper->GetPresetSaver(), nullptr);
    EXPECT_EQ(wrapper->GetPresetsManager(), static_cast<IPresetsManager*>(internals.get()));
    // Compared by address: the wrapper must hand out the filter's own object, not a copy.
    EXPECT_EQ(&processor.GetProcessInfo(), &filter->GetProcessInfo());
    EXPECT_EQ(processor.GetStrings(), &internals->GetInputStrings());
    EXPECT_STREQ(wrapper->GetProductInfo().GetName(), internals->GetProductInfo().GetName());
}

} // namespace
} // namespace Orrin::Audio::Plugin
