// The component version an Audio Unit reports, packed from the product's
// version text: major << 16 | minor << 8 | patch, one byte each.
//
// "a.b.c" (two dots or more) takes the first three numbers. "a.b" (or "a")
// reads the second part digit by digit, one byte each from bit 8 down, so a
// two-digit minor doubles as minor and patch: "1.23" reads as 1.2.3, "1.05"
// as 1.0.5 and "1.5" as 1.5.0. Digits past the second are ignored there, and
// every field is held to 0-255 so that no number spills into its neighbour.
#pragma once

#include <cstdint>

namespace OrrinExt::AUPlugin {

// 0 for a null or empty text; a part without leading digits counts as 0.
uint32_t VersionFromText(const char* text);

} // namespace OrrinExt::AUPlugin
