// The one draw surface: every operation maps onto a cairo context.
//
// cairo keeps a context in error for good once a call is refused, and then
// draws nothing more; the rest of a window's paint would vanish with it.
// Skin scripts reach these calls, so the surface refuses what cairo would:
// restores and group pops that do not match the innermost open save or
// group (one stack holds both, as cairo nests them), dashes with a negative,
// non-finite or only zero entries, and transforms that would leave the
// matrix singular or not finite. It also ignores the values that
// graphics/draw_limits.h bounds: enumerations cairo asserts on, non-finite
// numbers, coordinates and font sizes it cannot draw. Text is made valid
// UTF-8 and precomposed before cairo sees it.
//
// Should cairo still end up in error (a library drawing straight into the
// context, a case nobody foresaw), the surface starts a new context on the
// same target before its next drawing operation, with the transform and clip
// it was made with and its open saves replayed by their transforms, so the
// rest of the paint is not lost.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "graphics/draw_limits.h"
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

    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void Arc(double xc, double yc, double radius, double angle1, double angle2) override;
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) override;
    void Rectangle(double x, double y, double width, double height) override;
    void RelMoveTo(double dx, double dy) override;
    void RelLineTo(double dx, double dy) override;
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void Text(const char* utf8) override;
    void NewSubPath() override { cairo_new_sub_path(m_cr); }
    void Close() override { cairo_close_path(m_cr); }
    void Clear() override { cairo_new_path(m_cr); }
    std::array<double, 4> GetExtents() const override;

    // Takes a reference to the new context and drops the old one.
    void SetContext(cairo_t* cr);

private:
    void AddArc(bool negative, double xc, double yc, double radius, double angle1, double angle2);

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

    void Paint() override;
    void PaintWithAlpha(double alpha) override;
    void PaintWithMask() override;
    void StrokePath() override;
    void FillPath() override;
    void ClipWithPath() override;
    void WriteText(const char* utf8) override;

    void SaveState() override;
    void RestoreState() override;
    void PushGroup() override;
    IDrawPattern* PopGroup() override;
    void ShowPage() override;

    void BeginNativeDrawing() override;
    void EndNativeDrawing() override;
    Geometry::Point UserToDeviceDistance() const override;
    void SnapToDevicePixels(double& x, double& y) const override;

    // IDrawSettings
    void SetAntialias(int antialias) override;
    // Modes beyond cairo's last operator are ignored: cairo would abort.
    void SetBlendMode(BlendMode mode) override;
    void SetFillRule(int rule) override;
    void SetTolerance(double tolerance) override;
    void SetLineWidth(double width) override;
    void SetLineCap(int cap) override;
    void SetLineJoin(int join) override;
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
    void SetFontSize(double size) override;
    void SetFont(CTFontRef font) override;
    void SetFont(const IFont* font) override;

    // IDrawPatternFactory
    IDrawPattern* NewRGB(double r, double g, double b) override;
    IDrawPattern* NewRGBA(double r, double g, double b, double a) override;
    IDrawPattern* NewBitmapPattern(const IBitmap& bitmap, double x, double y) override;
    IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) override;
    IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double radius0, double cx1, double cy1,
                                            double radius1) override;

    // As it is, even in error; drawing through the surface, or asking it
    // for its cairo member, starts a new one first.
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
        void SetRGB(double r, double g, double b) override;
        void SetRGBA(double r, double g, double b, double a) override;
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
        // A save beyond kMaxSavedStates: counted so that restores pair up,
        // but nothing is kept.
        kUnkept,
    };

    struct SOpen
    {
        EOpen kind;
        // For a save: the transform it put aside, replayed on recovery.
        cairo_matrix_t matrix;
    };

    // Multiplies the transform into the context when the result stays usable.
    void TransformIfValid(const cairo_matrix_t& transform);
    void ApplyFont(CTFontRef font, const IFontDescription& description);
    // The context, started anew on the target when it is in error.
    cairo_t* UsableContext() const;
    void Recover();

    cairo_t* m_cr;
    // The target and the state the context had when the surface was made,
    // kept to start a new context after an error; no target once dropped.
    cairo_surface_t* m_target = nullptr;
    cairo_matrix_t m_baseMatrix{};
    std::vector<cairo_rectangle_t> m_baseClip;
    bool m_baseClipped = false;
    CairoPath m_path;
    cairo_pattern_t* m_mask = nullptr;
    mutable IBitmap* m_targetBitmap = nullptr;
    CairoMaskPatternSelector m_maskSelector{this};
    CairoSourcePatternSelector m_source;
    char* m_textBuffer = nullptr;
    std::vector<SOpen> m_open;
};

} // namespace Orrin::Graphics
