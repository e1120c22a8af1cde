/*
 * Compares a font's size with the default and sends C strings to Cocoa setters.
 */
#include "gui/macos/native_control_support.h"

#include <cmath>

#include "graphics/default_fonts.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"

namespace Orrin::GUI::Private {

bool DiffersFromDefaultFontSize(const Graphics::IFont& font)
{
    const Graphics::IFont* defaultFont = Graphics::GetDefaultFont();
    if (!defaultFont)
        return false;
    // A difference of exactly one point doesn't count: against a default of 13, 14 gives false and
    // 15 true.
    return std::fabs(font.GetFontSize(nullptr) - defaultFont->GetFontSize(nullptr)) > 1.0;
}

void SendText(id object, const char* setter, const char* text)
{
    id string = MakeNSString(text);
    objc_msgSend<void, id>(object, Selector(setter), string);
    objc_release(string);
}

} // namespace Orrin::GUI::Private
