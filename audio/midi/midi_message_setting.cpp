/*
 * Turns a table index into its stored name and a stored name back into its index, so streams hold
 * text while the settings hold numbers.
 */
#include "audio/midi/midi_message_setting.h"

#include <cstring>
#include <memory>

namespace Orrin::Audio::Plugin {

int FindMIDISettingName(const char* name, const char* const* names, int count)
{
    // Exact, case-sensitive comparison; if a name occurs twice, the lowest index wins.
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp(name, names[i]) == 0)
            return i;
    }
    return -1;
}

bool ReadMIDISettingName(const Serialization::IReadDataStream& stream, const char* key, const char* const* names,
                         int count, int& index)
{
    char* text = nullptr;
    if (!stream.ReadString(key, text))
        return false;
    // Takes ownership of the text, so delete[] runs on both returns below.
    std::unique_ptr<char[]> holder(text);
    const int found = text ? FindMIDISettingName(text, names, count) : -1;
    if (found < 0)
        return false;
    index = found;
    return true;
}

bool WriteMIDISettingName(Serialization::IWriteDataStream& stream, const char* key, const char* const* names,
                          int count, int index)
{
    return index >= 0 && index < count && stream.WriteString(key, names[index]);
}

} // namespace Orrin::Audio::Plugin
