/*
 * Overwrites the leading entries of one settings list with another's, leaving target entries past
 * the shorter count as they were.
 */
#include "audio/plugin/midi_cc_settings_copy.h"

#include <algorithm>

namespace Orrin::Audio::Plugin {

void CopyMIDICCSettings(const Containers::IConstVector<IMIDICCSetting>& source,
                        Containers::IVector<IMIDICCSetting>& target)
{
    // With 5 source and 3 target entries, indices 0 to 2 are copied.
    const int count = std::min(source.GetCount(), target.GetCount());
    for (int i = 0; i < count; ++i)
    {
        const IMIDICCSetting& from = source.GetItem(i);
        IMIDICCSetting& to = target.GetItem(i);
        // The same object in both lists already holds these values.
        if (&from == &to)
            continue;
        to.SetType(from.GetType());
        to.SetChannel(from.GetChannel());
        to.SetMidiEnabled(from.IsMidiEnabled());
        to.SetAutomationEnabled(from.IsAutomationEnabled());
        to.SetNumber(from.GetNumber());
        to.SetCurve(from.GetCurve());
        to.SetMax(from.GetMax());
        to.SetMin(from.GetMin());
    }
}

} // namespace Orrin::Audio::Plugin
