// What the graphics script API hands to scripts: the value types of points
// and rectangles, and the reference-counted holders of bitmaps, draw surfaces
// and patterns. Counts are plain: a graphics object stays on the thread of
// the script that holds it.
//
// A draw surface is reached by scripts through a link that knows whether the
// surface still lives. A surface made for a bitmap is owned by its link, and
// every context, view and pattern made from it holds the link, so the surface
// lives as long as any of them. A borrowed surface (the one a canvas is
// painting) counts as alive only while it is the current draw surface;
// contexts, views and patterns of a borrowed surface that is no longer
// current do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/draw_surface.h"

namespace Orrin::Graphics {

// The script value types XYCoordinates and Rectangle: plain data.
struct XYCoordinates
{
    double x;
    double y;
};

struct Rectangle
{
    XYCoordinates origin;
    XYCoordinates size;
};

class CScriptSurfaceLink;
class DrawSurfaceWrapper;
class DrawPatternWrapper;
class GradientDrawPatternWrapper;
struct BitmapWrapper;

// The parts of a surface that scripts reach through a context (settings,
// path, source, mask, transform, font, patterns). Each lives inside the link
// of its surface and counts on the link: a script holding a view keeps an
// owned surface alive, and a view of a borrowed surface that is no longer
// current does nothing, measures zero and makes no patterns. Values the
// surface cannot draw raise a script exception and leave it unchanged.
class CScriptView
{
public:
    explicit CScriptView(CScriptSurfaceLink& link) : m_link(link) {}
    CScriptView(const CScriptView&) = delete;
    CScriptView& operator=(const CScriptView&) = delete;

    void AddRef();
    void Release();

protected:
    // Null once the surface cannot be used.
    IDrawSurface* Surface() const;

    CScriptSurfaceLink& m_link;
};

class DrawSettingsView : public CScriptView
{
public:
    using CScriptView::CScriptView;
    void SetLineWidth(double width);
    void SetBlendMode(int mode);
};

class DrawPathView : public CScriptView
{
public:
    using CScriptView::CScriptView;
    void MoveTo(double x, double y);
    void RelMoveTo(double dx, double dy);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void RelLineTo(double dx, double dy);
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    void Arc(double xc, double yc, double radius, double angle1, double angle2);
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2);
    void Rectangle(double x, double y, double width, double height);
    void Text(const std::string& text);
    void NewSubPath();
    void Close();
    void Clear();
};

class DrawTransformView : public CScriptView
{
public:
    using CScriptView::CScriptView;
    void Translate(double x, double y);
    void Scale(double sx, double sy);
    void Rotate(double degrees);
};

class DrawPatternSelectView : public CScriptView
{
public:
    DrawPatternSelectView(CScriptSurfaceLink& link, bool mask) : CScriptView(link), m_mask(mask) {}
    void SetRGB(double r, double g, double b);
    void SetRGBA(double r, double g, double b, double a);
    void SetBitmap(const BitmapWrapper& bitmap, double x, double y, int extend, int filter);

private:
    IDrawPatternSelect* Selector() const;

    bool m_mask;
};

class DrawPatternFactoryView : public CScriptView
{
public:
    using CScriptView::CScriptView;
    // Null when the surface is gone or makes no pattern.
    DrawPatternWrapper* NewRGB(double r, double g, double b);
    DrawPatternWrapper* NewRGBA(double r, double g, double b, double a);
    GradientDrawPatternWrapper* NewLinearGradient(double x0, double y0, double x1, double y1);
    GradientDrawPatternWrapper* NewRadialGradient(double cx0, double cy0, double radius0, double cx1, double cy1,
                                                  double radius1);
};

class DrawFontView : public CScriptView
{
public:
    using CScriptView::CScriptView;
    void SelectFontFace(const std::string& family, int slant, int weight);
    void SetFontSize(double size);
    XYCoordinates GetTextSize(const std::string& text, int mode);
    Rectangle GetTextExtents(const std::string& text, int mode);
};

class CScriptSurfaceLink
{
public:
    // Takes the surface, which goes with the last release.
    static CScriptSurfaceLink* Own(IDrawSurface* surface);
    static CScriptSurfaceLink* Borrow(IDrawSurface* surface);

    CScriptSurfaceLink(const CScriptSurfaceLink&) = delete;
    CScriptSurfaceLink& operator=(const CScriptSurfaceLink&) = delete;

    void AddRef() { ++m_references; }
    void Release();
    // Null once the surface cannot be used.
    IDrawSurface* GetSurface() const;

    DrawSettingsView settings{*this};
    DrawPathView path{*this};
    DrawTransformView transform{*this};
    DrawPatternSelectView source{*this, false};
    DrawPatternSelectView mask{*this, true};
    DrawFontView font{*this};
    DrawPatternFactoryView patterns{*this};

private:
    CScriptSurfaceLink(IDrawSurface* surface, bool owned) : m_surface(surface), m_owned(owned) {}
    ~CScriptSurfaceLink();

    IDrawSurface* m_surface;
    bool m_owned;
    int32_t m_references = 1;
};


struct BitmapWrapper
{
    // Takes the bitmap; the count starts at 1.
    explicit BitmapWrapper(IBitmap* bitmap) : bitmap(bitmap) {}
    BitmapWrapper(const BitmapWrapper&) = delete;
    BitmapWrapper& operator=(const BitmapWrapper&) = delete;

    void AddRef() { ++references; }
    // The last release deletes the bitmap and the holder.
    void Release();
    int GetWidth() const;
    int GetHeight() const;
    // A new context owning a new surface over the pixels, or null.
    DrawSurfaceWrapper* BuildContext();

    IBitmap* bitmap;
    int32_t references = 1;
};

class DrawSurfaceWrapper final
{
public:
    // Takes the caller's reference to the link; the count starts at 1.
    explicit DrawSurfaceWrapper(CScriptSurfaceLink* link) : m_link(link) {}
    DrawSurfaceWrapper(const DrawSurfaceWrapper&) = delete;
    DrawSurfaceWrapper& operator=(const DrawSurfaceWrapper&) = delete;

    void AddRef() { ++m_references; }
    // The last release lets go of the link (deleting an owned surface when
    // nothing else holds it) and of the holder.
    void Release();

    // A context whose surface is gone hands out views that do nothing, and
    // its own operations do nothing.
    virtual DrawSettingsView& GetSettings();
    virtual DrawPathView& GetPath();
    virtual DrawPatternSelectView& GetSource();
    virtual DrawPatternSelectView& GetMask();
    virtual DrawTransformView& GetTransform();
    virtual IDrawClipping& GetClipping();
    virtual DrawFontView& GetFont();
    virtual DrawPatternFactoryView& GetPatterns();
    virtual void Paint();
    virtual void PaintWithAlpha(double alpha);
    virtual void PaintWithMask();
    virtual void StrokePath();
    virtual void FillPath();
    virtual void ClipWithPath();
    virtual void WriteText(const std::string& text);
    virtual void SaveState();
    virtual void RestoreState();

    CScriptSurfaceLink* GetLink() const { return m_link; }

private:
    ~DrawSurfaceWrapper();

    CScriptSurfaceLink* m_link;
    int32_t m_references = 1;
};

class DrawPatternWrapper
{
public:
    // Takes the pattern and the caller's reference to the link of the
    // surface that made it; the count starts at 1.
    DrawPatternWrapper(IDrawPattern* pattern, CScriptSurfaceLink* link) : m_pattern(pattern), m_link(link) {}
    DrawPatternWrapper(const DrawPatternWrapper&) = delete;
    DrawPatternWrapper& operator=(const DrawPatternWrapper&) = delete;

    void AddRef() { ++m_references; }
    // The last release deletes the pattern (its surface keeps using it when
    // it is selected there) and the holder.
    void Release();

    // Both act on the surface that made the pattern, and only while it lives.
    virtual void SelectAsSource();
    virtual void SelectAsMask();
    virtual void SetExtend(int extend);
    virtual void SetFilter(int filter);
    // Virtual so that releasing a gradient through this holder frees all of it.
    virtual ~DrawPatternWrapper();

private:
    IDrawPattern* m_pattern;
    CScriptSurfaceLink* m_link;
    int32_t m_references = 1;
};

class GradientDrawPatternWrapper : public DrawPatternWrapper
{
public:
    GradientDrawPatternWrapper(IGradientDrawPattern* gradient, CScriptSurfaceLink* link)
        : DrawPatternWrapper(gradient, link), m_gradient(gradient)
    {
    }

    void AddColorStopRGB(double offset, double r, double g, double b);
    void AddColorStopRGBA(double offset, double r, double g, double b, double a);

private:
    IGradientDrawPattern* m_gradient;
};

} // namespace Orrin::Graphics
