// Conversions between the framework's top-left coordinates (y downwards) and
// the bottom-left ones of views that are not flipped, of windows and screens.
// The last row is the reference, so row 0 of a height of 100 is native 99.
#pragma once

#include <algorithm>

namespace Orrin::GUI {

inline int FlipY(int y, int height)
{
    return std::max(height - 1, 0) - y;
}

// The native y of a rectangle at y of height h within the height.
inline int FlipRectY(int y, int rectHeight, int height)
{
    return std::max(height - 1, 0) - y - std::max(rectHeight - 1, 0);
}

inline double FlipY(double y, double height)
{
    return std::max(height - 1, 0.0) - y;
}

inline double FlipRectY(double y, double rectHeight, double height)
{
    return std::max(height - 1, 0.0) - y - std::max(rectHeight - 1, 0.0);
}

// Native sizes become framework sizes by adding 0.5 and truncating.
inline int RoundNativeLength(double length)
{
    return static_cast<int>(length + 0.5);
}

} // namespace Orrin::GUI
