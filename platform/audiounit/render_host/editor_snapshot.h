// The render host's look at a plug-in's face: it asks the unit for its
// editor as a host does (the Cocoa UI property, the named factory class, the
// view it makes) and writes the view's picture as a PNG file.
#pragma once

#include <ostream>
#include <string>

#include "platform/audiounit/audio_component.h"

namespace StandIn::RenderHost {

// True when the file was written. Otherwise false with the reason on
// `errors`. Alerts shown while the editor opened (a skin that failed to
// load) go to `errors` either way.
bool WriteEditorSnapshot(AudioUnit unit, const std::string& file, std::ostream& errors);

} // namespace StandIn::RenderHost
