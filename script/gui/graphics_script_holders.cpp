/*
 * Carries script calls to a draw surface and keeps the objects behind script handles alive. A call
 * first has its arguments tested by the Check helpers, then asks the surface link for a usable
 * surface, and only then reaches the surface's interface; a bad value raises a script exception,
 * while a surface that is gone makes the call a silent no-op. The link is the shared state:
 * contexts, views and patterns count on it, and it alone decides whether the surface may still be
 * touched. Surface pointers are fetched anew in each call and not kept, because a borrowed surface
 * can stop being current between two script calls.
 */
#include "script/gui/graphics_script_holders.h"

#include <angelscript.h>

#include <cmath>

#include "graphics/current_draw_surface.h"
#include "graphics/draw_limits.h"

namespace Orrin::Graphics {

namespace {

// Stands in for the clipping interface of a surface that is gone. It answers empty extents, no
// rectangle iterator and no point inside.
class CInertClipping final : public IDrawClipping
{
public:
    Geometry::Rectangle<double> GetClipExtents() const override { return {}; }
    Containers::IConstIterator<Geometry::Rectangle<double>>* GetClipRectangles() const override { return nullptr; }
    bool IsInClip(double, double) const override { return false; }
};

// Stateless, so one serves every thread.
CInertClipping s_inertClipping;

// False after raising the script exception: the caller leaves the surface
// alone.
bool Check(bool valid, const char* message)
{
    // SetException only marks the script context; the C++ function goes on running after it.
    // Callers therefore have to act on the false result and return without drawing.
    if (valid)
        return true;
    // Without an active script context, as when C++ calls a holder directly, nothing is raised and
    // the false result is the only sign of failure.
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext())
        context->SetException(message);
    return false;
}

// Rejects NaN and both infinities. It sets no upper limit, so it serves colors, alpha, offsets,
// scales and rotation, while positions go through CheckCoordinates.
template <typename... T>
bool CheckFinite(T... values)
{
    return Check((std::isfinite(values) && ...), "Value is not a finite number");
}

// Also used for relative offsets, radii, sizes and the angles of arcs, so those obey the same
// limits as positions.
template <typename... T>
bool CheckCoordinates(T... values)
{
    return Check(AreDrawableCoordinates(values...), "Coordinate is not a number or out of the drawable range");
}

// Enumerations arrive from scripts as plain integers, so a script can pass a number that names no
// enumerator. This test has to come before the cast to the enumeration type.
bool CheckEnum(int value, int last, const char* message)
{
    return Check(IsInEnumRange(value, last), message);
}

// The holder of a pattern the surface made; the pattern holds the link.
template <typename Holder, typename Pattern>
Holder* Hold(Pattern* pattern, CScriptSurfaceLink& link)
{
    // A null pattern returns before the count is touched, so a failed creation leaves no stray
    // reference on the link.
    if (!pattern)
        return nullptr;
    // The holder's destructor releases one reference, and this adds it. For example, a link held
    // only by its context goes from 1 to 2 here; when the context is released it drops to 1, and
    // the pattern still keeps an owned surface alive.
    link.AddRef();
    return new Holder(pattern, &link);
}

} // namespace

// --- Views -----------------------------------------------------------------------

void CScriptView::AddRef()
{
    // Views are members of the link and have no count of their own, so a handle to a view is
    // counted as a handle to the whole link.
    m_link.AddRef();
}

void CScriptView::Release()
{
    // This can be the last reference, in which case the link is deleted together with this view.
    // Nothing may use the view's members after this call.
    m_link.Release();
}

IDrawSurface* CScriptView::Surface() const
{
    // Views call this for each operation rather than storing the result, since the answer for a
    // borrowed surface changes with the current draw surface.
    return m_link.GetSurface();
}

// The value is tested before the surface is looked up, so a bad width raises the exception even
// when the surface is gone. The other checked setters of the views keep the same order.
void DrawSettingsView::SetLineWidth(double width)
{
    if (Check(IsValidLineWidth(width), "Line width is not a number or out of range"))
        if (IDrawSurface* surface = Surface())
            surface->GetSettings().SetLineWidth(width);
}

void DrawSettingsView::SetBlendMode(int mode)
{
    if (CheckEnum(mode, kMaxBlendMode, "Invalid blend mode"))
        if (IDrawSurface* surface = Surface())
            surface->GetSettings().SetBlendMode(BlendMode(mode));
}

// The path methods share one pattern: all arguments are tested together, so a single bad value
// drops the whole segment and no part of it reaches the path.
void DrawPathView::MoveTo(double x, double y)
{
    if (CheckCoordinates(x, y))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().MoveTo(x, y);
}

void DrawPathView::RelMoveTo(double dx, double dy)
{
    if (CheckCoordinates(dx, dy))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().RelMoveTo(dx, dy);
}

void DrawPathView::LineTo(double x, double y)
{
    if (CheckCoordinates(x, y))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().LineTo(x, y);
}

void DrawPathView::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (CheckCoordinates(x1, y1, x2, y2, x3, y3))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().CurveTo(x1, y1, x2, y2, x3, y3);
}

void DrawPathView::RelLineTo(double dx, double dy)
{
    if (CheckCoordinates(dx, dy))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().RelLineTo(dx, dy);
}

void DrawPathView::RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    if (CheckCoordinates(dx1, dy1, dx2, dy2, dx3, dy3))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().RelCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
}

void DrawPathView::Arc(double xc, double yc, double radius, double angle1, double angle2)
{
    if (CheckCoordinates(xc, yc, radius, angle1, angle2))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().Arc(xc, yc, radius, angle1, angle2);
}

void DrawPathView::ArcNegative(double xc, double yc, double radius, double angle1, double angle2)
{
    if (CheckCoordinates(xc, yc, radius, angle1, angle2))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().ArcNegative(xc, yc, radius, angle1, angle2);
}

void DrawPathView::Rectangle(double x, double y, double width, double height)
{
    if (CheckCoordinates(x, y, width, height))
        if (IDrawSurface* surface = Surface())
            surface->GetPath().Rectangle(x, y, width, height);
}

// The text is passed on as a C string, so it ends at the first null character if the script string
// contains one.
void DrawPathView::Text(const std::string& text)
{
    if (IDrawSurface* surface = Surface())
        surface->GetPath().Text(text.c_str());
}

void DrawPathView::NewSubPath()
{
    if (IDrawSurface* surface = Surface())
        surface->GetPath().NewSubPath();
}

void DrawPathView::Close()
{
    if (IDrawSurface* surface = Surface())
        surface->GetPath().Close();
}

void DrawPathView::Clear()
{
    if (IDrawSurface* surface = Surface())
        surface->GetPath().Clear();
}

void DrawTransformView::Translate(double x, double y)
{
    if (CheckFinite(x, y))
        if (IDrawSurface* surface = Surface())
            surface->GetTransform().Translate(x, y);
}

// The finite test has to run first: NaN compares unequal to 0 and would pass the zero test. The
// short circuit also means only one message is raised. Negative factors pass both tests.
void DrawTransformView::Scale(double sx, double sy)
{
    // A zero scale would leave nothing drawable; the surface refuses any
    // transform that would leave its matrix unusable.
    if (CheckFinite(sx, sy) && Check(sx != 0 && sy != 0, "Scale factor is zero"))
        if (IDrawSurface* surface = Surface())
            surface->GetTransform().Scale(sx, sy);
}

void DrawTransformView::Rotate(double degrees)
{
    if (CheckFinite(degrees))
        if (IDrawSurface* surface = Surface())
            surface->GetTransform().Rotate(degrees);
}

// One class serves both the source and the mask of a surface; the flag set when the link builds
// its views picks which. The result is null when the surface is gone, so the setters test this
// pointer instead of the surface.
IDrawPatternSelect* DrawPatternSelectView::Selector() const
{
    IDrawSurface* surface = Surface();
    if (!surface)
        return nullptr;
    return m_mask ? &surface->GetMask() : &surface->GetSource();
}

void DrawPatternSelectView::SetRGB(double r, double g, double b)
{
    if (CheckFinite(r, g, b))
        if (IDrawPatternSelect* selector = Selector())
            selector->SetRGB(r, g, b);
}

void DrawPatternSelectView::SetRGBA(double r, double g, double b, double a)
{
    if (CheckFinite(r, g, b, a))
        if (IDrawPatternSelect* selector = Selector())
            selector->SetRGBA(r, g, b, a);
}

void DrawPatternSelectView::SetBitmap(const BitmapWrapper& bitmap, double x, double y, int extend, int filter)
{
    // The chain stops at the first failure, so the script sees the message of the first bad
    // argument only.
    if (!CheckCoordinates(x, y) || !CheckEnum(extend, kMaxPatternExtend, "Invalid pattern extend") ||
        !CheckEnum(filter, kMaxPatternFilter, "Invalid pattern filter"))
        return;
    // A holder without a bitmap is ignored without an exception, just like a surface that is gone.
    if (IDrawPatternSelect* selector = Selector(); selector && bitmap.bitmap)
        selector->SetBitmap(*bitmap.bitmap, x, y, PatternExtend(extend), PatternFilter(filter));
}

// A script gets a null handle for a bad color, for a surface that is gone and for a pattern the
// surface did not make; only the bad color raises an exception. The other factory methods work the
// same way.
DrawPatternWrapper* DrawPatternFactoryView::NewRGB(double r, double g, double b)
{
    IDrawSurface* surface = CheckFinite(r, g, b) ? Surface() : nullptr;
    return surface ? Hold<DrawPatternWrapper>(surface->GetPatterns().NewRGB(r, g, b), m_link) : nullptr;
}

DrawPatternWrapper* DrawPatternFactoryView::NewRGBA(double r, double g, double b, double a)
{
    IDrawSurface* surface = CheckFinite(r, g, b, a) ? Surface() : nullptr;
    return surface ? Hold<DrawPatternWrapper>(surface->GetPatterns().NewRGBA(r, g, b, a), m_link) : nullptr;
}

GradientDrawPatternWrapper* DrawPatternFactoryView::NewLinearGradient(double x0, double y0, double x1, double y1)
{
    IDrawSurface* surface = CheckCoordinates(x0, y0, x1, y1) ? Surface() : nullptr;
    return surface ? Hold<GradientDrawPatternWrapper>(surface->GetPatterns().NewLinearGradient(x0, y0, x1, y1), m_link)
                   : nullptr;
}

GradientDrawPatternWrapper* DrawPatternFactoryView::NewRadialGradient(double cx0, double cy0, double radius0,
                                                                      double cx1, double cy1, double radius1)
{
    IDrawSurface* surface = CheckCoordinates(cx0, cy0, radius0, cx1, cy1, radius1) ? Surface() : nullptr;
    return surface ? Hold<GradientDrawPatternWrapper>(
                         surface->GetPatterns().NewRadialGradient(cx0, cy0, radius0, cx1, cy1, radius1), m_link)
                   : nullptr;
}

void DrawFontView::SelectFontFace(const std::string& family, int slant, int weight)
{
    if (!CheckEnum(slant, kMaxFontSlant, "Invalid font slant") ||
        !CheckEnum(weight, kMaxFontWeight, "Invalid font weight"))
        return;
    if (IDrawSurface* surface = Surface())
        surface->GetFont().SelectFontFace(family.c_str(), FontSlant(slant), FontWeight(weight));
}

void DrawFontView::SetFontSize(double size)
{
    if (Check(IsValidFontSize(size), "Font size is not a number or out of range"))
        if (IDrawSurface* surface = Surface())
            surface->GetFont().SetFontSize(size);
}

// The last enumerator serves as the upper bound of the mode test, so a mode added after it would
// need this bound changed here and in GetTextExtents.
XYCoordinates DrawFontView::GetTextSize(const std::string& text, int mode)
{
    IDrawSurface* surface = CheckEnum(mode, kTextAsTypographicLine, "Invalid text extent mode") ? Surface() : nullptr;
    if (!surface)
        return {0, 0};
    const Geometry::Point size = surface->GetFont().GetTextSize(text.c_str(), TextExtentMode(mode));
    return {size.x, size.y};
}

Rectangle DrawFontView::GetTextExtents(const std::string& text, int mode)
{
    IDrawSurface* surface = CheckEnum(mode, kTextAsTypographicLine, "Invalid text extent mode") ? Surface() : nullptr;
    if (!surface)
        return {{0, 0}, {0, 0}};
    const CTextExtents extents = surface->GetFont().GetTextExtents(text.c_str(), TextExtentMode(mode));
    // The surface's flat extents are regrouped into the script type: x and y become the origin,
    // width and height the size.
    return {{extents.x, extents.y}, {extents.width, extents.height}};
}

// --- Links -----------------------------------------------------------------------

CScriptSurfaceLink* CScriptSurfaceLink::Own(IDrawSurface* surface)
{
    // The new link starts with a count of 1, which belongs to the caller. A null surface gives a
    // null link, so callers need to test one pointer only.
    return surface ? new CScriptSurfaceLink(surface, true) : nullptr;
}

CScriptSurfaceLink* CScriptSurfaceLink::Borrow(IDrawSurface* surface)
{
    return surface ? new CScriptSurfaceLink(surface, false) : nullptr;
}

// Private, so a link goes away only through Release. A borrowed surface is left to whoever lent
// it.
CScriptSurfaceLink::~CScriptSurfaceLink()
{
    if (m_owned)
        delete m_surface;
}

void CScriptSurfaceLink::Release()
{
    if (--m_references == 0)
        delete this;
}

IDrawSurface* CScriptSurfaceLink::GetSurface() const
{
    // An owned surface lives as long as its link and needs no test. A borrowed one is only
    // compared by address with the current draw surface; the stored pointer is not dereferenced,
    // as the surface may already be destroyed.
    if (m_owned || GetCurrentDrawSurface() == m_surface)
        return m_surface;
    return nullptr;
}

// --- Bitmaps ---------------------------------------------------------------------

void BitmapWrapper::Release()
{
    if (--references == 0)
    {
        delete bitmap;
        delete this;
    }
}

int BitmapWrapper::GetWidth() const
{
    // A holder may carry no bitmap; it then measures 0 by 0.
    return bitmap ? bitmap->GetSize().width : 0;
}

int BitmapWrapper::GetHeight() const
{
    return bitmap ? bitmap->GetSize().height : 0;
}

DrawSurfaceWrapper* BitmapWrapper::BuildContext()
{
    // The link's first reference passes straight to the context, so no AddRef is needed: the count
    // is 1 and the context holds it. A missing bitmap and a failed surface creation both travel
    // through Own as null.
    CScriptSurfaceLink* link = CScriptSurfaceLink::Own(bitmap ? bitmap->CreateDrawSurface() : nullptr);
    return link ? new DrawSurfaceWrapper(link) : nullptr;
}

// --- Contexts --------------------------------------------------------------------

DrawSurfaceWrapper::~DrawSurfaceWrapper()
{
    // Gives back the reference taken over by the constructor. Views or patterns that still count
    // on the link keep it, and an owned surface, alive past this point.
    m_link->Release();
}

void DrawSurfaceWrapper::Release()
{
    if (--m_references == 0)
        delete this;
}

// The view belongs to the link and is returned without adding a reference. It exists even when the
// surface is gone, which lets this and the similar getters return a reference unconditionally.
DrawSettingsView& DrawSurfaceWrapper::GetSettings()
{
    return m_link->settings;
}

DrawPathView& DrawSurfaceWrapper::GetPath()
{
    return m_link->path;
}

DrawPatternSelectView& DrawSurfaceWrapper::GetSource()
{
    return m_link->source;
}

DrawPatternSelectView& DrawSurfaceWrapper::GetMask()
{
    return m_link->mask;
}

DrawTransformView& DrawSurfaceWrapper::GetTransform()
{
    return m_link->transform;
}

IDrawClipping& DrawSurfaceWrapper::GetClipping()
{
    IDrawSurface* surface = m_link->GetSurface();
    // Clipping has no view in the link; the surface's own interface is handed out. Since a
    // reference cannot be null, the inert object takes its place when there is no usable surface.
    return surface ? surface->GetClipping() : s_inertClipping;
}

DrawFontView& DrawSurfaceWrapper::GetFont()
{
    return m_link->font;
}

DrawPatternFactoryView& DrawSurfaceWrapper::GetPatterns()
{
    return m_link->patterns;
}

void DrawSurfaceWrapper::Paint()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->Paint();
}

void DrawSurfaceWrapper::PaintWithAlpha(double alpha)
{
    // Only NaN and infinities are stopped here; a finite alpha outside 0 to 1 is passed on to the
    // surface.
    if (CheckFinite(alpha))
        if (IDrawSurface* surface = m_link->GetSurface())
            surface->PaintWithAlpha(alpha);
}

void DrawSurfaceWrapper::PaintWithMask()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->PaintWithMask();
}

void DrawSurfaceWrapper::StrokePath()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->StrokePath();
}

void DrawSurfaceWrapper::FillPath()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->FillPath();
}

void DrawSurfaceWrapper::ClipWithPath()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->ClipWithPath();
}

void DrawSurfaceWrapper::WriteText(const std::string& text)
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->WriteText(text.c_str());
}

void DrawSurfaceWrapper::SaveState()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->SaveState();
}

void DrawSurfaceWrapper::RestoreState()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->RestoreState();
}

// --- Patterns --------------------------------------------------------------------

DrawPatternWrapper::~DrawPatternWrapper()
{
    // The pattern has to go before the link is released, because that release may delete the
    // surface that made it.
    delete m_pattern;
    m_link->Release();
}

void DrawPatternWrapper::Release()
{
    if (--m_references == 0)
        delete this;
}

void DrawPatternWrapper::SelectAsSource()
{
    // Selecting reaches the surface through the pattern itself, so the link is asked first; a
    // borrowed surface that is no longer current must not be touched.
    if (m_link->GetSurface())
        m_pattern->SelectAsSource();
}

void DrawPatternWrapper::SelectAsMask()
{
    if (m_link->GetSurface())
        m_pattern->SelectAsMask();
}

void DrawPatternWrapper::SetExtend(int extend)
{
    // Changes only the pattern, which this holder owns, so it works without asking whether the
    // surface is still usable. SetFilter and the color stops do the same.
    if (CheckEnum(extend, kMaxPatternExtend, "Invalid pattern extend"))
        m_pattern->SetExtend(PatternExtend(extend));
}

void DrawPatternWrapper::SetFilter(int filter)
{
    if (CheckEnum(filter, kMaxPatternFilter, "Invalid pattern filter"))
        m_pattern->SetFilter(PatternFilter(filter));
}

void GradientDrawPatternWrapper::AddColorStopRGB(double offset, double r, double g, double b)
{
    // The gradient pointer is the same object the base class holds and deletes, kept under its
    // wider type, so this class must not delete it. Offsets are tested for being finite, not for
    // lying between 0 and 1.
    if (CheckFinite(offset, r, g, b))
        m_gradient->AddColorStopRGB(offset, r, g, b);
}

void GradientDrawPatternWrapper::AddColorStopRGBA(double offset, double r, double g, double b, double a)
{
    if (CheckFinite(offset, r, g, b, a))
        m_gradient->AddColorStopRGBA(offset, r, g, b, a);
}

} // namespace Orrin::Graphics
