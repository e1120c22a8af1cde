/*
 * Stores the values of a font's look and tells listeners when they change. The single setters
 * compare the stored value exactly, while Assign goes by the looser FontDescriptionsEqual and then
 * copies everything at once.
 */
#include "graphics/font_description.h"

#include "core/text/string_functions.h"
#include "graphics/core_graphics_utilities.h"

namespace Orrin::Graphics {

int FontSizeInPoints(const IFontDescription& description)
{
    return description.GetSizeUnit() == kFontSizeCellPixels ? PixelsToPoints(description.GetSize())
                                                             : description.GetSize();
}

bool FontDescriptionsEqual(const IFontDescription& a, const IFontDescription& b)
{
    if (!Core::StringsEqual(a.GetFaceName(), b.GetFaceName()) || a.GetWeight() != b.GetWeight() ||
        a.IsItalic() != b.IsItalic())
        return false;
    // A unit other than cell pixels counts as points, as in FontSizeInPoints. Sizes in like units
    // compare as stored, without rounding.
    const bool aCells = a.GetSizeUnit() == kFontSizeCellPixels;
    const bool bCells = b.GetSizeUnit() == kFontSizeCellPixels;
    if (aCells == bCells)
        return a.GetSize() == b.GetSize();
    return FontSizeInPoints(a) == FontSizeInPoints(b);
}

CFontDescription::CFontDescription(const CFontDescription& other) : IFontDescription()
{
    CopyValues(other);
}

CFontDescription::CFontDescription(const IFontDescription& other)
{
    CopyValues(other);
}

void CFontDescription::CopyValues(const IFontDescription& other)
{
    // Written straight to the fields, not through the setters, so that Assign can notify once,
    // when all values are in place, and no listener sees a half-copied description.
    m_faceName = other.GetFaceName();
    m_size = other.GetSize();
    m_sizeUnit = other.GetSizeUnit();
    m_italic = other.IsItalic();
    m_quality = other.GetQuality();
    m_styleFlag = other.GetStyleFlag();
    m_underline = other.IsUnderline();
    m_weight = other.GetWeight();
}

void CFontDescription::SetFaceName(const char* name)
{
    // Null compares as empty text, so setting null on a description without a name notifies
    // nobody.
    if (Core::StringsEqual(m_faceName.GetString(), name ? name : ""))
        return;
    m_faceName = name;
    m_changeEvent.Notify();
}

void CFontDescription::SetSize(int size, int unit)
{
    // Size and unit are compared as stored: going from 16 cell pixels to 12 points notifies,
    // although FontDescriptionsEqual takes the two for the same size.
    if (size == m_size && unit == m_sizeUnit)
        return;
    m_size = size;
    m_sizeUnit = unit;
    m_changeEvent.Notify();
}

void CFontDescription::SetQuality(int quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    m_changeEvent.Notify();
}

void CFontDescription::SetWeight(int weight)
{
    if (weight == m_weight)
        return;
    m_weight = weight;
    m_changeEvent.Notify();
}

void CFontDescription::SetItalic(bool italic)
{
    if (italic == m_italic)
        return;
    m_italic = italic;
    m_changeEvent.Notify();
}

void CFontDescription::SetUnderline(bool underline)
{
    if (underline == m_underline)
        return;
    m_underline = underline;
    m_changeEvent.Notify();
}

void CFontDescription::SetStyleFlag(bool flag)
{
    if (flag == m_styleFlag)
        return;
    m_styleFlag = flag;
    m_changeEvent.Notify();
}

void CFontDescription::Assign(const IFontDescription& other)
{
    // To take over only a quality, an underline or the style flag, call its own setter; this test
    // stops such a change here.
    if (&other == this || FontDescriptionsEqual(*this, other))
        return;
    CopyValues(other);
    m_changeEvent.Notify();
}

void CFontDescription::Assign(const CFontDescription& other)
{
    // The cast picks the interface overload; without it this function would call itself without
    // end.
    Assign(static_cast<const IFontDescription&>(other));
}

} // namespace Orrin::Graphics
