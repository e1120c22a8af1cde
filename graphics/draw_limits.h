// What the draw surface accepts from callers. Values outside these bounds
// either put cairo's context in its permanent error state, abort the process
// in cairo's assertions, or make cairo work for minutes (an arc of radius
// 1e60 is cut into more segments than can ever be drawn). The surface ignores
// such values; the script API turns them into script exceptions first.
#pragma once

#include <cmath>

namespace Orrin::Graphics {

// cairo keeps device coordinates in 24.8 fixed point: nothing beyond this
// magnitude can be drawn where it was meant to be.
inline constexpr double kMaxDrawCoordinate = 8388608.0;
// Font sizes in user units, and the size a font may reach on the device
// after the transform (FreeType refuses sizes from about 65536 pixels).
inline constexpr double kMaxFontSize = 10000.0;
inline constexpr double kMaxDeviceFontSize = 32768.0;
// Arcs sweeping more than this are cut down by whole pairs of turns, which
// leaves what they cover and their winding parity as they were.
inline constexpr double kMaxArcSweepDegrees = 4 * 360.0;
// Bitmaps made on request: cairo draws on no image wider or higher than
// kMaxBitmapSide, and more pixels than this take memory nobody asked for.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr long long kMaxBitmapPixels = 1LL << 26;
// Saved states kept on one surface; deeper saves are counted but not kept.
inline constexpr int kMaxSavedStates = 1024;

// Largest cairo enumeration values: cairo asserts on anything beyond.
inline constexpr int kMaxBlendMode = 28;   // the last of the HSL operators
inline constexpr int kMaxAntialias = 6;    // best
inline constexpr int kMaxFillRule = 1;     // even-odd
inline constexpr int kMaxLineCap = 2;      // square
inline constexpr int kMaxLineJoin = 2;     // bevel
inline constexpr int kMaxFontSlant = 2;    // oblique
inline constexpr int kMaxFontWeight = 1;   // bold
inline constexpr int kMaxPatternExtend = 3;  // pad
inline constexpr int kMaxPatternFilter = 5;  // gaussian

inline bool IsInEnumRange(int value, int last)
{
    return value >= 0 && value <= last;
}

inline bool IsDrawableCoordinate(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxDrawCoordinate;
}

template <typename... T>
bool AreDrawableCoordinates(T... values)
{
    return (IsDrawableCoordinate(values) && ...);
}

inline bool IsValidFontSize(double size)
{
    return std::isfinite(size) && size >= 0 && size <= kMaxFontSize;
}

inline bool IsValidLineWidth(double width)
{
    return std::isfinite(width) && width >= 0 && width <= kMaxDrawCoordinate;
}

} // namespace Orrin::Graphics
