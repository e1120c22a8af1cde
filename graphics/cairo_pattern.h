// Patterns made by a cairo draw surface: solid colours, bitmaps, gradients
// and popped groups. A pattern keeps a plain pointer to the surface that
// made it and must not be selected after that surface is destroyed.
#pragma once

#include <cairo.h>

#include <cmath>

#include "graphics/draw_limits.h"
#include "graphics/draw_surface.h"

namespace Orrin::Graphics {

class CairoDrawSurface;

class CairoPattern : public virtual IDrawPattern
{
public:
    // Takes the caller's reference to the pattern.
    CairoPattern(CairoDrawSurface* surface, cairo_pattern_t* pattern) : m_surface(surface), m_pattern(pattern) {}
    CairoPattern(const CairoPattern&) = delete;
    CairoPattern& operator=(const CairoPattern&) = delete;
    ~CairoPattern() override { cairo_pattern_destroy(m_pattern); }

    void SelectAsSource() override;
    void SelectAsMask() override;
    // Values cairo does not know are ignored.
    void SetExtend(PatternExtend extend) override
    {
        if (IsInEnumRange(extend, kMaxPatternExtend))
            cairo_pattern_set_extend(m_pattern, cairo_extend_t(extend));
    }
    void SetFilter(PatternFilter filter) override
    {
        if (IsInEnumRange(filter, kMaxPatternFilter))
            cairo_pattern_set_filter(m_pattern, cairo_filter_t(filter));
    }

    cairo_pattern_t* GetCairoPattern() const { return m_pattern; }

protected:
    CairoDrawSurface* m_surface;
    cairo_pattern_t* m_pattern;
};

class CairoGradientPattern : public CairoPattern, public IGradientDrawPattern
{
public:
    using CairoPattern::CairoPattern;

    // Stops with a value that is not a number are ignored.
    void AddColorStopRGB(double offset, double r, double g, double b) override
    {
        if (std::isfinite(offset + r + g + b))
            cairo_pattern_add_color_stop_rgb(m_pattern, offset, r, g, b);
    }
    void AddColorStopRGBA(double offset, double r, double g, double b, double a) override
    {
        if (std::isfinite(offset + r + g + b + a))
            cairo_pattern_add_color_stop_rgba(m_pattern, offset, r, g, b, a);
    }
};

// The rectangles of a clip. A new iterator starts at the end: begin with First.
class CairoRectanglesIterator : public Containers::IConstIterator<Geometry::Rectangle<double>>
{
public:
    // Takes the list.
    explicit CairoRectanglesIterator(cairo_rectangle_list_t* list) : m_list(list) {}
    CairoRectanglesIterator(const CairoRectanglesIterator&) = delete;
    CairoRectanglesIterator& operator=(const CairoRectanglesIterator&) = delete;
    ~CairoRectanglesIterator() override { cairo_rectangle_list_destroy(m_list); }

    bool IsEnd() const override { return !m_list || m_index < 0 || m_index >= m_list->num_rectangles; }
    void SetEnd() override { m_index = -1; }
    void First() override { m_index = 0; }
    void Next() override
    {
        if (m_index >= 0)
            ++m_index;
    }
    const Geometry::Rectangle<double>& GetItem() const override;

private:
    cairo_rectangle_list_t* m_list;
    int m_index = -1;
    mutable Geometry::Rectangle<double> m_current;
};

} // namespace Orrin::Graphics
