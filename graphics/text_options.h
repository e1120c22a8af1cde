// How a text is placed in its rectangle: a 24-byte block that text drawers
// copy in and out as a whole.
#pragma once

#include <cstdint>

namespace Orrin::Graphics {

struct STextOptions
{
    static constexpr uint8_t kSingleLine = 1 << 0;
    static constexpr uint8_t kWordBreak = 1 << 1;

    uint8_t flags = kSingleLine;
    // 0 top, 1 centre, 2 bottom.
    int32_t verticalAlignment = 1;
    // 0 left, 1 centre, 2 right.
    int32_t horizontalAlignment = 1;
    // Degrees.
    double angle = 0;
};

static_assert(sizeof(STextOptions) == 24);

} // namespace Orrin::Graphics
