// Stand-in for CoreText's font manager. The process's fonts are the six
// files of the DejaVu core set, by name, from the system's font folder (a
// configuration of our own, so other fonts on the machine never take part;
// StandIn::CoreText::SetFontFiles replaces the set), plus the files
// registered here.
#pragma once

#include "platform/corefoundation/cf_url.h"

typedef uint32_t CTFontManagerScope;
inline constexpr CTFontManagerScope kCTFontManagerScopeNone = 0;
inline constexpr CTFontManagerScope kCTFontManagerScopeProcess = 1;

// The fonts of the file become available to this process. False, with no
// error object ever made, for a scope other than the process, a file holding
// no font, or one already registered.
bool CTFontManagerRegisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error);
// False when the file was not registered. Fonts made from it stay usable.
bool CTFontManagerUnregisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error);
