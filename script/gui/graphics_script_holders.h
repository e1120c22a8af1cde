// What the graphics script API hands to scripts: the value types of points
// and rectangles, and the reference-counted holders of bitmaps, draw surfaces
// and patterns. Counts are plain: a graphics object stays on the thread of
// the script that holds it.
//
// A draw surface is reached by scripts through a link that knows whether the
// surface still lives. A surface made for a bitmap is owned by its link, and
// every context and pattern made from it holds the link, so the surface lives
// as long as any of them. A borrowed surface (the one a canvas is painting)
// counts as alive only while it is the current draw surface; contexts and
// patterns of a borrowed surface that is no longer current do nothing.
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

class CScriptSurfaceLink
{
public:
    // Takes the surface; the link is known by the surface's pattern factory
    // until the last release deletes both.
    static CScriptSurfaceLink* Own(IDrawSurface* surface);
    static CScriptSurfaceLink* Borrow(IDrawSurface* surface);
    // The link of the live surface this factory belongs to, with one more
    // reference for the caller; null when the factory is not known to belong
    // to a live surface.
    static CScriptSurfaceLink* FindByFactory(IDrawPatternFactory* factory);

    CScriptSurfaceLink(const CScriptSurfaceLink&) = delete;
    CScriptSurfaceLink& operator=(const CScriptSurfaceLink&) = delete;

    void AddRef() { ++m_references; }
    void Release();
    // Null once the surface cannot be used.
    IDrawSurface* GetSurface() const;

private:
    CScriptSurfaceLink(IDrawSurface* surface, bool owned) : m_surface(surface), m_owned(owned) {}
    ~CScriptSurfaceLink();

    IDrawSurface* m_surface;
    bool m_owned;
    int32_t m_references = 1;
};

class DrawSurfaceWrapper;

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

    // A context whose surface is gone hands out parts that draw nothing and
    // measure zero, and its own operations do nothing.
    virtual IDrawSettings& GetSettings();
    virtual IDrawPath& GetPath();
    virtual IDrawPatternSelect& GetSource();
    virtual IDrawPatternSelect& GetMask();
    virtual IDrawTransform& GetTransform();
    virtual IDrawClipping& GetClipping();
    virtual IDrawFont& GetFont();
    virtual IDrawPatternFactory& GetPatterns();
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
    virtual void SetExtend(PatternExtend extend);
    virtual void SetFilter(PatternFilter filter);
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
