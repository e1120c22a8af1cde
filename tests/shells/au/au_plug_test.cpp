/*
 * Checks how the unit presents its channel configurations to a host and how it takes formats,
 * parameters and resets. A test declares configurations, opens the unit so that it is built from
 * them, sets stream formats and initializes, then reads what reached the plug-in's internals.
 * Formats have to be set before Initialize, which picks the configuration that matches them. The
 * layout tag tests work as a pair: one starts this binary again under other names, and the other
 * runs in that child process and learns from an environment variable what to expect.
 */
#include "shells/au/au_plug.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shells/au/au_plug_test_support.h"

// POSIX leaves the declaration of this variable to the program; it is used to pass the environment
// on to a child process.
extern char** environ;

namespace {

using namespace OrrinExt::AUPlugin;
using namespace OrrinExt::AUPlugin::Testing;
using StandIn::AUHost;

TEST_F(AUPlugTest, BusesAndMainFormatsFollowTheCurrentConfiguration)
{
    struct Case
    {
        const char* what;
        std::vector<CIOConfiguration> configurations;
        // The channel vectors below need at least as many entries as the bus counts, since the
        // counts are the limits when they are indexed.
        UInt32 inputBuses, outputBuses;
        std::vector<UInt32> inputChannels, outputChannels;
    };
    const Case cases[] = {
        {"no buses declared", {WithoutBuses(2, 2), WithoutBuses(1, 1)}, 1, 1, {2}, {2}},
        {"mono to stereo", {WithoutBuses(1, 2)}, 1, 1, {1}, {2}},
        {"side chain and aux", {WithBuses({2, 1}, {2, 2})}, 2, 2, {2, 1}, {2, 2}},
        // The main configuration takes the buses of the one with the most.
        {"most buses of any configuration", {WithBuses({2}, {2}), WithBuses({2, 2, 1}, {2})}, 3, 1, {2, 2, 1}, {2}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Has to come before Open, and each row closes its unit again, so the next one is built
        // from its own configurations.
        Configure(test.configurations);
        ASSERT_EQ(Open(), noErr);
        // Fatal, so the channel checks do not go on with buses the unit does not have.
        ASSERT_EQ(ElementCount(kAudioUnitScope_Input), test.inputBuses);
        ASSERT_EQ(ElementCount(kAudioUnitScope_Output), test.outputBuses);
        for (UInt32 i = 0; i < test.inputBuses; ++i)
            EXPECT_EQ(Channels(kAudioUnitScope_Input, i), test.inputChannels[i]) << "input " << i;
        for (UInt32 i = 0; i < test.outputBuses; ++i)
            EXPECT_EQ(Channels(kAudioUnitScope_Output, i), test.outputChannels[i]) << "output " << i;
        EXPECT_EQ(host.Close(), noErr);
    }
}

TEST_F(AUPlugTest, ThePublishedPairsDependOnTheFlavourAndTheConfigurationCount)
{
    struct Case
    {
        const char* what;
        OSType type;
        std::vector<CIOConfiguration> configurations;
        // Inputs and outputs in turn: {2, 2, 1, 1} stands for two in and two out, then one in and
        // one out.
        std::vector<int> pairs;
    };
    // With no inputs the output count stands for both, so 0 in and 1 out is published as 1, 1;
    // without any channels the pair is 2, 2. An instrument with a single configuration publishes
    // nothing. With several buses the first of each side counts: inputs {1, 1} give 1, not 2.
    const Case cases[] = {
        {"effect", kAudioUnitType_Effect, {WithoutBuses(2, 2)}, {2, 2}},
        {"no inputs", kAudioUnitType_Effect, {WithoutBuses(0, 2)}, {2, 2}},
        {"no channels", kAudioUnitType_MusicEffect, {WithoutBuses(0, 0)}, {2, 2}},
        {"instrument with one", kAudioUnitType_MusicDevice, {WithoutBuses(0, 2)}, {}},
        {"instrument with two", kAudioUnitType_MusicDevice, {WithoutBuses(0, 2), WithoutBuses(0, 1)}, {2, 2, 1, 1}},
        {"first buses", kAudioUnitType_Effect, {WithBuses({1, 1}, {2})}, {1, 2}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Configure(test.configurations);
        ASSERT_EQ(Open(test.type), noErr);
        EXPECT_EQ(Pairs(), test.pairs);
        EXPECT_EQ(host.Close(), noErr);
    }
}

TEST_F(AUPlugTest, AStereoInputNeedsAPublishedPairWithTwoInputs)
{
    // The current configuration is the mono one, so the stereo format is accepted because of the
    // second pair.
    Configure({WithoutBuses(1, 1), WithoutBuses(2, 2)});
    ASSERT_EQ(Open(), noErr);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, false), noErr);
    EXPECT_EQ(Channels(kAudioUnitScope_Input, 0), 2u);
    ASSERT_EQ(host.Close(), noErr);

    Configure({WithoutBuses(1, 2)});
    ASSERT_EQ(Open(), noErr);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, false), kAudioUnitErr_FormatNotSupported);
    // The refused format leaves the bus at its one channel.
    EXPECT_EQ(Channels(kAudioUnitScope_Input, 0), 1u);
}

TEST_F(AUPlugTest, WithoutPublishedPairsAFormatMustMatchTheCurrentConfigurationsBus)
{
    Configure({WithBuses({2, 1}, {2})});
    // An instrument with one configuration publishes no pairs, so each format is held against its
    // own bus: one channel on bus 1, two on bus 0.
    ASSERT_EQ(Open(kAudioUnitType_MusicDevice), noErr);
    ASSERT_TRUE(Pairs().empty());
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Input, 1, 48000, 1, false), noErr);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Input, 1, 48000, 2, false), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, false), noErr);
}

TEST_F(AUPlugTest, FormatsAreWritableOnlyUntilInitialized)
{
    Configure({WithoutBuses(1, 1), WithoutBuses(2, 2)});
    ASSERT_EQ(Open(), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    // The same call succeeds after Uninitialize, so it is the initialized state that refuses it
    // and not the format.
    EXPECT_NE(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 1, false), noErr);
    ASSERT_EQ(host.Uninitialize(), noErr);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 1, false), noErr);
}

TEST_F(AUPlugTest, InitializeSetsTheFilterUpForTheMatchingConfiguration)
{
    // The formats set below fit the second configuration only, so the index expected is 1 and
    // cannot be mistaken for a default of 0.
    Configure({WithoutBuses(1, 1), WithBuses({2, 1}, {2})});
    ASSERT_EQ(Open(), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 44100, 2, false), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 1, 44100, 1, false), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 44100, 2, false), noErr);
    ASSERT_EQ(host.SetMaximumFramesPerSlice(256), noErr);
    ASSERT_EQ(host.Initialize(), noErr);

    Orrin::Audio::Plugin::CAudioPluginInternals& internals = Plug().GetInternals();
    const Orrin::Audio::DSP::FilterSetupData& setup = internals.GetStoredSetup();
    EXPECT_EQ(setup.ioConfigurationIndex, 1);
    // Summed over the buses: two channels on the main input and one on the side chain.
    EXPECT_EQ(setup.inputChannels, 3);
    EXPECT_EQ(setup.outputChannels, 2);
    EXPECT_EQ(setup.maximumBlockSize, 256);
    EXPECT_FALSE(setup.offline);
    EXPECT_EQ(internals.GetSampleRate().GetValue(), 44100.0);
    EXPECT_EQ(Plug().GetInputStreamCount(), 3);
    EXPECT_EQ(Plug().GetOutputStreamCount(), 2);
    // The element names are those of the matched configuration, read once Initialize has chosen
    // it.
    EXPECT_EQ(ElementName(kAudioUnitScope_Input, 0), "Main In");
    EXPECT_EQ(ElementName(kAudioUnitScope_Input, 1), "Side");
    EXPECT_EQ(ElementName(kAudioUnitScope_Output, 0), "Main Out");
}

TEST_F(AUPlugTest, InitializeRefusesFormatsNoConfigurationMatches)
{
    // Each count alone is published, the pair is not.
    Configure({WithoutBuses(1, 1), WithoutBuses(2, 2)});
    ASSERT_EQ(Open(), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, false), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 48000, 1, false), noErr);
    EXPECT_EQ(host.Initialize(), kAudioUnitErr_FormatNotSupported);
    // A refused Initialize leaves the unit uninitialized, so the format can still be corrected and
    // the call repeated.
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 48000, 2, false), noErr);
    EXPECT_EQ(host.Initialize(), noErr);
    EXPECT_EQ(Plug().GetInternals().GetStoredSetup().ioConfigurationIndex, 1);
}

TEST_F(AUPlugTest, OfEqualConfigurationsInitializeTakesTheFirst)
{
    // Both match the default formats equally well, so the index shows which of them the search
    // takes.
    Configure({WithoutBuses(2, 2), WithoutBuses(2, 2)});
    ASSERT_EQ(Open(), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    EXPECT_EQ(Plug().GetInternals().GetStoredSetup().ioConfigurationIndex, 0);
    EXPECT_EQ(ElementName(kAudioUnitScope_Input, 0), "Main");
}

TEST_F(AUPlugTest, ParametersStartAtTheirDefaultsAndReachTheAdapters)
{
    ASSERT_EQ(Open(), noErr);
    CAUPlug& plug = Plug();
    const int inputs = plug.GetInputAdapters().GetCount();
    ASSERT_GE(inputs, 1);
    EXPECT_STREQ(plug.GetInputAdapters().GetAdapter(0).GetInfo().GetName(), "Bypass");
    AudioUnitParameterValue bypass = -1;
    ASSERT_EQ(host.GetParameter(0, bypass), noErr);
    EXPECT_EQ(bypass, 0.0f);

    ASSERT_EQ(host.SetParameter(0, 1.0f), noErr);
    EXPECT_EQ(plug.GetInputAdapters().GetAdapter(0).GetValue(), 1.0);
    // Another scope stops at the SDK.
    EXPECT_NE(host.SetParameter(0, 0.0f, kAudioUnitScope_Input), noErr);
    // The adapter still holds the 1 from before, so the 0 sent to the input scope did not get
    // through.
    EXPECT_EQ(plug.GetInputAdapters().GetAdapter(0).GetValue(), 1.0);
}

// A host's value that is no number is refused and leaves the parameter as it
// was; any other is held to the published range and the parameter's steps,
// so that reading it back and saving it give what the plug-in uses.
TEST_F(AUPlugTest, HostValuesAreRefusedWhenNoNumberAndHeldAsThePluginHoldsThemOtherwise)
{
    ASSERT_EQ(Open(), noErr);
    // A continuous parameter: the last input.
    const int index = Plug().GetInputAdapters().GetCount() - 1;
    ASSERT_GT(index, 0);
    const auto id = static_cast<AudioUnitParameterID>(index);
    const auto& adapter = Plug().GetInputAdapters().GetAdapter(index);
    const float inf = std::numeric_limits<float>::infinity();
    // The order of the rows matters: the three refused values must leave the 0.25 that the first
    // row set. After them 3 is held to the upper end of the range, 1, and -1 to the lower end, 0.
    const struct
    {
        float sent;
        OSStatus status;
        float read;
    } cases[] = {
        {0.25f, noErr, 0.25f},          {std::nanf(""), kAudioUnitErr_InvalidParameterValue, 0.25f},
        {inf, kAudioUnitErr_InvalidParameterValue, 0.25f}, {-inf, kAudioUnitErr_InvalidParameterValue, 0.25f},
        {3.0f, noErr, 1.0f},            {-1.0f, noErr, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(host.SetParameter(id, c.sent), c.status);
        // Lies outside the range, so it cannot pass for a value read from the unit.
        AudioUnitParameterValue read = -7;
        ASSERT_EQ(host.GetParameter(id, read), noErr);
        EXPECT_EQ(read, c.read);
        // The host's value is normalized while the adapter holds its own units, so the adapter's
        // value is converted before the two are compared.
        EXPECT_FLOAT_EQ(adapter.ToNormalized(adapter.GetValue()), c.read);
    }
    // A switch keeps its two values only.
    EXPECT_EQ(host.SetParameter(0, 0.75f), noErr);
    AudioUnitParameterValue bypass = -1;
    ASSERT_EQ(host.GetParameter(0, bypass), noErr);
    EXPECT_EQ(bypass, 1.0f);
}

TEST_F(AUPlugTest, ResetWaitsForABlockInProgress)
{
    ASSERT_EQ(Open(), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    Orrin::Audio::Plugin::CAudioPluginInternals& internals = Plug().GetInternals();

    // Takes the process lock on this thread, as a block being rendered would.
    internals.BeginProcessing();
    std::atomic<bool> reset{false};
    std::thread resetter([&] {
        EXPECT_EQ(AudioUnitReset(host.GetUnit(), kAudioUnitScope_Global, 0), noErr);
        reset = true;
    });
    // The reset cannot finish while the block holds the process lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(reset.load());
    // Must come before the join: the resetter waits for this lock, and joining first would leave
    // both threads waiting.
    internals.EndProcessing(64);
    resetter.join();
    EXPECT_TRUE(reset.load());
}

// Runs in a copy of this binary named as a host (see below): the number of
// layout tags the input and output elements answer.
TEST_F(AUPlugTest, LayoutTagsOfTheHostNamedInTheEnvironment)
{
    // Set by the host name test below when it starts a child. An ordinary run of all tests finds
    // nothing here and skips.
    const char* expected = std::getenv("ORRIN_AU_LAYOUT_TAGS");
    if (!expected)
        GTEST_SKIP() << "runs in a renamed copy of the test binary";
    ASSERT_EQ(Open(), noErr);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    {
        UInt32 size = 0;
        Boolean writable = false;
        const OSStatus status = AudioUnitGetPropertyInfo(host.GetUnit(), kAudioUnitProperty_SupportedChannelLayoutTags,
                                                         scope, 0, &size, &writable);
        // With "0" the property must not exist on either scope, so the loop goes on to the output
        // instead of returning.
        if (std::atoi(expected) == 0)
        {
            EXPECT_EQ(status, kAudioUnitErr_InvalidProperty);
            continue;
        }
        ASSERT_EQ(status, noErr);
        // Filled with 99, so that the single tag 0 expected below must have been written by the
        // unit.
        std::vector<AudioChannelLayoutTag> tags(size / sizeof(AudioChannelLayoutTag), 99);
        ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0,
                                       tags.data(), &size),
                  noErr);
        EXPECT_EQ(tags, std::vector<AudioChannelLayoutTag>{0});
    }
    if (std::atoi(expected) == 0)
        return;

    // The element's own layout follows its channel count and is taken back;
    // a layout of another count is refused.
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 1, false), noErr);
    // Read after the format was set to one channel, since the size and content of the layout
    // follow the element's channel count.
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(host.GetUnit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input,
                                       0, &size, &writable),
              noErr);
    EXPECT_TRUE(writable);
    // The layout has a variable length, so the unit's size decides the storage, and max_align_t
    // gives it the alignment the structure needs. The + 1 makes up for the division rounding down:
    // with units of 16 bytes, a size of 20 gives 2 units, or 32 bytes.
    std::vector<std::max_align_t> storage(size / sizeof(std::max_align_t) + 1);
    auto* layout = reinterpret_cast<AudioChannelLayout*>(storage.data());
    ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0,
                                   layout, &size),
              noErr);
    EXPECT_EQ(layout->mNumberChannelDescriptions, 1u);
    EXPECT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0,
                                   layout, size),
              noErr);
    // Two channels against the one set above, so the layout has to be refused.
    AudioChannelLayout stereo{};
    stereo.mChannelLayoutTag = kAudioChannelLayoutTag_Stereo;
    EXPECT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0,
                                   &stereo, sizeof(stereo)),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUPlugHostNameTest, HostsWhoseNameBeginsWithLiveGetTheLayoutTagZero)
{
    Orrin::Testing::CScopedTempDirectory folder;
    // The names show the rule: upper and lower case count the same, and "live" has to stand at the
    // beginning, so "Host Live" gets no tag.
    const struct
    {
        const char* name;
        const char* tags;
    } cases[] = {{"Live 12", "1"}, {"live", "1"}, {"Host Live", "0"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A link keeps the size of a copy off the disk; the executable's own
        // path is what the instance reads.
        const std::string copy = folder.Path() + "/" + test.name;
        std::error_code error;
        std::filesystem::create_hard_link("/proc/self/exe", copy, error);
        // Linking can fail, for instance across file systems. The copy then reads the real path
        // behind the link and sets the same error variable, so the assertion judges the last
        // attempt.
        if (error)
            std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), copy, error);
        ASSERT_FALSE(error) << error.message();

        // The environment list holds a pointer into this string, so it has to live until the child
        // has been started.
        const std::string variable = std::string("ORRIN_AU_LAYOUT_TAGS=") + test.tags;
        std::vector<char*> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.push_back(*entry);
        environment.push_back(const_cast<char*>(variable.c_str()));
        // posix_spawn finds the end of the list by its null entry, as it does for the arguments.
        environment.push_back(nullptr);
        // Restricts the child to the one layout test. Without the filter it would run this test
        // too and start children of its own.
        std::string filter = "--gtest_filter=AUPlugTest.LayoutTagsOfTheHostNamedInTheEnvironment";
        std::string brief = "--gtest_brief=1";
        char* arguments[] = {const_cast<char*>(copy.c_str()), filter.data(), brief.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, copy.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
        int status = 0;
        // Waits before the file is removed and before the next name is tried, and leaves no
        // finished child behind.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // GoogleTest exits with 0 when no test failed. WIFEXITED comes first because the exit
        // status has a meaning only if the child was not ended by a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::filesystem::remove(copy);
    }
}

} // namespace
