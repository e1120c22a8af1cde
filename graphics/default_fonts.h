// The process's default and system user-interface fonts, and the font files
// that skins ship, registered for the process.
#pragma once

#include "graphics/font.h"

namespace Orrin::Graphics {

// The system UI font, made once; each call returns it with one more retain,
// which the caller releases.
CTFontRef GetUIFont();
// A shared font with the UI font's description, kept for the process.
IFont* GetDefaultFont();
const IFontDescription& GetDefaultFontDescription();

// False when the path cannot be made into a URL or holds no font.
bool RegisterFontFile(const char* path);
void UnregisterFontFile(const char* path);

} // namespace Orrin::Graphics
