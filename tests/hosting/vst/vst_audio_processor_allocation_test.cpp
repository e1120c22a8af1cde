// The VST 2 processor's blocks allocate nothing once set up, with audio in
// place and through internal streams, MIDI both ways, time information and
// bypass switches.
#include <gtest/gtest.h>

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
