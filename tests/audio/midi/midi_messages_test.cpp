/*
 * Checks the free functions that read and write the fields of a MIDI message, and how an event is
 * copied. Event() builds an event from literal bytes, and Bytes() takes all four back out whatever
 * the size says, so a test also sees what lies past the size. Two tables cover chosen messages,
 * one for readers and one for writers. A sweep over first bytes and sizes then checks the rules
 * that link them, and CNoDataEvent covers a null data pointer.
 */
#include "audio/midi/midi_messages.h"

#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace Orrin::Audio::MIDI {
namespace {

// Initialisers left out of `bytes` become zero. The size is set apart from the four-byte copy, so
// a row can claim 0, -3 or 9 bytes and still have known contents.
CMIDIEvent Event(std::array<uint8_t, 4> bytes, int32_t size = 3)
{
    CMIDIEvent event;
    std::memcpy(event.GetData(), bytes.data(), 4);
    event.SetSize(size);
    return event;
}

std::array<uint8_t, 4> Bytes(const IConstMIDIEvent& event)
{
    std::array<uint8_t, 4> bytes;
    std::memcpy(bytes.data(), event.GetData(), 4);
    return bytes;
}

// An event that has no bytes to give.
class CNoDataEvent : public IMIDIEvent
{
public:
    // A size of 3 with null data means that a size check alone would let a reader or writer
    // through to the null pointer; the pointer has to be checked as well.
    int32_t GetSize() const override { return 3; }
    const uint8_t* GetData() const override { return nullptr; }
    double GetTimeStamp() const override { return 0; }
    int32_t GetTag() const override { return -1; }
    void SetSize(int32_t) override {}
    uint8_t* GetData() override { return nullptr; }
    void SetTimeStamp(double) override {}
    void SetTag(int32_t) override {}
};

TEST(MIDIMessages, ReadersByCase)
{
    // Every reader runs on every row, whatever the message type, so GetNoteNumber gives 7 for a
    // change of controller 7. A first byte below 0x80 counts as sysex data, and a 0xF7 inside the
    // size makes the type kSysExEnd even when it is not the first byte.
    const struct
    {
        const char* name;
        CMIDIEvent event;
        EMIDIMessageType type;
        // 1 to 16, or 0 for none. It is the low four bits plus one, so 0x92 gives 2 + 1 = 3, and
        // 0xF2 gives 3 as well although it is a system message.
        int channel;
        bool sysEx;
        int byte1; // what the byte-1 readers give
        int byte2; // what the byte-2 readers give
        // Byte 2 times 128 plus byte 1, less 8192: 0x00 0x40 gives 64 * 128 + 0 - 8192 = 0, the
        // centre. An event too short for both bytes also gives 0, so a missing value looks like a
        // centred wheel.
        int pitchWheel;
    } cases[] = {
        {"default event", CMIDIEvent(), kUnknown, 0, true, 0, 0, -8192},
        {"note-on", Event({0x92, 0x3C, 0x64}), kNoteOn, 3, false, 60, 100, 0x64 * 128 + 0x3C - 8192},
        {"note-off ch 16", Event({0x8F, 0x01, 0x02}), kNoteOff, 16, false, 1, 2, 2 * 128 + 1 - 8192},
        {"aftertouch", Event({0xA0, 5, 6}), kNoteAfterTouch, 1, false, 5, 6, 6 * 128 + 5 - 8192},
        {"control change", Event({0xB4, 7, 127}), kControlChange, 5, false, 7, 127, 127 * 128 + 7 - 8192},
        {"program change", Event({0xC1, 9, 0}, 2), kProgramChange, 2, false, 9, -1, 0},
        {"channel aftertouch", Event({0xD2, 33, 0}, 2), kChannelAfterTouch, 3, false, 33, -1, 0},
        {"pitch centre", Event({0xE0, 0x00, 0x40}), kPitchWheel, 1, false, 0, 64, 0},
        {"pitch top", Event({0xE0, 0x7F, 0x7F}), kPitchWheel, 1, false, 127, 127, 8191},
        {"pitch bottom", Event({0xE0, 0x00, 0x00}), kPitchWheel, 1, false, 0, 0, -8192},
        {"sysex start", Event({0xF0, 0x7E, 0x01, 0x02}, 4), kSysExStart, 0, true, 0x7E, 0x01, 0x01 * 128 + 0x7E - 8192},
        {"sysex end chunk", Event({0x7E, 0x01, 0xF7, 0x00}, 4), kSysExEnd, 0, true, 0x01, 0x77, 0x77 * 128 + 1 - 8192},
        {"sysex middle chunk", Event({0x01, 0x02, 0x03, 0x04}, 4), kUnknown, 0, true, 2, 3, 3 * 128 + 2 - 8192},
        {"0xF7 alone", Event({0xF7, 0, 0}), kSysExEnd, 0, true, 0, 0, -8192},
        {"0xF7 beyond the size", Event({0x01, 0x02, 0xF7, 0x00}, 2), kUnknown, 0, true, 2, -1, 0},
        {"clock", Event({0xF8, 0, 0}, 1), kClock, 0, false, -1, -1, 0},
        {"start", Event({0xFA, 0, 0}, 1), kStart, 0, false, -1, -1, 0},
        {"continue", Event({0xFB, 0, 0}, 1), kContinue, 0, false, -1, -1, 0},
        {"stop", Event({0xFC, 0, 0}, 1), kStop, 0, false, -1, -1, 0},
        {"song position", Event({0xF2, 1, 2}), kSongPositionPointer, 3, false, 1, 2, 2 * 128 + 1 - 8192},
        {"quarter frame", Event({0xF1, 0x35, 0}, 2), kQuarterFrame, 2, false, 0x35, -1, 0},
        {"0xF9", Event({0xF9, 0, 0}), kUnknown, 10, false, 0, 0, -8192},
        {"0xFE", Event({0xFE, 0, 0}, 1), kUnknown, 0, false, -1, -1, 0},
        {"size 2", Event({0xB0, 7, 100}, 2), kControlChange, 1, false, 7, -1, 0},
        {"size 0", Event({0x93, 7, 100}, 0), kNoteOn, 4, false, -1, -1, 0},
        {"negative size", Event({0x93, 7, 100}, -3), kNoteOn, 4, false, -1, -1, 0},
        {"size above four", Event({0x01, 0x02, 0x03, 0xF7}, 9), kSysExEnd, 0, true, 2, 3, 3 * 128 + 2 - 8192},
        {"data bytes are masked", Event({0x90, 0xBC, 0xE4}), kNoteOn, 1, false, 60, 100, 100 * 128 + 60 - 8192},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetMessageType(c.event), c.type);
        EXPECT_EQ(GetChannel(c.event), c.channel);
        EXPECT_EQ(IsSysEx(c.event), c.sysEx);
        EXPECT_EQ(GetNoteNumber(c.event), c.byte1);
        EXPECT_EQ(GetControlNumber(c.event), c.byte1);
        EXPECT_EQ(GetProgramNumber(c.event), c.byte1);
        EXPECT_EQ(GetChannelAfterTouchValue(c.event), c.byte1);
        EXPECT_EQ(GetNoteVelocity(c.event), c.byte2);
        EXPECT_EQ(GetControlValue(c.event), c.byte2);
        EXPECT_EQ(GetPitchWheelValue(c.event), c.pitchWheel);
    }
}

TEST(MIDIMessages, WritersByCase)
{
    using Bytes4 = std::array<uint8_t, 4>;
    const struct
    {
        const char* name;
        CMIDIEvent event;
        void (*write)(IMIDIEvent&);
        // All four bytes, so that a write past the size is caught. A channel type replaces only
        // the upper four bits (0x92 becomes 0xB2), a system type the whole byte (0x92 becomes
        // 0xFC), and an unknown type or a channel outside 1 to 16 changes nothing.
        Bytes4 expected;
    } cases[] = {
        {"control change keeps the channel", Event({0x92, 1, 2}),
         [](IMIDIEvent& e) { SetMessageType(e, kControlChange); }, {0xB2, 1, 2, 0}},
        {"each channel type", Event({0x05, 0, 0}), [](IMIDIEvent& e) { SetMessageType(e, kChannelAfterTouch); },
         {0xD5, 0, 0, 0}},
        {"stop replaces the byte", Event({0x92, 1, 2}), [](IMIDIEvent& e) { SetMessageType(e, kStop); },
         {0xFC, 1, 2, 0}},
        {"quarter frame", Event({0x92, 1, 2}), [](IMIDIEvent& e) { SetMessageType(e, kQuarterFrame); },
         {0xF1, 1, 2, 0}},
        {"unknown writes nothing", Event({0x92, 1, 2}), [](IMIDIEvent& e) { SetMessageType(e, kUnknown); },
         {0x92, 1, 2, 0}},
        {"out of range writes nothing", Event({0x92, 1, 2}), [](IMIDIEvent& e) { SetMessageType(e, -1); },
         {0x92, 1, 2, 0}},
        {"channel 16", Event({0xB0, 0, 0}), [](IMIDIEvent& e) { SetChannel(e, 16); }, {0xBF, 0, 0, 0}},
        {"channel 17", Event({0xB0, 0, 0}), [](IMIDIEvent& e) { SetChannel(e, 17); }, {0xB0, 0, 0, 0}},
        {"channel 0", Event({0xB5, 0, 0}), [](IMIDIEvent& e) { SetChannel(e, 0); }, {0xB5, 0, 0, 0}},
        {"channel on size 0", Event({0xB5, 0, 0}, 0), [](IMIDIEvent& e) { SetChannel(e, 2); }, {0xB1, 0, 0, 0}},
        {"note and velocity masked", Event({0x90, 0, 0}),
         [](IMIDIEvent& e) {
             SetNoteNumber(e, 0x80 + 60);
             SetNoteVelocity(e, 100);
         },
         {0x90, 60, 100, 0}},
        {"size 2 ignores byte-2 writers", Event({0xB0, 0, 0}, 2),
         [](IMIDIEvent& e) {
             SetControlNumber(e, 7);
             SetControlValue(e, 99);
             SetNoteVelocity(e, 99);
         },
         {0xB0, 7, 0, 0}},
        {"size 1 ignores every data writer", Event({0xC0, 0, 0}, 1),
         [](IMIDIEvent& e) {
             SetProgramNumber(e, 5);
             SetChannelAfterTouchValue(e, 5);
         },
         {0xC0, 0, 0, 0}},
        {"built in any order", Event({0, 0, 0}),
         [](IMIDIEvent& e) {
             // Starts from a zero status byte: SetChannel(10) makes it 0x09, and SetMessageType
             // then puts 0xB0 above that for 0xB9. The order is free only because each writer
             // leaves the other's half of the byte alone.
             SetControlValue(e, 64);
             SetChannel(e, 10);
             SetControlNumber(e, 1);
             SetMessageType(e, kControlChange);
         },
         {0xB9, 1, 64, 0}},
    };
    for (const auto& c : cases)
    {
        CMIDIEvent event = c.event;
        c.write(event);
        EXPECT_EQ(Bytes(event), c.expected) << c.name;
        EXPECT_EQ(event.GetSize(), c.event.GetSize()) << c.name;
    }
}

TEST(MIDIMessages, AnEventWithoutBytesReadsAsNothingAndIgnoresWriters)
{
    CNoDataEvent event;
    EXPECT_EQ(GetMessageType(event), kUnknown);
    EXPECT_EQ(GetChannel(event), 0);
    EXPECT_FALSE(IsSysEx(event));
    EXPECT_EQ(GetNoteNumber(event), -1);
    EXPECT_EQ(GetNoteVelocity(event), -1);
    EXPECT_EQ(GetControlValue(event), -1);
    EXPECT_EQ(GetPitchWheelValue(event), 0);
    SetMessageType(event, kNoteOn);
    SetChannel(event, 3);
    SetNoteNumber(event, 1);
    SetControlValue(event, 1);

    // Copying through the interface must cope with null data too: the copy gets four zero bytes.
    const CMIDIEvent copy(event);
    EXPECT_EQ(Bytes(copy), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// Every first byte with sizes 0 to 4 and the other bytes set to 0xFF, so that a
// function looking past the size would see a byte it must not.
TEST(MIDIMessages, PropertiesHoldForEveryFirstByteAndSize)
{
    for (int size = 0; size <= 4; ++size)
        for (int status = 0; status < 256; ++status)
        {
            SCOPED_TRACE("size " + std::to_string(size) + " status " + std::to_string(status));
            // The filler 0xF7 does two jobs: it is the sysex end byte that decides the type, and
            // masked to seven bits it reads as 0x77, so an unmasked read would show.
            const CMIDIEvent event = Event({static_cast<uint8_t>(status), 0xF7, 0xF7, 0xF7}, size);

            const EMIDIMessageType type = GetMessageType(event);
            // These bounds, and the loop over channel types below, rely on the enum order:
            // kNoteOff lowest, the channel types in one run up to kChannelAfterTouch, kUnknown
            // highest.
            ASSERT_GE(type, kNoteOff);
            ASSERT_LE(type, kUnknown);
            const int channel = GetChannel(event);
            ASSERT_GE(channel, 0);
            ASSERT_LE(channel, 16);
            if (status >= 0x80 && status < 0xF0)
            {
                EXPECT_LE(type, kChannelAfterTouch);
                EXPECT_EQ(channel, (status & 0x0F) + 1);
            }
            // A 0xF7 only counts for the type when it lies within the size.
            if (status < 0x80 || (status >= 0xF3 && status <= 0xF6) || status == 0xF9 || status >= 0xFD)
            {
                // These first bytes name no type themselves, so the answer comes from the bytes
                // after them. At size 1 the nearest 0xF7 lies outside and the type is unknown; at
                // size 2 it is inside.
                EXPECT_EQ(type, size >= 2 ? kSysExEnd : kUnknown);
            }

            const bool sysEx = IsSysEx(event);
            EXPECT_EQ(sysEx, size > 0 && (status < 0x80 || status == 0xF0 || status == 0xF7));
            if (sysEx)
            {
                EXPECT_EQ(channel, 0);
            }

            // Readers answer -1 exactly below the size they need, else seven bits.
            EXPECT_EQ(GetNoteNumber(event), size >= 2 ? 0x77 : -1);
            EXPECT_EQ(GetControlValue(event), size >= 3 ? 0x77 : -1);
            const int pitch = GetPitchWheelValue(event);
            EXPECT_EQ(pitch, size >= 3 ? 0x77 * 128 + 0x77 - 8192 : 0);

            // A channel type written keeps the channel; writing the type read
            // back leaves a known status byte as it was.
            CMIDIEvent written = event;
            // kSysExEnd is left out because it may come from a later byte: with 0x05 first and
            // size 2 the type is kSysExEnd, though the first byte is not 0xF7.
            if (type != kUnknown && type != kSysExEnd)
            {
                SetMessageType(written, type);
                EXPECT_EQ(written.GetData()[0], status);
            }
            for (int t = kNoteOff; t <= kChannelAfterTouch; ++t)
            {
                CMIDIEvent typed = event;
                SetMessageType(typed, t);
                // Holds at size 0 too: unlike the data bytes, a channel status byte is read and
                // written without regard to the size.
                EXPECT_EQ(GetMessageType(typed), t);
                EXPECT_EQ(typed.GetData()[0] & 0x0F, status & 0x0F);
            }

            // Writers never touch a byte at or beyond the size.
            CMIDIEvent data = event;
            // Both values exceed seven bits: 0x1FF is cut to 0x7F and 0x155 to 0x55.
            SetNoteNumber(data, 0x1FF);
            SetNoteVelocity(data, 0x155);
            const std::array<uint8_t, 4> bytes = Bytes(data);
            EXPECT_EQ(bytes[1], size >= 2 ? 0x7F : 0xF7);
            EXPECT_EQ(bytes[2], size >= 3 ? 0x55 : 0xF7);
            EXPECT_EQ(bytes[3], 0xF7);
            EXPECT_EQ(bytes[0], status);
        }
}

TEST(MIDIEvent, CopiesCarryAllFourBytesAndTheTagWhateverTheSize)
{
    // The fourth byte, 0xAB, lies outside the default size of 3, so a copy that went by the size
    // would lose it.
    CMIDIEvent event = Event({0x90, 1, 2, 0xAB});
    event.SetTimeStamp(12.5);
    event.SetTag(77);
    const CMIDIEvent copy = event;
    // Seen as an interface, the event can be copied only through what the interface offers, not by
    // the class's own copy constructor.
    const IConstMIDIEvent& asInterface = event;
    const CMIDIEvent fromInterface(asInterface);
    CMIDIEvent assigned;
    assigned = asInterface;
    // A const view gives the three pointers in the list below the same type; without it the braced
    // list could not be deduced.
    const CMIDIEvent& assignedView = assigned;
    for (const CMIDIEvent* e : {&copy, &fromInterface, &assignedView})
    {
        EXPECT_EQ(Bytes(*e), (std::array<uint8_t, 4>{0x90, 1, 2, 0xAB}));
        EXPECT_EQ(e->GetSize(), 3);
        EXPECT_EQ(e->GetTimeStamp(), 12.5);
        EXPECT_EQ(e->GetTag(), 77);
    }
    const CMIDIEvent fresh;
    EXPECT_EQ(fresh.GetTag(), -1);
    EXPECT_EQ(fresh.GetSize(), 3);
    EXPECT_EQ(fresh.GetTimeStamp(), 0.0);
}

} // namespace
} // namespace Orrin::Audio::MIDI
