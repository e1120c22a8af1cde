// Texts between the host (UTF-8) and VST 3 plug-ins (UTF-16). Plug-ins are
// outside our control, so both directions replace invalid sequences (a lone
// surrogate, a broken UTF-8 byte run) with U+FFFD instead of failing, and
// reading a plug-in's fixed-size buffer stops at its end even when the
// plug-in wrote no terminator.
#pragma once

#include <string>

#include "core/text/char_string.h"
#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

// The text up to its terminator or `maxUnits` code units, whichever comes
// first; null reads as empty.
Core::CCharString UTF16ToUTF8(const char16_t* text, int maxUnits);

// The whole text; null reads as empty.
std::u16string UTF8ToUTF16(const char* text);

// Writes `text` into a plug-in's buffer of `units` code units, cut at a
// character boundary so that the terminator always fits.
void UTF8ToUTF16(const char* text, char16_t* buffer, int units);

inline Core::CCharString String128ToUTF8(const OrrinVST3::Vst::String128 text)
{
    return UTF16ToUTF8(text, 128);
}

} // namespace Orrin::Audio::VST3Host
