// MIDI as text for the command-line render host. Input: one event a line,
// "frame status data1 data2" (decimal or 0x hexadecimal; the frame counts
// from the start of the render); blank lines and lines starting with '#' are
// skipped. Output: one event a line, the frame followed by the event's bytes
// in decimal, so an output file reads back as input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace StandIn::RenderHost {

struct MIDITextEvent
{
    uint64_t frame = 0;
    std::vector<uint8_t> bytes;
};

// The events sorted by frame (stable), or false with a message naming the
// first bad line.
bool ParseMIDIText(const std::string& text, std::vector<MIDITextEvent>& events, std::string& error);
std::string FormatMIDIText(const std::vector<MIDITextEvent>& events);

} // namespace StandIn::RenderHost
