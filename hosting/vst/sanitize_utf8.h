// Texts that hosted plug-ins hand back (names, labels, displayed values) are
// made valid UTF-8 before the rest of the system sees them.
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Audio::VSTHost {

// An empty text and a text that decodes as UTF-8 are left alone; otherwise
// every invalid sequence is replaced by U+FFFD.
void SanitizeUTF8(Core::CCharString& text);

} // namespace Orrin::Audio::VSTHost
