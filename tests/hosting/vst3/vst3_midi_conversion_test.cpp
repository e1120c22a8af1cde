// MIDI between the host and a VST 3 plug-in: single events both ways, the
// target that fills the plug-in's event list (SysEx assembled from chunks)
// and the plug-in's data events sent back as 4-byte events.
#include <gtest/gtest.h>

#include <vector>

#include "audio/midi/buffer_midi_target.h"
#include "hosting/vst3/vst3_midi_target.h"
#include "hosting/vst3/vst3_process_lists.h"

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
using namespace OrrinExt::VST3Plugin::VST3Utils;
using Orrin::Audio::MIDI::CMIDIEvent;
using Orrin::Audio::VST3Host::CVST3EventList;

namespace {

// Copies at most four bytes but sets the size to the full length of the vector, so callers must
// keep to four bytes or the size would claim more than was stored. Shorter vectors make the
// truncated messages that some tests need.
CMIDIEvent Midi(std::vector<uint8_t> bytes, double time = 0.0)
{
    CMIDIEvent event;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        event.GetData()[i] = bytes[i];
    event.SetSize(static_cast<int>(bytes.size()));
    event.SetTimeStamp(time);
    return event;
}

// The fixed offset of 7 lets the conversion test see that the time is carried over, which 0 would
// not show. Values are stored in signed bytes, so they should stay within the MIDI data range of 0
// to 127.
Event Legacy(int control, int channel, int value, int value2 = 0)
{
    Event event{};
    event.type = Event::kLegacyMIDICCOutEvent;
    event.sampleOffset = 7;
    event.midiCCOut.controlNumber = static_cast<uint8>(control);
    event.midiCCOut.channel = static_cast<int8>(channel);
    event.midiCCOut.value = static_cast<int8>(value);
    event.midiCCOut.value2 = static_cast<int8>(value2);
    return event;
}

// Reads three bytes whatever the size, so that messages with one data byte also show that their
// third byte is 0.
std::vector<uint8_t> Bytes(const CMIDIEvent& midi)
{
    return {midi.GetData()[0], midi.GetData()[1], midi.GetData()[2]};
}

} // namespace

TEST(VST3MIDIConversionTest, NotesToTheMidiSide)
{
    Event event;
    // The low half of 0x93 is channel 3, counted from 0. The time 12.7 is cut to sample 12, not
    // rounded to 13, and velocity 127 / 127 gives exactly 1.
    ASSERT_TRUE(MIDIEventToVST3Event(Midi({0x93, 60, 127}, 12.7), event));
    EXPECT_EQ(event.type, Event::kNoteOnEvent);
    EXPECT_EQ(event.sampleOffset, 12);
    EXPECT_EQ(event.noteOn.channel, 3);
    EXPECT_EQ(event.noteOn.pitch, 60);
    EXPECT_EQ(event.noteOn.velocity, 1.0f);
    EXPECT_EQ(event.noteOn.noteId, -1);

    // In MIDI a note-on with velocity 0 means note-off, and it has to arrive as one or the note
    // would hang.
    ASSERT_TRUE(MIDIEventToVST3Event(Midi({0x90, 61, 0}), event));
    EXPECT_EQ(event.type, Event::kNoteOffEvent);
    EXPECT_EQ(event.noteOff.pitch, 61);
    EXPECT_EQ(event.noteOff.velocity, 0.0f);
    EXPECT_EQ(event.noteOff.noteId, -1);

    ASSERT_TRUE(MIDIEventToVST3Event(Midi({0xAF, 62, 64}), event));
    EXPECT_EQ(event.type, Event::kPolyPressureEvent);
    EXPECT_EQ(event.polyPressure.channel, 15);
    EXPECT_FLOAT_EQ(event.polyPressure.pressure, 64.0f / 127.0f);
}

TEST(VST3MIDIConversionTest, ControllerLikeMessagesBecomeLegacyEvents)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int control, value, value2;
    };
    // Program change, pitch bend and channel pressure have no controller number in MIDI, so they
    // use special numbers of the VST 3 interface. For pitch bend the two data bytes are passed on
    // separately in MIDI order: 0x12, the low seven bits, as value and 0x34 as value2.
    const Case cases[] = {
        {{0xB1, 7, 100}, 7, 100, 0},
        {{0xC1, 5}, kCtrlProgramChange, 5, 0},
        {{0xE1, 0x12, 0x34}, kPitchBend, 0x12, 0x34},
        {{0xD1, 90}, kAfterTouch, 90, 0},
    };
    for (const Case& c : cases)
    {
        Event event;
        ASSERT_TRUE(MIDIEventToVST3Event(Midi(c.bytes), event)) << c.control;
        EXPECT_EQ(event.type, Event::kLegacyMIDICCOutEvent);
        EXPECT_EQ(event.midiCCOut.controlNumber, c.control);
        EXPECT_EQ(event.midiCCOut.channel, 1);
        EXPECT_EQ(event.midiCCOut.value, c.value);
        EXPECT_EQ(event.midiCCOut.value2, c.value2);
    }
}

TEST(VST3MIDIConversionTest, MessagesWithoutAVST3Form)
{
    // System messages are refused, and so are channel messages too short for their status: a
    // note-on without velocity, a controller without value, a pitch bend with one byte, a bare
    // program change and an empty event. SysEx gets through by way of CVST3MIDITarget, which
    // collects its chunks.
    const std::vector<std::vector<uint8_t>> refused = {
        {0xF8}, {0xF0, 1, 2}, {0x90, 60}, {0xB0, 7}, {0xE0, 1}, {0xC0}, {}};
    for (const auto& bytes : refused)
    {
        Event event;
        EXPECT_FALSE(MIDIEventToVST3Event(Midi(bytes), event)) << bytes.size();
    }
}

TEST(VST3MIDIConversionTest, EventsToTheMidiSide)
{
    struct Case
    {
        Event event;
        std::vector<uint8_t> bytes;
    };
    Event on{};
    on.type = Event::kNoteOnEvent;
    on.sampleOffset = 7;
    // Channel 20 is outside 0 to 15 and becomes 0. It is not masked, which would give 4, nor
    // limited to 15. Velocity 0.5 * 127 = 63.5 is rounded up to 64.
    on.noteOn = {20, 60, 0.0f, 0.5f, 0, -1};
    // Pitch and velocity, unlike the channel, are limited to the nearest end of their range: 300
    // and 2.0 both become 127, and the pitch of -5 in the note-off below becomes 0.
    Event onNegative = on;
    onNegative.noteOn.channel = -1;
    onNegative.noteOn.pitch = 300;
    onNegative.noteOn.velocity = 2.0f;
    Event off{};
    off.type = Event::kNoteOffEvent;
    off.noteOff = {2, -5, 0.0f, -1, 0.0f};
    Event poly{};
    poly.type = Event::kPolyPressureEvent;
    poly.polyPressure = {15, 64, 1.0f, -1};
    // In the polyphonic pressure row the value is the note, 60, and value2 the pressure, 30. The
    // last row has channel 16, the first one out of range, and falls back to channel 0.
    const Case cases[] = {
        {on, {0x90, 60, 64}},
        {onNegative, {0x90, 127, 127}},
        {off, {0x82, 0, 0}},
        {poly, {0xAF, 64, 127}},
        {Legacy(kAfterTouch, 3, 90), {0xD3, 90, 0}},
        {Legacy(kPitchBend, 0, 0x12, 0x34), {0xE0, 0x12, 0x34}},
        {Legacy(kCtrlProgramChange, 0, 9), {0xC0, 9, 0}},
        {Legacy(kCtrlPolyPressure, 1, 60, 30), {0xA1, 60, 30}},
        {Legacy(74, 16, 100), {0xB0, 74, 100}},
    };
    for (const Case& c : cases)
    {
        CMIDIEvent midi;
        ASSERT_TRUE(VST3EventToMIDIEvent(c.event, midi)) << int(c.bytes[0]);
        EXPECT_EQ(Bytes(midi), c.bytes);
        // The size is 3 even for channel pressure and program change, whose third byte is just a
        // 0.
        EXPECT_EQ(midi.GetSize(), 3);
        EXPECT_EQ(midi.GetTimeStamp(), c.event.sampleOffset);
    }
}

TEST(VST3MIDIConversionTest, EventsWithoutAMidiForm)
{
    Event data{};
    data.type = Event::kDataEvent;
    Event chord{};
    chord.type = Event::kChordEvent;
    // Quarter frame is a system message and 200 is no MIDI controller number. A data event can
    // hold more than one MIDI event does, so it goes through SendDataEventBytes instead.
    for (const Event& event : {Legacy(kCtrlQuarterFrame, 0, 1), Legacy(200, 0, 1), data, chord})
    {
        CMIDIEvent midi;
        EXPECT_FALSE(VST3EventToMIDIEvent(event, midi)) << event.type;
    }
}

TEST(VST3MIDITargetTest, ChannelMessagesGoToTheList)
{
    CVST3EventList list(4096);
    CVST3MIDITarget target(&list);
    EXPECT_TRUE(target.ReceiveEvent(Midi({0x90, 60, 100}, 3.0)));
    // A refused message must leave the list alone, which the count of 1 below confirms.
    EXPECT_FALSE(target.ReceiveEvent(Midi({0xF8})));
    ASSERT_EQ(list.getEventCount(), 1);
    Event event;
    ASSERT_EQ(list.getEvent(0, event), kResultOk);
    EXPECT_EQ(event.sampleOffset, 3);

    // A target without a list refuses even a message that it could convert.
    CVST3MIDITarget detached(nullptr);
    EXPECT_FALSE(detached.ReceiveEvent(Midi({0x90, 60, 100})));
}

TEST(VST3MIDITargetTest, SysExFromThreeChunksIsOneDataEvent)
{
    CVST3EventList list(16);
    CVST3MIDITarget target(&list);
    // The result tells whether an event was added to the list, not whether the bytes were taken.
    // Chunks that open or continue a SysEx message return false although they are stored.
    EXPECT_FALSE(target.ReceiveEvent(Midi({0xF0, 1, 2, 3}, 1.0)));
    EXPECT_FALSE(target.ReceiveEvent(Midi({4, 5, 6, 7}, 2.0)));
    EXPECT_EQ(list.getEventCount(), 0);
    // Bytes after the end are dropped.
    EXPECT_TRUE(target.ReceiveEvent(Midi({8, 0xF7, 9, 9}, 3.5)));
    ASSERT_EQ(list.getEventCount(), 1);
    Event event;
    ASSERT_EQ(list.getEvent(0, event), kResultOk);
    EXPECT_EQ(event.type, Event::kDataEvent);
    // The data event takes its time from the chunk that ends the message, 3.5 cut to 3, and not
    // from the first chunk at 1.0.
    EXPECT_EQ(event.sampleOffset, 3);
    EXPECT_EQ(event.busIndex, 0);
    EXPECT_EQ(event.data.type, static_cast<uint32>(DataEvent::kMidiSysEx));
    // Four bytes from each of the first two chunks and two from the last, with the 0xF0 and 0xF7
    // included.
    ASSERT_EQ(event.data.size, 10u);
    const std::vector<uint8_t> whole(event.data.bytes, event.data.bytes + 10);
    EXPECT_EQ(whole, (std::vector<uint8_t>{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7}));
    // Not copied: the bytes are the target's own buffer.
    EXPECT_EQ(event.data.bytes, target.GetSysExBuffers().GetItem(0).GetData());
}

TEST(VST3MIDITargetTest, ChunkWithoutStartIsRefusedAndNewStartDropsTheOpenMessage)
{
    CVST3EventList list(16);
    CVST3MIDITarget target(&list);
    // Without a 0xF0 before it the chunk belongs to no message, and its closing 0xF7 does not make
    // it one.
    EXPECT_FALSE(target.ReceiveEvent(Midi({1, 2, 0xF7})));
    EXPECT_FALSE(target.IsInSysEx());

    EXPECT_FALSE(target.ReceiveEvent(Midi({0xF0, 1, 2, 3})));
    // A second 0xF0 before any 0xF7 starts afresh: the bytes 1, 2, 3 are lost and the finished
    // event holds 0xF0, 9, 0xF7. The count of 1 at the end shows that the abandoned message leaves
    // no buffer behind.
    EXPECT_FALSE(target.ReceiveEvent(Midi({0xF0, 9})));
    EXPECT_TRUE(target.ReceiveEvent(Midi({0xF7})));
    Event event;
    ASSERT_EQ(list.getEvent(0, event), kResultOk);
    EXPECT_EQ(std::vector<uint8_t>(event.data.bytes, event.data.bytes + event.data.size),
              (std::vector<uint8_t>{0xF0, 9, 0xF7}));
    EXPECT_EQ(target.GetSysExBuffers().GetCount(), 1);
}

TEST(VST3MIDITargetTest, EndProcessKeepsOnlyTheMessageUnderWay)
{
    CVST3EventList list(16);
    CVST3MIDITarget target(&list);
    target.ReceiveEvent(Midi({0xF0, 1, 0xF7}));
    target.ReceiveEvent(Midi({0xF0, 2, 3, 4}));
    // One buffer for the finished message and one for the message still open.
    ASSERT_EQ(target.GetSysExBuffers().GetCount(), 2);
    // Finished buffers go here, and the data events in the list point into them, so the list must
    // be read before this call and cleared before it is used again, as done below.
    target.EndProcess();
    ASSERT_EQ(target.GetSysExBuffers().GetCount(), 1);
    // The second byte is 2, so the buffer that stayed is the open message and not the finished
    // one.
    EXPECT_EQ(target.GetSysExBuffers().GetItem(0).GetData()[1], 2);
    EXPECT_TRUE(target.IsInSysEx());

    list.Clear();
    // A message may run over several process calls: the four bytes from before EndProcess and
    // these two make one event of six.
    EXPECT_TRUE(target.ReceiveEvent(Midi({5, 0xF7})));
    Event event;
    ASSERT_EQ(list.getEvent(0, event), kResultOk);
    EXPECT_EQ(std::vector<uint8_t>(event.data.bytes, event.data.bytes + event.data.size),
              (std::vector<uint8_t>{0xF0, 2, 3, 4, 5, 0xF7}));
    target.EndProcess();
    EXPECT_EQ(target.GetSysExBuffers().GetCount(), 0);
}

TEST(VST3MIDITargetTest, AFullListRefuses)
{
    // Room for two events, so the third note is refused and the first two stay.
    CVST3EventList list(2);
    CVST3MIDITarget target(&list);
    EXPECT_TRUE(target.ReceiveEvent(Midi({0x90, 60, 1})));
    EXPECT_TRUE(target.ReceiveEvent(Midi({0x90, 61, 1})));
    EXPECT_FALSE(target.ReceiveEvent(Midi({0x90, 62, 1})));
    EXPECT_EQ(list.getEventCount(), 2);
}

// The reverse direction: a data event is cut into pieces of four bytes, the size in which the
// SysEx tests above feed their longer chunks.
TEST(VST3MIDITargetTest, DataEventBecomesZeroPaddedFourByteEvents)
{
    const uint8 bytes[] = {0xF0, 1, 2, 3, 4, 0xF7};
    DataEvent data{sizeof(bytes), DataEvent::kMidiSysEx, bytes};
    Orrin::Audio::MIDI::CBufferMIDITarget out(8);
    SendDataEventBytes(data, 1034.0, out);
    const auto& events = out.GetEvents();
    ASSERT_EQ(events.GetCount(), 2);
    // Six bytes need two events. The second is filled up with zeros after 0xF7 and still has size
    // 4, so a receiver finds the end of the message by the 0xF7 and not by the size.
    const uint8_t expected[2][4] = {{0xF0, 1, 2, 3}, {4, 0xF7, 0, 0}};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(events.GetItem(i).GetSize(), 4);
        // Both pieces carry the time given to the call unchanged, so their order in the list is
        // what keeps the bytes in sequence.
        EXPECT_EQ(events.GetItem(i).GetTimeStamp(), 1034.0);
        EXPECT_EQ(std::vector<uint8_t>(events.GetItem(i).GetData(), events.GetItem(i).GetData() + 4),
                  std::vector<uint8_t>(expected[i], expected[i] + 4));
    }
}
