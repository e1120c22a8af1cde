/*
 * Draws the text of an observable value and keeps an automatic size in step with it. Changes of
 * text, font or letter case ask for a redraw and recompute that size. The measured extent is
 * cached in m_extent: whatever alters it sets m_dirty, and the next layout, or a Draw that needs
 * the extent, measures again. Draw paints the background unless the drawer is transparent,
 * shortens the text as the fit mode asks and leaves the placing to DrawTextInRect.
 */
#include "graphics/text_drawer.h"

#include <cmath>
#include <memory>

#include "core/system/localized_case.h"
#include "graphics/abbreviate_text.h"
#include "graphics/default_fonts.h"
#include "graphics/draw_surface.h"
#include "graphics/draw_text_in_rect.h"
#include "graphics/drawing_helpers.h"
#include "graphics/font.h"
#include "graphics/text_measuring.h"

namespace Orrin::Graphics {

namespace {

const char kEllipsis[] = "...";

// Rounds to the nearest pixel by adding a half and cutting off: 41.4 gives 41 and 41.5 gives 42.
int RoundedWidth(IDrawSurface& surface, const char* text)
{
    return int(std::trunc(surface.GetFont().GetTextSize(text, kTextAsTypographicLine).x + 0.5));
}

} // namespace

CTextDrawer::CTextDrawer(const Core::TIConstValue<const char*>* text, bool automaticSize)
    : m_text(text), m_automaticWidth(automaticSize), m_automaticHeight(automaticSize)
{
    // The font has to be in place before UpdateAutoSize below, which measures with it. Without a
    // default font m_font stays null, and measuring then uses whatever font the surface has.
    if (const IFont* font = GetDefaultFont())
        m_font = font->Clone();
    if (m_text)
        m_text->GetValueChangedEvent().AddListener(&m_textListener);
    UpdateAutoSize();
}

CTextDrawer::~CTextDrawer()
{
    // The value outlives the drawer, so it must not keep a listener that is about to be destroyed.
    if (m_text)
        m_text->GetValueChangedEvent().RemoveListener(&m_textListener);
    delete m_font;
}

const char* CTextDrawer::GetValueText() const
{
    const char* text = m_text ? m_text->GetValue() : nullptr;
    return text ? text : "";
}

Core::CCharString CTextDrawer::GetCasedText() const
{
    const char* text = GetValueText();
    if (m_letterCase == kCaseLower)
        return Core::CCharString(System::ToLowerCaseLocalized(text), true);
    if (m_letterCase == kCaseUpper)
        return Core::CCharString(System::ToUpperCaseLocalized(text), true);
    return Core::CCharString(text);
}

void CTextDrawer::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

// The redraw is asked for while GetSize still gives the old size, so the area the former text
// covered is included even when the automatic size then shrinks.
void CTextDrawer::OnTextChanged()
{
    m_dirty = true;
    InvalidateAll();
    UpdateAutoSize();
}

bool CTextDrawer::SetOpacity(double opacity)
{
    if (m_transparent)
    {
        m_opacity = opacity;
        return true;
    }
    m_opacity = 1.0;
    return false;
}

void CTextDrawer::SetRenderingScale(double scale)
{
    if (scale == m_renderingScale)
        return;
    m_renderingScale = scale;
    m_dirty = true;
    UpdateAutoSize();
}

void CTextDrawer::SetFont(const IFont& font)
{
    // Cloned before the old font is deleted, because the argument may be the drawer's own font,
    // obtained from GetFont.
    IFont* clone = font.Clone();
    delete m_font;
    m_font = clone;
    m_dirty = true;
    InvalidateAll();
    UpdateAutoSize();
}

void CTextDrawer::SetTextOptions(const STextOptions& options)
{
    // The cached extent stays valid: it is measured without the options, and the angle is applied
    // afterwards on each layout.
    m_options = options;
    InvalidateAll();
    UpdateAutoSize();
}

void CTextDrawer::SetTextColor(const Core::CColor& color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    InvalidateAll();
}

void CTextDrawer::SetBackgroundColor(const Core::CColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    InvalidateAll();
}

void CTextDrawer::SetSingleLine(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    InvalidateAll();
}

void CTextDrawer::SetFitMode(int mode)
{
    if (mode == m_fitMode)
        return;
    m_fitMode = mode;
    InvalidateAll();
}

void CTextDrawer::SetLetterCase(int letterCase)
{
    if (letterCase == m_letterCase)
        return;
    m_letterCase = letterCase;
    m_dirty = true;
    InvalidateAll();
    // The cased text may be wider: an automatic size follows it at once.
    UpdateAutoSize();
}

void CTextDrawer::SetFitFlags(bool automatic)
{
    SetFitFlagsHV(automatic, automatic);
}

void CTextDrawer::SetFitFlagsHV(bool automaticWidth, bool automaticHeight)
{
    if (automaticWidth == m_automaticWidth && automaticHeight == m_automaticHeight)
        return;
    m_automaticWidth = automaticWidth;
    m_automaticHeight = automaticHeight;
    UpdateAutoSize();
}

// The surface matters only when the cache is outdated; otherwise the stored extent is used again.
// An empty text has the extent 0 × 0, so at angle 0 the result is 3 × 3.
Core::C2DSize CTextDrawer::ComputeTextLayout(int, IDrawSurface* surface)
{
    if (m_dirty)
    {
        m_dirty = false;
        const Core::CCharString text = GetCasedText();
        // An empty text measures to the padding alone, not to a line's height.
        m_extent = text.IsEmpty() ? Geometry::Rectangle<double>()
                                  : MeasureText(text, m_font, surface, m_renderingScale);
    }
    const double extent[2] = {m_extent.width, m_extent.height};
    return ComputeRotatedTextSize(extent, m_options);
}

// A side that is not automatic keeps its current length. With both flags off nothing is measured,
// and m_dirty stays set until the extent is needed.
void CTextDrawer::UpdateAutoSize()
{
    if (!m_automaticWidth && !m_automaticHeight)
        return;
    const Core::C2DSize current = GetSize();
    const Core::C2DSize text = ComputeTextLayout(m_automaticWidth ? 0 : current.width, nullptr);
    SetSize(Core::C2DSize(m_automaticWidth ? text.width : current.width,
                          m_automaticHeight ? text.height : current.height));
}

void CTextDrawer::Draw(IDrawSurface& surface)
{
    surface.SaveState();
    if (!m_transparent)
    {
        const uint8_t background[3] = {m_backgroundColor.r, m_backgroundColor.g, m_backgroundColor.b};
        SetColorFromRGBBytes(surface, background, m_opacity);
        surface.Paint();
    }
    const uint8_t color[3] = {m_textColor.r, m_textColor.g, m_textColor.b};
    SetColorFromRGBBytes(surface, color, m_opacity);
    // Set before the fitting below, which measures through this surface's font and must see the
    // widths that will be drawn.
    surface.GetFont().SetFont(m_font);

    const Core::CCharString text = GetCasedText();
    Core::CCharString shown = text;
    bool shortened = false;
    const Core::C2DSize size = GetSize();
    // Modes the skins never set draw the text as it is.
    if (m_fitMode >= kFitTruncate && m_fitMode <= kFitAbbreviate)
    {
        const int available = size.width;
        // The full text is rounded up, so it is shortened if it exceeds the width by any fraction:
        // 100.2 in a width of 100 counts as 101. Shortened candidates are rounded to the nearest
        // pixel instead, so one of 100.4 counts as 100 and is accepted.
        int width = int(std::ceil(surface.GetFont().GetTextSize(text, kTextAsTypographicLine).x));
        Core::CCharString work = text;
        while (width > available && !work.IsEmpty())
        {
            if (m_fitMode == kFitAbbreviate)
            {
                // Each pass abbreviates the full text anew, with a limit one below the length of
                // the last result, rather than abbreviating an abbreviation.
                work = AbbreviateText(text, work.GetLength() - 1);
                width = RoundedWidth(surface, work);
                continue;
            }
            // Whole characters go: a lone byte of a multi-byte character
            // would show as a broken glyph.
            work.Truncate(GetLengthWithoutLastCharacter(work, work.GetLength()));
            if (m_fitMode == kFitTruncate)
            {
                width = RoundedWidth(surface, work);
            }
            else
            {
                // The dots are measured with the candidate but kept out of `work`, so the next
                // pass removes a character of the text and not a dot. When nothing fits, `work`
                // ends up empty and the dots alone are shown.
                Core::CCharString withEllipsis = work;
                withEllipsis.Append(kEllipsis);
                width = RoundedWidth(surface, withEllipsis);
            }
        }
        if (work != text)
        {
            shown = work;
            if (m_fitMode == kFitEllipsis)
                shown.Append(kEllipsis);
            shortened = true;
        }
    }

    // The cached extent describes the complete text, so it is handed on only when neither the
    // letter case nor the fitting has changed what is drawn. Otherwise DrawTextInRect gets null.
    const Geometry::Rectangle<double>* extent = nullptr;
    if (m_letterCase == kCaseAsIs && !shortened)
    {
        if (m_dirty)
        {
            m_dirty = false;
            m_extent = MeasureText(text, m_font, &surface, 1.0);
        }
        extent = &m_extent;
    }
    DrawTextInRect(surface, shown, Core::C2DRectangle(0, 0, size.width, size.height), m_options, extent);
    surface.RestoreState();
}

} // namespace Orrin::Graphics
