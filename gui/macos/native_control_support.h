// Small helpers the native controls share: fonts handed to Cocoa and the
// rule that a font much larger or smaller than the default needs a square
// bezel.
#pragma once

#include "graphics/font.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI::Private {

// The font's platform font as the NSFont it is; nil for none.
inline id AsNativeFontObject(const Graphics::IFont* font)
{
    return font ? static_cast<id>(const_cast<void*>(static_cast<const void*>(font->GetNativeFont()))) : nil;
}

// Whether the font's size differs from the default font's by more than a
// point.
bool DiffersFromDefaultFontSize(const Graphics::IFont& font);

// Sends the text (UTF-8, null as empty) with the setter.
void SendText(id object, const char* setter, const char* text);

} // namespace Orrin::GUI::Private
