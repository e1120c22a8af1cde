// Internal to the CoreText stand-in: the fonts of the process (a fontconfig
// configuration of our own over a fixed list of files plus the registered
// ones), the faces found in it, and their loading through FreeType.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/coregraphics/ct_font.h"

namespace StandIn::CoreText {

struct FaceMatch
{
    std::string file;
    int index = 0;
    std::string family;
    // What the face itself is.
    CTFontSymbolicTraits traits = 0;
};

// The face a name stands for: a family's regular face, or the face of that
// full or PostScript name; the fallback family's regular face for an unknown
// name.
FaceMatch FindFaceByName(const std::string& name);
// The family's face closest to the traits.
FaceMatch FindFaceInFamily(const std::string& family, CTFontSymbolicTraits traits);
std::string UIFontFamily();

// A new cairo face over the file's face, loaded without hinting, that
// synthesises what `wanted` asks and the face lacks; null on failure.
cairo_font_face_t* LoadFace(const FaceMatch& face, CTFontSymbolicTraits wanted);

// The cairo face of a graphics font (not a new reference); null for null.
cairo_font_face_t* CairoFaceOf(CGFontRef font);

bool RegisterFontFile(const std::string& path);
bool UnregisterFontFile(const std::string& path);

} // namespace StandIn::CoreText
