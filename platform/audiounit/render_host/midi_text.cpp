/*
 * Converts between MIDI events and lines of text, in both directions. Parsing takes a line apart
 * into words, checks each number against its own range and sorts the events at the end; one bad
 * line rejects the whole text and leaves no events. Formatting writes the numbers in decimal, so
 * "0 0x90 60 100" comes back as "0 144 60 100".
 */
#include "platform/audiounit/render_host/midi_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace StandIn::RenderHost {

namespace {

// A whole number in [0, limit], decimal or 0x hexadecimal.
bool ParseNumber(const std::string& word, uint64_t limit, uint64_t& value)
{
    // Signs are refused up front because strtoull accepts "-1" and wraps it to a huge positive
    // number.
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    // Overflow shows only in errno, and a successful call does not clear it.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base, which is what admits 0x90 beside 144.
    const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed > limit)
        return false;
    value = parsed;
    return true;
}

} // namespace

bool ParseMIDIText(const std::string& text, std::vector<MIDITextEvent>& events, std::string& error)
{
    events.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#')
            continue;
        uint64_t frame = 0;
        uint64_t status = 0;
        uint64_t data1 = 0;
        uint64_t data2 = 0;
        // A status byte has its top bit set; data bytes do not.
        if (fields.size() != 4 || !ParseNumber(fields[0], UINT32_MAX, frame) || !ParseNumber(fields[1], 0xFF, status) ||
            status < 0x80 || !ParseNumber(fields[2], 0x7F, data1) || !ParseNumber(fields[3], 0x7F, data2))
        {
            error = "MIDI line " + std::to_string(number) +
                    " is not \"frame status data1 data2\" with a status byte and two data bytes: " + line;
            events.clear();
            return false;
        }
        events.push_back(
            {frame, {static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)}});
    }
    // Senders walk the events once in frame order. Stability keeps events of one frame in the
    // order written, which matters for a controller change placed before its note.
    std::stable_sort(events.begin(), events.end(),
                     [](const MIDITextEvent& a, const MIDITextEvent& b) { return a.frame < b.frame; });
    return true;
}

std::string FormatMIDIText(const std::vector<MIDITextEvent>& events)
{
    std::string text;
    for (const MIDITextEvent& event : events)
    {
        text += std::to_string(event.frame);
        for (uint8_t byte : event.bytes)
            text += ' ' + std::to_string(byte);
        text += '\n';
    }
    return text;
}

} // namespace StandIn::RenderHost
