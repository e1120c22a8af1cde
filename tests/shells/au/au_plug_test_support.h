// Instances of the plug-in made in the test process: a player package
// whose project has the given I/O configurations, opened through the host
// harness with the factory entry's logic.
#pragma once

#include <string>
#include <vector>

#include "platform/audiounit/host/au_host.h"
#include "platform/corefoundation/cf_string.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_plug_factory.h"
#include "tests/product/player/player_test_support.h"
#include "tests/shells/au/io_configuration_builders.h"

namespace OrrinExt::AUPlugin::Testing {

using StandIn::AUHost;

// Holds the record from the latest Factory call, null after a failed creation. Being inline, it is
// one object across all translation units that include this header.
inline AudioComponentPlugInInterface* g_record = nullptr;

// The host harness takes a plain function that gets only the description, so the new record
// reaches the fixture through g_record rather than through an argument or a return value of Open.
inline AudioComponentPlugInInterface* Factory(const AudioComponentDescription* description)
{
    g_record = CreateInstanceRecord<CAUPlug>(description, PluginsFilters::CheckPlayerPackage);
    return g_record;
}

// A player package with the project's I/O configurations, opened as an
// instance through the host harness.
class AUPlugTest : public PluginsFilters::Testing::CPlayerPackageTest
{
protected:
    // Changes only the project; call it before Open, which packs before it opens the instance.
    void Configure(std::vector<CIOConfiguration> configurations) { project.config.audioConfig = Info(configurations, 0); }

    OSStatus Open(OSType type = kAudioUnitType_Effect,
                  const std::string& script = PluginsFilters::Testing::kDefaultScript)
    {
        Pack(script);
        const AudioComponentDescription description{type, 0x54657374, 0x4F72726E, 0, 0};
        // Cleared first, so an open that never reaches Factory can't leave the record of an
        // earlier instance behind.
        g_record = nullptr;
        return host.Open(description, Factory);
    }

    // A stereo unit without buses, initialized for blocks of up to maxFrames.
    void OpenStereoUnit(const std::string& script, UInt32 maxFrames, bool interleaved = false,
                        OSType type = kAudioUnitType_Effect, Float64 sampleRate = 48000)
    {
        Configure({WithoutBuses(2, 2)});
        // A failing ASSERT returns from this helper only, and the calling test goes on unless it
        // checks for fatal failures itself.
        ASSERT_EQ(Open(type, script), noErr);
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, sampleRate, 2, interleaved), noErr);
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, sampleRate, 2, interleaved), noErr);
        // The formats and the slice size come before Initialize, because an audio unit fixes them
        // once it is initialized.
        ASSERT_EQ(host.SetMaximumFramesPerSlice(maxFrames), noErr);
        ASSERT_EQ(host.Initialize(), noErr);
    }

    // Needs a successful Open before it, as g_record is dereferenced here. The reference cast
    // throws std::bad_cast if the object is of another class.
    CAUPlug& Plug() const { return dynamic_cast<CAUPlug&>(*AudioComponentPlugInInstance::ObjectOf(g_record)); }

    UInt32 ElementCount(AudioUnitScope scope) const
    {
        // Starts at 0, so a failed read reports a test failure and still returns a defined value.
        UInt32 count = 0;
        UInt32 size = sizeof(count);
        EXPECT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_ElementCount, scope, 0, &count, &size), noErr);
        return count;
    }

    UInt32 Channels(AudioUnitScope scope, AudioUnitElement element) const
    {
        // Zeroed for the same reason: a failed read gives 0 channels next to the reported failure.
        AudioStreamBasicDescription format{};
        UInt32 size = sizeof(format);
        EXPECT_EQ(
            AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_StreamFormat, scope, element, &format, &size),
            noErr);
        return format.mChannelsPerFrame;
    }

    // The published pairs as {in, out, in, out ...}; empty when the property
    // is not supported.
    std::vector<int> Pairs() const
    {
        UInt32 size = 0;
        Boolean writable = false;
        if (AudioUnitGetPropertyInfo(host.GetUnit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global,
                                     0, &size, &writable) != noErr)
            return {};
        // The size is in bytes: 8 bytes make two infos of two 16-bit counts each, which come out
        // as four ints.
        std::vector<AUChannelInfo> infos(size / sizeof(AUChannelInfo));
        EXPECT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_SupportedNumChannels,
                                       kAudioUnitScope_Global, 0, infos.data(), &size),
                  noErr);
        std::vector<int> pairs;
        for (const AUChannelInfo& info : infos)
        {
            // The counts are signed, so wildcards such as -1 arrive as negative ints.
            pairs.push_back(info.inChannels);
            pairs.push_back(info.outChannels);
        }
        return pairs;
    }

    std::string ElementName(AudioUnitScope scope, AudioUnitElement element) const
    {
        CFStringRef name = nullptr;
        UInt32 size = sizeof(name);
        if (AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_ElementName, scope, element, &name, &size) !=
            noErr)
            return "<none>";
        // Room for 63 bytes of UTF-8 and the terminator.
        char text[64] = {};
        CFStringGetCString(name, text, sizeof(text), kCFStringEncodingUTF8);
        // The reader of the name property owns the returned string, so it is released once its
        // text is copied.
        CFRelease(name);
        return text;
    }

    // A property of the global scope, read into or written from `value`.
    template <typename T>
    OSStatus GetGlobal(AudioUnitPropertyID id, T& value, AudioUnitElement element = 0) const
    {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(host.GetUnit(), id, kAudioUnitScope_Global, element, &value, &size);
    }
    // The size defaults to that of T, but a test can pass another one to see how the property
    // takes a mismatched size.
    template <typename T>
    OSStatus SetGlobal(AudioUnitPropertyID id, const T& value, UInt32 size = sizeof(T)) const
    {
        return AudioUnitSetProperty(host.GetUnit(), id, kAudioUnitScope_Global, 0, &value, size);
    }

    // A member of the derived fixture, so it is destroyed before the members of the base fixture.
    AUHost host;
};

} // namespace OrrinExt::AUPlugin::Testing
