/*
 * Checks that MIDI events written as text, a frame and three bytes to a line, are parsed into
 * frame order and formatted back to an equal list. Both directions work on strings, so no file is
 * touched, and the round trip hands the formatter's output to the parser again.
 */
#include "platform/audiounit/render_host/midi_text.h"

#include <gtest/gtest.h>

namespace {

using StandIn::RenderHost::FormatMIDIText;
using StandIn::RenderHost::MIDITextEvent;
using StandIn::RenderHost::ParseMIDIText;

TEST(MIDITextTest, EventsAreReadInFrameOrderAndWrittenBackAsTheyWereRead)
{
    std::vector<MIDITextEvent> events;
    std::string error;
    // The 700 line comes first in the text and last in the result, so the parser has to sort, and
    // do so stably for the two events at frame 5.
    ASSERT_TRUE(ParseMIDIText("# a comment\n\n700 0x80 60 0\n  5\t0x90 0x3C 127\n5 176 7 100\n", events, error));
    ASSERT_EQ(events.size(), 3u);
    // Same frame: the file's order stays.
    EXPECT_EQ(events[0].frame, 5u);
    EXPECT_EQ(events[0].bytes, (std::vector<uint8_t>{0x90, 60, 127}));
    EXPECT_EQ(events[1].bytes, (std::vector<uint8_t>{176, 7, 100}));
    EXPECT_EQ(events[2].frame, 700u);
    // Hex input comes back as decimal: 0x90 0x3C is written as 144 60.
    EXPECT_EQ(FormatMIDIText(events), "5 144 60 127\n5 176 7 100\n700 128 60 0\n");

    std::vector<MIDITextEvent> again;
    ASSERT_TRUE(ParseMIDIText(FormatMIDIText(events), again, error));
    EXPECT_EQ(FormatMIDIText(again), FormatMIDIText(events));
}

TEST(MIDITextTest, ABadLineIsNamedAndNothingIsKept)
{
    const struct
    {
        const char* text;
        const char* line;
    } cases[] = {
        {"0 0x90 60\n", "line 1"},           // too few fields
        {"0 0x90 60 1 2\n", "line 1"},       // too many
        {"0 0x90 60 1\n0 60 60 1\n", "line 2"}, // a data byte where the status goes
        {"0 0x90 128 1\n", "line 1"},        // data byte out of range
        {"0 0x100 1 1\n", "line 1"},         // status out of range
        {"-1 0x90 60 1\n", "line 1"},        // negative frame
        {"x 0x90 60 1\n", "line 1"},
        {"10k 0x90 60 1\n", "line 1"},
    };
    for (const auto& c : cases)
    {
        // One event is put in beforehand, so an empty list afterwards shows that a failed parse
        // clears it.
        std::vector<MIDITextEvent> events{{1, {0x90, 1, 1}}};
        std::string error;
        EXPECT_FALSE(ParseMIDIText(c.text, events, error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << error;
        EXPECT_TRUE(events.empty()) << c.text;
    }
}

} // namespace
