// The one draw surface: every operation maps onto a cairo context.
//
// cairo keeps a context in error for good once a call is refused, and then
// draws nothing more; the rest of a window's paint would vanish with it.
// Skin scripts reach these calls, so the surface refuses what cairo would:
// restores and group pops that do not match the innermost open save or
// group (one stack holds both, as cairo nests them), dashes with a negative,
// non-finite or only zero entries, and transforms that would leave the
// matrix singular or not finite. Text is made valid UTF-8 and precomposed
// before cairo sees it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "graphics/draw_surface.h"

namespace Orrin::Graphics {

class IFontDescription;

class CairoPath : public IDrawPath
{
public:
    explicit CairoPath(cairo_t* cr);
    CairoPath(const CairoPath&) = delete;
    CairoPath& operator=(const CairoPath&) = delete;
    ~CairoPath() override;

    void MoveTo(double x, double y) override { cairo_move_to(m_cr, x, y); }
    void LineTo(double x, double y) override { cairo_line_to(m_cr, x, y); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override
    {
        cairo_curve_to(m_cr, x1, y1, x2, y2, x3, y3);
    }
    void Arc(double xc, double yc, double radius, double angle1, double angle2) override;
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) override;
    void Rectangle(double x, double y, double width, double height) override
    {
        cairo_rectangle(m_cr, x, y, width, height);
    }
    void RelMoveTo(double dx, double dy) override { cairo_rel_move_to(m_cr, dx, dy); }
    void RelLineTo(double dx, double dy) override { cairo_rel_line_to(m_cr, dx, dy); }
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override
    {
        cairo_rel_curve_to(m_cr, dx1, dy1, dx2, dy2, dx3, dy3);
    }
    void Text(const char* utf8) override;
    void NewSubPath() override { cairo_new_sub_path(m_cr); }
    void Close() override { cairo_close_path(m_cr); }
    void Clear() override { cairo_new_path(m_cr); }
    std::array<double, 4> GetExtents() const override;

    // Takes a reference to the new context and drops the old one.
    void SetContext(cairo_t* cr);

private:
    cairo_t* m_cr;
    char* m_textBuffer = nullptr;
};

class CairoDrawSurface : public virtual IDrawSurface,
                         public virtual IDrawSettings,
                         public virtual IDrawTransform,
                         public virtual IDrawClipping,
                         public virtual IDrawFont,
                         public virtual IDrawPatternFactory
{
public:
    // Takes references of its own; the creator keeps and drops its own.
    explicit CairoDrawSurface(cairo_t* cr);
    CairoDrawSurface(const CairoDrawSurface&) = delete;
    CairoDrawSurface& operator=(const CairoDrawSurface&) = delete;
    ~CairoDrawSurface() override;

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;

    IDrawSettings& GetSettings() override { return *this; }
    IDrawPath& GetPath() override { return m_path; }
    IDrawPatternSelect& GetSource() override { return m_source; }
    IDrawPatternSelect& GetMask() override { return m_maskSelector; }
    IDrawTransform& GetTransform() override { return *this; }
    IDrawClipping& GetClipping() override { return *this; }
    IDrawFont& GetFont() override { return *this; }
    IDrawPatternFactory& GetPatterns() override { return *this; }

    void Paint() override { cairo_paint(m_cr); }
    void PaintWithAlpha(double alpha) override { cairo_paint_with_alpha(m_cr, alpha); }
    void PaintWithMask() override;
    void StrokePath() override { cairo_stroke_preserve(m_cr); }
    void FillPath() override { cairo_fill_preserve(m_cr); }
    void ClipWithPath() override { cairo_clip_preserve(m_cr); }
    void WriteText(const char* utf8) override;

    void SaveState() override;
    void RestoreState() override;
    void PushGroup() override;
    IDrawPattern* PopGroup() override;
    void ShowPage() override { cairo_show_page(m_cr); }

    void BeginNativeDrawing() override;
    void EndNativeDrawing() override;
    Geometry::Point UserToDeviceDistance() const override;
    void SnapToDevicePixels(double& x, double& y) const override;

    // IDrawSettings
    void SetAntialias(int antialias) override { cairo_set_antialias(m_cr, cairo_antialias_t(antialias)); }
    void SetBlendMode(BlendMode mode) override { cairo_set_operator(m_cr, cairo_operator_t(mode)); }
    void SetFillRule(int rule) override { cairo_set_fill_rule(m_cr, cairo_fill_rule_t(rule)); }
    void SetTolerance(double tolerance) override { cairo_set_tolerance(m_cr, tolerance); }
    void SetLineWidth(double width) override { cairo_set_line_width(m_cr, width); }
    void SetLineCap(int cap) override { cairo_set_line_cap(m_cr, cairo_line_cap_t(cap)); }
    void SetLineJoin(int join) override { cairo_set_line_join(m_cr, cairo_line_join_t(join)); }
    void SetDash(const double* dashes, int count, double offset) override;

    // IDrawTransform
    void Translate(double x, double y) override;
    void Scale(double sx, double sy) override;
    void Rotate(double degrees) override;

    // IDrawClipping
    Geometry::Rectangle<double> GetClipExtents() const override;
    Containers::IConstIterator<Geometry::Rectangle<double>>* GetClipRectangles() const override;
    bool IsInClip(double x, double y) const override { return cairo_in_clip(m_cr, x, y) != 0; }

    // IDrawFont
    CTextExtents GetTextExtents(const char* utf8, TextExtentMode mode) override;
    Geometry::Point GetTextSize(const char* utf8, TextExtentMode mode) override;
    void SelectFontFace(const char* family, FontSlant slant, FontWeight weight) override;
    void SetFontSize(double size) override { cairo_set_font_size(m_cr, size); }
    void SetFont(CTFontRef font) override;
    void SetFont(const IFont* font) override;

    // IDrawPatternFactory
    IDrawPattern* NewRGB(double r, double g, double b) override;
    IDrawPattern* NewRGBA(double r, double g, double b, double a) override;
    IDrawPattern* NewBitmapPattern(const IBitmap& bitmap, double x, double y) override;
    IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) override;
    IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double radius0, double cx1, double cy1,
                                            double radius1) override;

    cairo_t* GetCairoContext() const { return m_cr; }
    // Replaces the mask by the pattern (one more reference; null clears it).
    void SetMaskPattern(cairo_pattern_t* pattern);

protected:
    // Gives up the cairo context: the surface draws into nothing afterwards.
    // The target bitmap goes too, as it may hold the target surface, which
    // hands its pixels back to a lent context only when it goes.
    void DropContext();

private:
    class CairoMaskPatternSelector : public IDrawPatternSelect
    {
    public:
        explicit CairoMaskPatternSelector(CairoDrawSurface* surface) : m_surface(surface) {}
        void SetRGB(double r, double g, double b) override;
        void SetRGBA(double r, double g, double b, double a) override;
        void SetBitmap(const IBitmap& bitmap, double x, double y, PatternExtend extend,
                       PatternFilter filter) override;

    private:
        CairoDrawSurface* m_surface;
    };

    class CairoSourcePatternSelector : public IDrawPatternSelect
    {
    public:
        explicit CairoSourcePatternSelector(cairo_t* cr) : m_cr(cairo_reference(cr)) {}
        CairoSourcePatternSelector(const CairoSourcePatternSelector&) = delete;
        CairoSourcePatternSelector& operator=(const CairoSourcePatternSelector&) = delete;
        ~CairoSourcePatternSelector() override { cairo_destroy(m_cr); }
        void SetRGB(double r, double g, double b) override { cairo_set_source_rgb(m_cr, r, g, b); }
        void SetRGBA(double r, double g, double b, double a) override { cairo_set_source_rgba(m_cr, r, g, b, a); }
        void SetBitmap(const IBitmap& bitmap, double x, double y, PatternExtend extend,
                       PatternFilter filter) override;
        void SetContext(cairo_t* cr);

    private:
        cairo_t* m_cr;
    };

    enum class EOpen : uint8_t
    {
        kSave,
        kGroup,
    };

    // Multiplies the transform into the context when the result stays usable.
    void TransformIfValid(const cairo_matrix_t& transform);
    void ApplyFont(CTFontRef font, const IFontDescription& description);

    cairo_t* m_cr;
    CairoPath m_path;
    cairo_pattern_t* m_mask = nullptr;
    mutable IBitmap* m_targetBitmap = nullptr;
    CairoMaskPatternSelector m_maskSelector{this};
    CairoSourcePatternSelector m_source;
    char* m_textBuffer = nullptr;
    std::vector<EOpen> m_open;
};

} // namespace Orrin::Graphics
