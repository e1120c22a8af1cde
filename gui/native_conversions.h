// Conversions between the framework's values and the application kit's
// colours and strings. Colours are 24-bit RGB, red in the lowest byte.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

// A retained calibrated colour, opaque.
id MakeNSColor(uint32_t rgb);
// A colour that is not RGB (a pattern) is drawn into one pixel and that
// pixel read; 0 when even that fails.
uint32_t NSColorToRGB(id color);
// 0 text, 1 text background, 2 window background, 3 control background;
// black for any other index.
uint32_t GetSystemColor(int index);
// The packed form above and the framework's colour, both ways.
Core::CColor ColorFromRGB(uint32_t rgb);
uint32_t RGBFromColor(const Core::CColor& color);
// A new (retained) string, empty for null.
id MakeNSString(const char* text);

} // namespace Orrin::GUI
