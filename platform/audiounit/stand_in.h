// Controls of the AudioToolbox stand-in for hosts and tests: components served
// by an older Component Manager entry, and the count of open instances.
#pragma once

#include "platform/audiounit/audio_toolbox.h"

namespace StandIn::AudioToolbox {

// Registers a component served by an older entry: AudioComponentInstanceNew
// sends it the open selector with the new instance as the only argument,
// AudioComponentInstanceDispose the close selector, and every other call
// reaches it with the instance's storage.
AudioComponent RegisterComponentEntry(const AudioComponentDescription* description, UInt32 version,
                                      ComponentRoutine entry);

// Typed form for an entry whose second parameter is its instance class.
template <typename Instance>
AudioComponent RegisterComponentEntry(const AudioComponentDescription* description, UInt32 version,
                                      OSStatus (*entry)(ComponentParameters*, Instance*))
{
    return RegisterComponentEntry(description, version, reinterpret_cast<ComponentRoutine>(entry));
}

// Instances made by AudioComponentInstanceNew and not yet disposed of.
long GetOpenInstanceCount();

} // namespace StandIn::AudioToolbox
