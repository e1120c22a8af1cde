/*
 * Draws a parsed SVG image stretched to a given size, and builds such an image from root
 * attributes and inner markup held as text. CSVGSourceGraphics wraps a CSVGGraphics: its setters
 * only mark the text as changed, and RegenerateImage writes and parses the document when drawing
 * or a query next needs it. The wrapped object takes the parsed image and renders it into a hit
 * bitmap, from which hits and transparency are read. A new image marks that bitmap outdated, so
 * the document is regenerated before the bitmap is refreshed.
 */
#include "graphics/svg_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/text/xml_text.h"
#include "graphics/draw_surface.h"
#include "platform/coregraphics/cg_bitmap_context.h"

namespace Orrin::Graphics {

namespace {

// Half away from zero; values that are not numbers or lie beyond the int
// range (a margin of NaN or 1e300 from a skin) give 0 rather than undefined
// behaviour.
int RoundToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::trunc(value >= 0 ? value + 0.5 : value - 0.5);
    if (rounded > std::numeric_limits<int>::max() || rounded < std::numeric_limits<int>::min())
        return 0;
    return int(rounded);
}

std::string FormatNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

// ---------------------------------------------------------------- CSVGGraphics

void CSVGGraphics::SetImage(IConstSVGImage* image, bool owned)
{
    m_image.Set(image, owned);
    // RefreshHitBitmap otherwise compares sizes only and would keep the old picture for a new
    // image of the same size.
    m_hitBitmapOutdated = true;
}

void CSVGGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

// Leaves the surface scaled, so a caller that goes on using the surface saves its state first. An
// image without a size is drawn unscaled.
void CSVGGraphics::DrawImage(IDrawSurface& surface, const Core::C2DSize& size) const
{
    const IConstSVGImage* image = m_image.Get();
    if (!image)
        return;
    const double width = image->GetWidth();
    const double height = image->GetHeight();
    if (width > 0 && height > 0)
        surface.GetTransform().Scale(size.width / width, size.height / height);
    image->Draw(surface);
}

void CSVGGraphics::Draw(IDrawSurface& surface)
{
    if (!m_image.Get())
        return;
    surface.SaveState();
    DrawImage(surface, GetSize());
    surface.RestoreState();
}

void CSVGGraphics::RefreshHitBitmap()
{
    const Core::C2DSize size = GetSize();
    if (!m_hitBitmapOutdated && m_hitBitmap.GetSize() == size)
        return;
    m_hitBitmap.Resize(size);
    // Emptied first, since the image need not cover every pixel and older ones would show through.
    m_hitBitmap.Clear();
    std::unique_ptr<IDrawSurface> surface(m_hitBitmap.CreateDrawSurface());
    if (!surface)
        return;
    DrawImage(*surface, size);
    ++m_hitBitmapRenders;
    m_hitBitmapOutdated = false;
    surface.reset();

    m_transparent = true;
    CGContextRef context = m_hitBitmap.GetNativeBitmap();
    const auto* data = static_cast<const uint8_t*>(m_hitBitmap.GetConstData());
    if (!context || !data)
        return;
    // Rows may be padded: three pixels take 12 bytes, but the next row starts where the context
    // says.
    const size_t bytesPerRow = CGBitmapContextGetBytesPerRow(context);
    m_transparent = false;
    for (int x = 0; x < size.width && !m_transparent; ++x)
        for (int y = 0; y < size.height; ++y)
        {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * bytesPerRow)[x];
            if ((pixel >> 24) < 255)
            {
                m_transparent = true;
                break;
            }
        }
}

bool CSVGGraphics::HitTest(const Core::C2DPoint& point)
{
    RefreshHitBitmap();
    const Core::C2DSize size = GetSize();
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return false;
    CGContextRef context = m_hitBitmap.GetNativeBitmap();
    const auto* data = static_cast<const uint8_t*>(m_hitBitmap.GetConstData());
    // With a bitmap of another size than the graphic, the offset below could point outside its
    // pixels.
    if (!context || !data || m_hitBitmap.GetSize() != size)
        return false;
    const uint32_t pixel =
        reinterpret_cast<const uint32_t*>(data + point.y * CGBitmapContextGetBytesPerRow(context))[point.x];
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // A pure blue pixel gives 255 / 4 = 63, or 0.247, and hits; a pixel of 0 misses. Alpha is not
    // looked at.
    const float luminance = float((r + 2 * g + b) / 4) / 255.0f;
    return luminance > 0.2f;
}

bool CSVGGraphics::IsTransparent()
{
    RefreshHitBitmap();
    return m_transparent;
}

// ---------------------------------------------------------- CSVGSourceGraphics

void CSVGSourceGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CSVGSourceGraphics::MarkChanged()
{
    // Nothing is parsed here: several setters in a row cost one parse, at the next use.
    m_regenerate = true;
    InvalidateAll();
}

void CSVGSourceGraphics::SetSource(const char* innerSVG, const Containers::IConstNamedAttributes& rootAttributes)
{
    m_rootAttributes = rootAttributes;
    m_innerSVG = innerSVG ? innerSVG : "";
    MarkChanged();
}

void CSVGSourceGraphics::SetInnerSVG(const char* text)
{
    m_innerSVG = text ? text : "";
    MarkChanged();
}

void CSVGSourceGraphics::SetScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    MarkChanged();
}

void CSVGSourceGraphics::SetHMargin(double margin)
{
    if (margin == m_hMargin)
        return;
    m_hMargin = margin;
    MarkChanged();
}

void CSVGSourceGraphics::SetVMargin(double margin)
{
    if (margin == m_vMargin)
        return;
    m_vMargin = margin;
    MarkChanged();
}

void CSVGSourceGraphics::SetCurrentColor(int rgb)
{
    if (rgb == m_currentColor)
        return;
    m_currentColor = rgb;
    MarkChanged();
}

// `withSize` writes the size between the margins into the root tag, in user units; FitToContent
// leaves it out to learn the size the document has by itself.
void CSVGSourceGraphics::RegenerateImage(bool withSize)
{
    if (!m_regenerate)
        return;
    std::string text = "<svg";
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_rootAttributes.CreateNamesIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> values(m_rootAttributes.CreateValuesIterator());
    if (names && values)
    {
        names->First();
        values->First();
        for (; !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
        {
            const char* name = names->GetValue();
            std::unique_ptr<char[]> escaped(Core::EscapeXMLText(values->GetValue()));
            text += ' ';
            text += name ? name : "";
            text += "=\"";
            text += escaped ? escaped.get() : "";
            text += '"';
        }
    }
    if (withSize)
    {
        const Core::C2DSize size = GetSize();
        double width = 0, height = 0;
        // A scale of zero or below (or not a number) has no user space: the
        // document gets 0 × 0 rather than sizes made of 2 / 0.
        if (m_scale > 0)
        {
            // The size less both margins, in user units: 100 pixels with a margin of 10 at scale 2
            // give 100 / 2 - 10 × 1 = 40 units, which fill the 80 pixels between the margins.
            const double k = 2 / m_scale;
            width = size.width / m_scale - m_hMargin * k;
            height = size.height / m_scale - m_vMargin * k;
        }
        // A NaN margin or a tiny scale can still lead here, and the text must hold finite numbers.
        if (!std::isfinite(width))
            width = 0;
        if (!std::isfinite(height))
            height = 0;
        text += " width=\"" + FormatNumber(width) + "\" height=\"" + FormatNumber(height) + "\"";
        const char* viewBox = m_rootAttributes.GetValue("viewBox");
        // Without a viewBox among the root attributes the document gets one equal to its size, so
        // that a unit of the markup is a unit of the root.
        if (!viewBox || !*viewBox)
            text += " viewBox=\"0 0 " + FormatNumber(width) + " " + FormatNumber(height) + "\"";
    }
    text += ">\n";
    text += m_innerSVG;
    text += "</svg>\n";
    m_document = text;

    ++m_parses;
    // The wrapped graphic takes ownership. The colour goes into the parse, which is why changing
    // it marks the document.
    m_inner.SetImage(CreateSVGImageFromText(m_document.c_str(), m_currentColor), true);
    m_inner.InvalidateAll();
    // Cleared even if the parse gave no image, so unusable text is not parsed again until
    // something changes.
    m_regenerate = false;
}

void CSVGSourceGraphics::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize stored(std::max(size.width, 0), std::max(size.height, 0));
    if (stored == GetSize())
        return;
    m_regenerate = true;
    // Wider than int because a negative margin adds to the size. Width 100 with a margin of 10
    // leaves 80; width 15 would leave -5, which becomes 0.
    const long long innerWidth = (long long)stored.width - RoundToInt(2 * m_hMargin);
    const long long innerHeight = (long long)stored.height - RoundToInt(2 * m_vMargin);
    m_inner.SetSize(Core::C2DSize(int(std::clamp<long long>(innerWidth, 0, std::numeric_limits<int>::max())),
                                  int(std::clamp<long long>(innerHeight, 0, std::numeric_limits<int>::max()))));
    C2DGraphicsBase::SetSize(stored);
    InvalidateAll();
}

void CSVGSourceGraphics::FitToContent()
{
    RegenerateImage(false);
    const IConstSVGImage* image = m_inner.GetImage();
    const int w0 = image ? RoundToInt(image->GetWidth()) : 0;
    const int h0 = image ? RoundToInt(image->GetHeight()) : 0;
    m_inner.C2DGraphicsBase::SetSize(Core::C2DSize(w0, h0));
    // The reverse of the sum in RegenerateImage: content 40 wide at scale 2 with a margin of 10
    // makes 80 + 20 = 100. Without an image only the margins remain.
    const long long width = (long long)RoundToInt(w0 * m_scale) + RoundToInt(2 * m_hMargin);
    const long long height = (long long)RoundToInt(h0 * m_scale) + RoundToInt(2 * m_vMargin);
    SetSize(Core::C2DSize(int(std::clamp<long long>(width, 0, std::numeric_limits<int>::max())),
                          int(std::clamp<long long>(height, 0, std::numeric_limits<int>::max()))));
}

void CSVGSourceGraphics::Draw(IDrawSurface& surface)
{
    RegenerateImage(true);
    if (!m_inner.GetImage())
        return;
    surface.SaveState();
    // The margins are in the graphic's own pixels, so the shift comes before the scaling done by
    // DrawImage.
    surface.GetTransform().Translate(m_hMargin, m_vMargin);
    m_inner.DrawImage(surface, m_inner.GetSize());
    surface.RestoreState();
}

bool CSVGSourceGraphics::HitTest(const Core::C2DPoint& point)
{
    RegenerateImage(true);
    m_inner.RefreshHitBitmap();
    return m_inner.HitTest(point);
}

bool CSVGSourceGraphics::SetOpacity(double)
{
    // Any opacity is refused, yet the document is brought up to date first.
    RegenerateImage(true);
    return false;
}

bool CSVGSourceGraphics::IsTransparent()
{
    RegenerateImage(true);
    m_inner.RefreshHitBitmap();
    return m_inner.IsTransparent();
}

} // namespace Orrin::Graphics
