// The draw surface: everything the user interface shows is painted through
// these interfaces. Coordinates are user-space doubles, origin top-left, y
// downwards; colours and opacity 0 to 1; angles in degrees. Every setting is
// passed unchanged to cairo, so the enumerations carry cairo's values.
//
// Painting, stroking, filling and clipping keep the current path: clear it
// first for a fresh one. The parts returned by GetSettings .. GetPatterns
// live inside the surface; patterns and iterators returned by factories
// belong to the caller, and a pattern must not be selected after the surface
// that made it is gone.
#pragma once

#include <array>

#include "core/containers/vector_views.h"
#include "core/geometry.h"
#include "core/runtime/dynamic_object.h"
#include "platform/coregraphics/cg_context.h"
#include "platform/coregraphics/ct_font.h"

namespace Orrin::Graphics {

class IBitmap;
class IFont;

// Operators used by painting; any other cairo operator value is passed on.
enum BlendMode : int
{
    kDrawOpOver = 2,
    kDrawOpXor = 11,
    kDrawOpAdd = 12,
    kDrawOpMultiply = 14,
    kDrawOpDifference = 23,
};

enum PatternExtend : int
{
    kExtendNone = 0,
    kExtendRepeat = 1,
    kExtendReflect = 2,
    kExtendPad = 3,
};

enum PatternFilter : int
{
    kFilterFast = 0,
    kFilterGood = 1,
    kFilterBest = 2,
    kFilterNearest = 3,
    kFilterBilinear = 4,
    kFilterGaussian = 5,
};

enum FontSlant : int
{
    kFontSlantNormal = 0,
    kFontSlantItalic = 1,
};

enum FontWeight : int
{
    kFontWeightNormal = 0,
    kFontWeightBold = 1,
};

enum TextExtentMode : int
{
    // The extents of the inked glyphs.
    kTextBoundaries = 0,
    // Vertically the whole line: ascent plus descent.
    kTextAsTypographicLine = 1,
};

// Bits per pixel of a bitmap.
enum EPixelFormat : int
{
    k8Bits = 8,
    k24Bits = 24,
    k32Bits = 32,
};

// Names of the native members of a draw surface.
inline constexpr const char* kDrawSurfaceCairoContextMember = "{EFF15238-B378-4259-BF2A-958202B7F8A2}";
inline constexpr const char* kDrawSurfaceNativeContextMember = "{C2CE2AC1-241E-42EF-8AE6-A24463B7B392}";
inline constexpr const char* kDrawSurfaceBitmapMember = "{B7124001-4058-4C35-8760-A88EF7DA49C8}";

using CTextExtents = Geometry::Rectangle<double>;

class IDrawSettings
{
public:
    // 0 default, 1 none, 2 grey, 3 subpixel (4 to 6 passed on).
    virtual void SetAntialias(int antialias) = 0;
    virtual void SetBlendMode(BlendMode mode) = 0;
    // 0 winding, 1 even-odd.
    virtual void SetFillRule(int rule) = 0;
    virtual void SetTolerance(double tolerance) = 0;
    virtual void SetLineWidth(double width) = 0;
    // 0 butt, 1 round, 2 square.
    virtual void SetLineCap(int cap) = 0;
    // 0 miter, 1 round, 2 bevel.
    virtual void SetLineJoin(int join) = 0;
    virtual void SetDash(const double* dashes, int count, double offset) = 0;
    virtual ~IDrawSettings() = default;
};

class IDrawPath
{
public:
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    // Angles in degrees, clockwise in the y-down space.
    virtual void Arc(double xc, double yc, double radius, double angle1, double angle2) = 0;
    virtual void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) = 0;
    virtual void Rectangle(double x, double y, double width, double height) = 0;
    virtual void RelMoveTo(double dx, double dy) = 0;
    virtual void RelLineTo(double dx, double dy) = 0;
    virtual void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) = 0;
    // The outlines of the text at the current point.
    virtual void Text(const char* utf8) = 0;
    virtual void NewSubPath() = 0;
    virtual void Close() = 0;
    virtual void Clear() = 0;
    // Left, top, right and bottom edges of the path's bounds.
    virtual std::array<double, 4> GetExtents() const = 0;
    virtual ~IDrawPath() = default;
};

class IDrawPatternSelect
{
public:
    virtual void SetRGB(double r, double g, double b) = 0;
    virtual void SetRGBA(double r, double g, double b, double a) = 0;
    // The bitmap pixel at (x, y) lands on the user-space origin.
    virtual void SetBitmap(const IBitmap& bitmap, double x, double y, PatternExtend extend,
                           PatternFilter filter) = 0;
    virtual ~IDrawPatternSelect() = default;
};

class IDrawPattern
{
public:
    virtual void SelectAsSource() = 0;
    virtual void SelectAsMask() = 0;
    virtual void SetExtend(PatternExtend extend) = 0;
    virtual void SetFilter(PatternFilter filter) = 0;
    virtual ~IDrawPattern() = default;
};

class IGradientDrawPattern : public virtual IDrawPattern
{
public:
    // Offset 0 to 1 along the gradient.
    virtual void AddColorStopRGB(double offset, double r, double g, double b) = 0;
    virtual void AddColorStopRGBA(double offset, double r, double g, double b, double a) = 0;
};

class IDrawTransform
{
public:
    virtual void Translate(double x, double y) = 0;
    virtual void Scale(double sx, double sy) = 0;
    virtual void Rotate(double degrees) = 0;
    virtual ~IDrawTransform() = default;
};

class IDrawClipping
{
public:
    virtual Geometry::Rectangle<double> GetClipExtents() const = 0;
    // Null when the clip is not a set of rectangles; a new iterator starts at
    // the end (begin with First).
    virtual Containers::IConstIterator<Geometry::Rectangle<double>>* GetClipRectangles() const = 0;
    virtual bool IsInClip(double x, double y) const = 0;
    virtual ~IDrawClipping() = default;
};

class IDrawFont
{
public:
    // Relative to the current point.
    virtual CTextExtents GetTextExtents(const char* utf8, TextExtentMode mode) = 0;
    // x is the width, y the height of the same extents.
    virtual Geometry::Point GetTextSize(const char* utf8, TextExtentMode mode) = 0;
    virtual void SelectFontFace(const char* family, FontSlant slant, FontWeight weight) = 0;
    virtual void SetFontSize(double size) = 0;
    virtual void SetFont(CTFontRef font) = 0;
    // Null selects the default face.
    virtual void SetFont(const IFont* font) = 0;
    virtual ~IDrawFont() = default;
};

class IDrawPatternFactory
{
public:
    virtual IDrawPattern* NewRGB(double r, double g, double b) = 0;
    virtual IDrawPattern* NewRGBA(double r, double g, double b, double a) = 0;
    // The bitmap's origin lands at (x, y).
    virtual IDrawPattern* NewBitmapPattern(const IBitmap& bitmap, double x, double y) = 0;
    virtual IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) = 0;
    virtual IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double radius0, double cx1,
                                                    double cy1, double radius1) = 0;
    virtual ~IDrawPatternFactory() = default;
};

class IDrawSurface : public virtual Runtime::IDynamicObject
{
public:
    virtual IDrawSettings& GetSettings() = 0;
    virtual IDrawPath& GetPath() = 0;
    virtual IDrawPatternSelect& GetSource() = 0;
    virtual IDrawPatternSelect& GetMask() = 0;
    virtual IDrawTransform& GetTransform() = 0;
    virtual IDrawClipping& GetClipping() = 0;
    virtual IDrawFont& GetFont() = 0;
    virtual IDrawPatternFactory& GetPatterns() = 0;

    virtual void Paint() = 0;
    virtual void PaintWithAlpha(double alpha) = 0;
    virtual void PaintWithMask() = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void ClipWithPath() = 0;
    virtual void WriteText(const char* utf8) = 0;

    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void PushGroup() = 0;
    // A new pattern owned by the caller, or null.
    virtual IDrawPattern* PopGroup() = 0;
    virtual void ShowPage() = 0;

    // Bracket drawing done directly on the platform context of the target.
    virtual void BeginNativeDrawing() = 0;
    virtual void EndNativeDrawing() = 0;

    // Device pixels covered by one user unit.
    virtual Geometry::Point UserToDeviceDistance() const = 0;
    // Moves a user-space point onto the nearest device pixel corner.
    virtual void SnapToDevicePixels(double& x, double& y) const = 0;
};

// A surface over a platform context the caller lends.
class IAdaptedDrawSurface : public virtual IDrawSurface
{
public:
    // Flushes all drawing into the platform context, gives up the cairo
    // context and returns the platform context; the surface draws nothing
    // afterwards. Destroying the surface does the same.
    virtual CGContextRef ReleaseNativeContext() = 0;
};

} // namespace Orrin::Graphics
