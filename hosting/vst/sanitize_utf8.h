// Texts that hosted plug-ins hand back (names, labels, displayed values) are
// made valid UTF-8 before the rest of the system sees them.
#pragma once

#include <array>
#include <cstddef>

#include "core/text/char_string.h"

namespace Orrin::Audio::VSTHost {

// An empty text and a text that decodes as UTF-8 are left alone; otherwise
// every invalid sequence is replaced by U+FFFD.
void SanitizeUTF8(Core::CCharString& text);

// The bytes a program name may have when it goes to a plug-in: plug-ins keep
// them in fixed arrays of this size.
inline constexpr size_t kProgramNameLength = 24;

// A program name from outside (a saved state, a preset file) as a plug-in may
// take it: valid UTF-8, cut on a character's boundary to kProgramNameLength
// bytes, terminated.
std::array<char, kProgramNameLength + 1> SanitizedProgramName(const char* name);

} // namespace Orrin::Audio::VSTHost
