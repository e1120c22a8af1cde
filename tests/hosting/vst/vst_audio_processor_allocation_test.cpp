// The VST 2 processor's blocks allocate nothing once set up, with audio in
// place and through internal streams, MIDI both ways, time information and
// bypass switches.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/system/message_box.h"
#include "tests/hosting/vst/vst_processor_test_support.h"
#include "tests/support/allocation_counter.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::MIDI::CBufferMIDITarget;
using Orrin::Audio::Plugin::AudioProcessorData;

using VSTAudioProcessorAllocationTest = VSTProcessorTest;

TEST_F(VSTAudioProcessorAllocationTest, BlocksWithinTheMaximumAllocateNothing)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs a sanitizer build";
    Control().initialDelay = 100;
    Control().askTimeInProcess = true;
    Control().AddCanDo("receiveTimeInfo", 1);
    Processor& processor = Make();
    SetUpProcessor(512);

    CHostChannels inputs(1, 512, 1, 0.25f);
    CHostChannels outputs(2, 512, 2);
    CTestTransport transport;
    CBufferMIDITarget midiIn(2048), midiOut(2048);
    // A SysEx message of 4000 bytes in pieces, with notes between them.
    midiIn.ReceiveEvent(MakeEvent({0xF0, 1, 2, 3}, 0.0));
    for (int i = 0; i < 998; ++i)
        midiIn.ReceiveEvent(MakeEvent({4, 5, 6, 7}, 1.0));
    midiIn.ReceiveEvent(MakeEvent({8, 9, 10, 0xF7}, 2.0));
    for (int i = 0; i < 100; ++i)
        midiIn.ReceiveEvent(MakeEvent({0x90, static_cast<uint8_t>(i), 1}, i));
    midiIn.ReceiveEvent(MakeEvent({0xF0, 1}, 3.0));
    ASSERT_LE(midiIn.GetCount(), 1200);
    COutputEvent& dump = Control().outputEvents[0];
    dump.type = kVstSysExType;
    dump.size = 10;

    AudioProcessorData data;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    data.midiInput = &midiIn.GetEvents();
    data.midiOutput = &midiOut;
    data.transport = &transport;

    // The test host records every call it receives.
    m_instance->Host().calls.reserve(1024);
    Orrin::Testing::CAllocationCount count;
    for (int block = 0; block < 6; ++block)
    {
        data.sampleCount = block == 3 ? 100 : 512;
        transport.playing = block % 2 == 0;
        Control().outputEventCount = 1;
        if (block == 4)
            processor.SetBypass(true);
        processor.Process(data);
        midiOut.Clear();
    }
    EXPECT_EQ(count.Stop(), 0u);
    EXPECT_GE(Control().eventCount, 1);
}

// A plug-in whose outputs grow past the limit while it runs is silenced in
// the block that finds it, and its box is posted from there at once, not at
// the next set-up: the block allocates nothing for it, however many follow.
TEST_F(VSTAudioProcessorAllocationTest, ChannelsGrownPastTheLimitMidStreamPostTheirBoxAtOnceWithoutAllocating)
{
    // Without the sanitizer's hooks the box is still checked, the allocations not.
    const bool counting = Orrin::Testing::AllocationCountingAvailable();
    Processor& processor = Make();
    SetUpProcessor(64);
    Orrin::GUI::TakeRecordedMessageBoxes();
    CHostChannels inputs(2, 64, 1, 0.5f);
    CHostChannels outputs(2, 64, 1, 7.0f);
    AudioProcessorData data;
    data.sampleCount = 64;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    processor.Process(data);
    ASSERT_EQ(outputs.At(1, 63), 0.5f);

    Effect()->numOutputs = 65;
    constexpr int kBlocks = 100000;
    std::optional<Orrin::Testing::CAllocationCount> count;
    if (counting)
        count.emplace();
    for (int block = 0; block < kBlocks; ++block)
        processor.Process(data);
    if (count)
        EXPECT_EQ(count->Stop(), 0u);
    EXPECT_EQ(outputs.At(1, 63), 0.0f);

    // No set-up follows: the box comes on its own (the bound is a hang guard).
    std::vector<Orrin::GUI::SRecordedMessageBox> boxes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (boxes.empty() && std::chrono::steady_clock::now() < deadline)
    {
        for (auto& box : Orrin::GUI::TakeRecordedMessageBoxes())
            boxes.push_back(std::move(box));
        std::this_thread::yield();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Plug-In Processing Stopped");
    EXPECT_NE(boxes[0].text.find("The plug-in has 2 inputs and 65 outputs; at most 64 of each"), std::string::npos)
        << boxes[0].text;
}
