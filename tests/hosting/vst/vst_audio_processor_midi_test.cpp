// MIDI through the VST 2 processor: the host's events as the plug-in's
// event list (system-exclusive messages assembled from pieces), and the
// plug-in's output, from its process call or from a thread of its own, to
// the block's target.
#include <gtest/gtest.h>

#include "tests/hosting/vst/vst_processor_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::MIDI::CBufferMIDITarget;
using Orrin::Audio::Plugin::AudioProcessorData;

namespace {

// Runs events through a processor set up for 256 frames and compares what reaches the test
// plug-in, or what it sends back, with what is expected. Each call of Block is one process call on
// the same processor, so an unfinished system-exclusive message or queued output lives on into the
// next call. Input is checked through the events and list count that the plug-in records, output
// through the target given to Block. A null target is a case of its own: output that is waiting is
// then dropped.
class VSTAudioProcessorMIDITest : public VSTProcessorTest
{
protected:
    void SetUp() override
    {
        VSTProcessorTest::SetUp();
        Make();
        SetUpProcessor(256);
    }

    // One block of 64 frames with these events in and `out` as the target.
    void Block(const std::vector<Orrin::Audio::MIDI::CMIDIEvent>& events, CBufferMIDITarget* out = nullptr)
    {
        // The 64 does not cap the events: one test puts 70 in here and expects all 70 at the
        // plug-in.
        CBufferMIDITarget in(64);
        for (const auto& event : events)
            in.ReceiveEvent(event);
        CHostChannels inputs(2, 64);
        CHostChannels outputs(2, 64);
        AudioProcessorData data;
        data.sampleCount = 64;
        data.inputs = &inputs.Get();
        data.outputs = &outputs.Get();
        data.midiInput = &in.GetEvents();
        data.midiOutput = out;
        m_processor->Process(data);
    }

    static std::vector<uint8_t> Bytes(const Orrin::Audio::MIDI::IConstMIDIEvent& event)
    {
        // Copies four bytes whatever GetSize says, so that the zero padding after a short message
        // can be compared too. The event must have four readable bytes.
        return std::vector<uint8_t>(event.GetData(), event.GetData() + 4);
    }
};

} // namespace

TEST_F(VSTAudioProcessorMIDITest, ChannelMessagesBecomeMidiEventsAtTheTruncatedTime)
{
    // 12.7 is cut to frame 12, not rounded to 13. 1e300 fits no int32_t, and converting it
    // directly would be undefined, so it has to be held to INT32_MAX.
    Block({MakeEvent({0x90, 60, 100}, 12.7), MakeEvent({0xC0, 5}, 0.0), MakeEvent({0xB0, 7, 1}, 1e300)});
    const auto events = ReceivedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, kVstMidiType);
    // The size of the whole VstMidiEvent record, not of the three message bytes.
    EXPECT_EQ(events[0].byteSize, 32);
    EXPECT_EQ(events[0].deltaFrames, 12);
    EXPECT_EQ(events[0].midiData[0], 0x90);
    EXPECT_EQ(events[0].midiData[2], 100);
    // Bytes beyond the size stay 0.
    EXPECT_EQ(events[1].midiData[2], 0);
    EXPECT_EQ(events[2].deltaFrames, INT32_MAX);
    // The three events share one list; they are not sent one by one.
    EXPECT_EQ(Control().eventListCount, 1);
}

TEST_F(VSTAudioProcessorMIDITest, SysExPiecesBecomeOneMessageAtTheLastPiecesTime)
{
    // Three pieces of three bytes make the nine expected. The time is that of the piece holding
    // 0xF7: 3.5, cut to 3.
    Block({MakeEvent({0xF0, 0x41, 0x10}, 1.0), MakeEvent({0x42, 0x12, 0x40}, 2.0),
           MakeEvent({0x00, 0x7F, 0xF7}, 3.5)});
    const auto events = ReceivedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kVstSysExType);
    // The size of the record with 8-byte pointers; the length of the message is in dumpBytes.
    EXPECT_EQ(events[0].byteSize, 48);
    EXPECT_EQ(events[0].deltaFrames, 3);
    ASSERT_EQ(events[0].dumpBytes, 9);
    const std::vector<uint8_t> expected{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7};
    EXPECT_EQ(std::vector<uint8_t>(events[0].dump, events[0].dump + 9), expected);
}

TEST_F(VSTAudioProcessorMIDITest, ANewStartDropsAnUnfinishedMessageWhichOtherwiseOutlivesTheBlock)
{
    // The second 0xF0 discards F0 01 02 and starts F0 05, which is still open when the block ends.
    // The note is handed over at once and does not wait for it.
    Block({MakeEvent({0xF0, 0x01, 0x02}, 0.0), MakeEvent({0xF0, 0x05}, 1.0), MakeEvent({0x90, 1, 2}, 2.0)});
    Block({MakeEvent({0x06, 0xF7, 0x55}, 4.0)});
    // Pieces with no message under way are ignored.
    Block({MakeEvent({0x07, 0x08}, 1.0)});
    const auto events = ReceivedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kVstMidiType);
    EXPECT_EQ(events[1].type, kVstSysExType);
    // The message is delivered with the block that completes it, the second, not the one that
    // began it.
    EXPECT_EQ(events[1].list, 2);
    // Bytes after the 0xF7 are dropped.
    ASSERT_EQ(events[1].dumpBytes, 4);
    EXPECT_EQ(std::vector<uint8_t>(events[1].dump, events[1].dump + 4), (std::vector<uint8_t>{0xF0, 0x05, 0x06, 0xF7}));
    // The third block yields no event, and so no empty list is sent either.
    EXPECT_EQ(Control().eventListCount, 2);
}

TEST_F(VSTAudioProcessorMIDITest, AChannelMessageOfFourBytesEndsTheBlocksHandOver)
{
    // The first note is kept, the one of four bytes stops the loop, and the valid note after it is
    // not reached.
    Block({MakeEvent({0x90, 1, 2}, 0.0), MakeEvent({0x90, 3, 4, 5}, 1.0), MakeEvent({0x90, 6, 7}, 2.0)});
    const auto events = ReceivedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].midiData[1], 1);
}

TEST_F(VSTAudioProcessorMIDITest, ManySysExMessagesInOneBlockKeepTheirBytes)
{
    std::vector<Orrin::Audio::MIDI::CMIDIEvent> events;
    // The middle byte carries the message's number, so a record that points to another message's
    // bytes shows at once.
    for (int m = 0; m < 70; ++m)
        events.push_back(MakeEvent({0xF0, static_cast<uint8_t>(m), 0xF7}, m));
    // Past the 64 prepared buffers the list grows; every record the plug-in
    // reads must still point to its own message.
    Block(events);
    const auto received = ReceivedEvents();
    ASSERT_EQ(received.size(), 70u);
    for (int m = 0; m < 70; ++m)
        EXPECT_EQ(received[static_cast<size_t>(m)].dump[1], m) << m;
}

TEST_F(VSTAudioProcessorMIDITest, SysExOutputGoesInPiecesOfFourBytes)
{
    // The six bytes split into F0 1 2 3 and 4 F7, the second filled up with zeros. With the note
    // that makes three events.
    COutputEvent& dump = Control().outputEvents[0];
    dump.type = kVstSysExType;
    dump.deltaFrames = 9;
    const uint8_t bytes[] = {0xF0, 1, 2, 3, 4, 0xF7};
    std::memcpy(dump.bytes, bytes, sizeof(bytes));
    dump.size = 6;
    COutputEvent& note = Control().outputEvents[1];
    note.type = kVstMidiType;
    note.deltaFrames = 4;
    note.bytes[0] = 0x80;
    note.bytes[1] = 64;
    Control().outputEventCount = 2;
    CBufferMIDITarget out(16);
    Block({}, &out);
    EXPECT_EQ(Control().outputAnswer, 1);
    ASSERT_EQ(out.GetCount(), 3);
    const auto& events = out.GetEvents();
    EXPECT_EQ(Bytes(events.GetItem(0)), (std::vector<uint8_t>{0xF0, 1, 2, 3}));
    EXPECT_EQ(Bytes(events.GetItem(1)), (std::vector<uint8_t>{4, 0xF7, 0, 0}));
    // The last piece reports four bytes although two of them are padding.
    EXPECT_EQ(events.GetItem(1).GetSize(), 4);
    EXPECT_EQ(events.GetItem(1).GetTimeStamp(), 9.0);
    // Events keep the order of the plug-in's list and are not sorted by time: the note at 4
    // follows the dump at 9.
    EXPECT_EQ(events.GetItem(2).GetSize(), 3);
    EXPECT_EQ(events.GetItem(2).GetData()[1], 64);
    EXPECT_EQ(events.GetItem(2).GetTimeStamp(), 4.0);
}

TEST_F(VSTAudioProcessorMIDITest, OutputBetweenBlocksWaitsForTheNextTargetAndIsDroppedInABlockWithout)
{
    COutputEvent note{};
    note.type = kVstMidiType;
    note.bytes[0] = 0x90;
    // Calls the host callback directly, outside any process call, as a plug-in may between blocks.
    auto send = [&](uint8_t key) {
        // Has the layout of a VstEvents list with room for one pointer.
        struct
        {
            int32_t numEvents;
            intptr_t reserved;
            VstEvent* events[1];
        } list{};
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.midiData[0] = static_cast<char>(0x90);
        event.midiData[1] = static_cast<char>(key);
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        return Control().callHost(Effect(), audioMasterProcessEvents, 0, 0, &list, 0.0f);
    };
    EXPECT_EQ(send(1), 1);
    EXPECT_EQ(send(2), 1);
    CBufferMIDITarget out(16);
    Block({}, &out);
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out.GetEvents().GetItem(0).GetData()[1], 1);
    EXPECT_EQ(out.GetEvents().GetItem(1).GetData()[1], 2);

    // Kept between blocks, then dropped by a block without a target.
    EXPECT_EQ(send(3), 1);
    // Key 3 was accepted while no block ran, but this block has no target and discards it.
    Block({});
    Control().outputEvents[0] = note;
    Control().outputEventCount = 1;
    Block({});
    // Output sent during a block without a target is refused, unlike output sent between blocks.
    EXPECT_EQ(Control().outputAnswer, 0);
    out.Clear();
    Block({}, &out);
    // Nothing is left over: neither key 3 nor the refused note turns up late.
    EXPECT_EQ(out.GetCount(), 0);
    // An empty or null list is refused.
    EXPECT_EQ(Control().callHost(Effect(), audioMasterProcessEvents, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(VSTAudioProcessorMIDITest, OutputFromThePluginsOwnThreadIsNeverLost)
{
    constexpr int kNotes = 300;
    CBufferMIDITarget out(kNotes);
    // The thread sends while the blocks below run, so a note may arrive during a block or between
    // two.
    Control().startOutputThread(Effect(), kNotes);
    for (int b = 0; b < 200; ++b)
        Block({}, &out);
    // The join has to come before the last block. That block then collects whatever was queued
    // after the 200th, with nothing more on its way.
    Control().joinOutputThread();
    Block({}, &out);
    EXPECT_EQ(Control().threadSent, kNotes);
    EXPECT_EQ(Control().threadAccepted, kNotes);
    // Keys wrap at 128, so note 130 is expected as key 2; a swap of neighbours would show.
    ASSERT_EQ(out.GetCount(), kNotes);
    // In the order they were sent.
    for (int k = 0; k < kNotes; ++k)
        EXPECT_EQ(out.GetEvents().GetItem(k).GetData()[1], k & 0x7F) << k;
}
