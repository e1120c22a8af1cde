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
// Registration counted per path across the process, for font files that
// several skins (or several instances of one skin) ship: the file is
// registered with the first acquisition and unregistered with the last
// release, so one skin going away never takes a font from another. Acquire
// answers whether the file is registered now (a failed registration is
// tried again by the next acquisition); every acquisition, successful or
// not, is balanced by one release. Thread-safe.
bool AcquireFontFile(const char* path);
void ReleaseFontFile(const char* path);
// How many acquisitions of the path are not released yet.
int GetFontFileAcquisitionCount(const char* path);

} // namespace Orrin::Graphics
