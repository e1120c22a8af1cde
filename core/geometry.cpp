/*
 * Does the rectangle and point arithmetic by widening each int to 64 bits, computing there, and
 * clamping back to int only when a result is stored. Edges are exclusive and computed on demand
 * from origin and size, so intersecting, containment and subtracting compare true positions even
 * where an edge lies beyond the int range. Nothing is shared between calls; each method changes at
 * most its own object.
 */
#include "core/geometry.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Orrin::Core {

namespace {

int Saturate(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The 64-bit parameter widens the whole sum, so INT_MAX + 1 reaches the clamp as a real value and
// stays INT_MAX.
int Add(int a, std::int64_t b) { return Saturate(a + b); }

std::int64_t Right(const C2DRectangle& r) { return std::int64_t{r.origin.x} + r.size.width; }
std::int64_t Bottom(const C2DRectangle& r) { return std::int64_t{r.origin.y} + r.size.height; }

} // namespace

C2DPoint& C2DPoint::operator+=(const C2DPoint& other)
{
    x = Add(x, other.x);
    y = Add(y, other.y);
    return *this;
}

C2DPoint& C2DPoint::operator+=(const C2DVector& offset)
{
    x = Add(x, offset.x);
    y = Add(y, offset.y);
    return *this;
}

void C2DPoint::Negate()
{
    // INT_MIN has no int counterpart, so it becomes INT_MAX and negating twice does not restore
    // it.
    x = Saturate(-std::int64_t{x});
    y = Saturate(-std::int64_t{y});
}

C2DRectangle C2DRectangle::FromCorners(const C2DPoint& topLeft, const C2DPoint& bottomRight)
{
    // The + 1 makes both corners inclusive: x from 2 to 5 gives width 4.
    return C2DRectangle(topLeft.x, topLeft.y,
                        Saturate(std::int64_t{bottomRight.x} - topLeft.x + 1),
                        Saturate(std::int64_t{bottomRight.y} - topLeft.y + 1));
}

void C2DRectangle::Set(int x, int y, int width, int height)
{
    origin = C2DPoint(x, y);
    size = C2DSize(width, height);
}

void C2DRectangle::Offset(const C2DPoint& delta) { origin += delta; }

void C2DRectangle::Offset(const C2DVector& delta) { origin += delta; }

void C2DRectangle::Normalize()
{
    if (size.width < 0)
    {
        // The origin must move while the width is still negative: x 10, width -4 becomes x 6,
        // width 4.
        origin.x = Add(origin.x, size.width);
        size.width = Saturate(-std::int64_t{size.width});
    }
    if (size.height < 0)
    {
        origin.y = Add(origin.y, size.height);
        size.height = Saturate(-std::int64_t{size.height});
    }
}

C2DRectangle C2DRectangle::Intersect(const C2DRectangle& other) const
{
    const int x = std::max(origin.x, other.origin.x);
    const int y = std::max(origin.y, other.origin.y);
    // A gap between the rectangles makes this negative; the clamp below turns it into 0.
    const std::int64_t width = std::min(Right(*this), Right(other)) - x;
    const std::int64_t height = std::min(Bottom(*this), Bottom(other)) - y;
    return C2DRectangle(x, y, Saturate(std::max<std::int64_t>(width, 0)),
                        Saturate(std::max<std::int64_t>(height, 0)));
}

bool C2DRectangle::Contains(const C2DPoint& point) const
{
    return origin.x <= point.x && point.x < Right(*this) && origin.y <= point.y && point.y < Bottom(*this);
}

void C2DRectangle::Subtract(const C2DRectangle& other)
{
    const std::int64_t x = origin.x;
    const std::int64_t y = origin.y;
    const std::int64_t right = Right(*this);
    const std::int64_t bottom = Bottom(*this);
    const std::int64_t otherX = other.origin.x;
    const std::int64_t otherY = other.origin.y;
    const std::int64_t otherRight = Right(other);
    const std::int64_t otherBottom = Bottom(other);

    std::int64_t newX = x, newY = y, newWidth = size.width, newHeight = size.height;

    if (otherX > x || otherRight < right)
    {
        // Not spanning the width: only a vertical band can go, and only when
        // `other` spans the full height.
        if (otherY <= y && otherBottom >= bottom)
        {
            // The otherX < right test matters: a band wholly to the right would otherwise widen
            // this rectangle up to it.
            if (x < otherX && otherRight >= right && otherX < right)
            {
                newWidth = otherX - x;
            }
            else if (otherX <= x && x < otherRight)
            {
                newX = otherRight;
                // Here otherRight < right, so some width remains: 0 to 10 minus -5 to 4 leaves x
                // 4, width 6.
                newWidth -= otherRight - x;
            }
        }
    }
    else
    {
        // The top cut needs the same lower bound as the left cut above;
        // without it a band lying below, or inside, this rectangle would be
        // taken for one covering its top and would empty it.
        if (y < otherY && otherBottom >= bottom && otherY < bottom)
        {
            newHeight = otherY - y;
        }
        else if (otherY <= y && y < otherBottom)
        {
            newY = otherBottom;
            // Goes negative when `other` reaches past the bottom: y 0, height 10 against a bottom
            // of 15 gives -5, stored as 0 with the origin at y 15.
            newHeight -= otherBottom - y;
        }
    }

    origin = C2DPoint(Saturate(newX), Saturate(newY));
    size = C2DSize(Saturate(std::max<std::int64_t>(newWidth, 0)), Saturate(std::max<std::int64_t>(newHeight, 0)));
}

} // namespace Orrin::Core
