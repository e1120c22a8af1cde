// Copies MIDI CC settings from one list to another, entry by entry over the
// shorter of the two counts, field by field through the setters (type,
// channel, MIDI enabled, automation enabled, number, curve, max, min), so each
// real change fires the target entry's change event.
#pragma once

#include "audio/midi/midi_cc_setting.h"
#include "core/containers/vector_views.h"

namespace Orrin::Audio::Plugin {

void CopyMIDICCSettings(const Containers::IConstVector<IMIDICCSetting>& source,
                        Containers::IVector<IMIDICCSetting>& target);

} // namespace Orrin::Audio::Plugin
