// Integer geometry of the user interface, in pixels: points, offsets, sizes and
// rectangles. They are plain values, copied freely. Coordinates grow to the
// right and downwards; a rectangle covers x .. x + width - 1 and
// y .. y + height - 1, so its right and bottom edges are exclusive.
//
// Sums are taken in 64 bits and saturate to the int range: callers use large
// sizes (INT_MAX) to mean "unbounded", and moving such a rectangle must not
// wrap it around to a negative extent.
#pragma once

namespace Orrin::Core {

class C2DVector
{
public:
    constexpr C2DVector() = default;
    constexpr C2DVector(int x, int y) : x(x), y(y) {}

    int GetX() const { return x; }
    int GetY() const { return y; }
    void SetX(int value) { x = value; }
    void SetY(int value) { y = value; }

    friend bool operator==(const C2DVector&, const C2DVector&) = default;

    int x = 0;
    int y = 0;
};

class C2DPoint
{
public:
    constexpr C2DPoint() = default;
    constexpr C2DPoint(int x, int y) : x(x), y(y) {}

    int GetX() const { return x; }
    int GetY() const { return y; }
    void SetX(int value) { x = value; }
    void SetY(int value) { y = value; }

    C2DPoint& operator+=(const C2DPoint& other);
    C2DPoint& operator+=(const C2DVector& offset);
    // Turns an offset into the opposite translation.
    void Negate();

    friend bool operator==(const C2DPoint&, const C2DPoint&) = default;

    int x = 0;
    int y = 0;
};

class C2DSize
{
public:
    constexpr C2DSize() = default;
    constexpr C2DSize(int width, int height) : width(width), height(height) {}

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void SetWidth(int value) { width = value; }
    void SetHeight(int value) { height = value; }

    friend bool operator==(const C2DSize&, const C2DSize&) = default;

    int width = 0;
    int height = 0;
};

// Width and height may be negative until the rectangle is normalized or
// intersected; the other operations keep what they are given.
class C2DRectangle
{
public:
    constexpr C2DRectangle() = default;
    constexpr C2DRectangle(const C2DPoint& origin, const C2DSize& size) : origin(origin), size(size) {}
    constexpr C2DRectangle(int x, int y, int width, int height) : origin(x, y), size(width, height) {}

    // Both corners lie inside the result.
    static C2DRectangle FromCorners(const C2DPoint& topLeft, const C2DPoint& bottomRight);

    void Set(int x, int y, int width, int height);

    int GetX() const { return origin.x; }
    int GetY() const { return origin.y; }
    int GetWidth() const { return size.width; }
    int GetHeight() const { return size.height; }
    const C2DPoint& GetOrigin() const { return origin; }
    const C2DSize& GetSize() const { return size; }
    bool IsEmpty() const { return size.width <= 0 || size.height <= 0; }

    void Offset(const C2DPoint& delta);
    void Offset(const C2DVector& delta);

    // Makes width and height non-negative, keeping the covered pixels.
    void Normalize();

    // The overlap, never of negative extent. Rectangles that do not overlap
    // give an empty rectangle at the larger of the two origins.
    C2DRectangle Intersect(const C2DRectangle& other) const;

    bool Contains(const C2DPoint& point) const;

    // Removes the part covered by `other` when what remains is still one
    // rectangle: a band at one side, cut only when `other` spans the whole
    // rectangle across that band. Anything else leaves the rectangle as is.
    void Subtract(const C2DRectangle& other);

    friend bool operator==(const C2DRectangle&, const C2DRectangle&) = default;

    C2DPoint origin;
    C2DSize size;
};

} // namespace Orrin::Core

namespace Orrin::Geometry {

// The graphics layer's double-precision point.
struct Point
{
    constexpr Point() = default;
    constexpr Point(double x, double y) : x(x), y(y) {}

    friend bool operator==(const Point&, const Point&) = default;

    double x = 0.0;
    double y = 0.0;
};

// The graphics layer's rectangle in user space (text and clip extents):
// x, y, width, height.
template <typename T>
struct Rectangle
{
    constexpr Rectangle() = default;
    constexpr Rectangle(T x, T y, T width, T height) : x(x), y(y), width(width), height(height) {}

    friend bool operator==(const Rectangle&, const Rectangle&) = default;

    T x = T();
    T y = T();
    T width = T();
    T height = T();
};

} // namespace Orrin::Geometry
