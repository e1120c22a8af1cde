/*
 * Keeps a CoreText font in step with its description. A change only marks the font dirty through
 * the listener; the next GetNativeFont releases the old font and makes the new one, so several
 * changes in a row cost one remake. The font and the flag are mutable because this happens inside
 * a const getter.
 */
#include "graphics/font.h"

#include "graphics/core_graphics_utilities.h"
#include "graphics/default_fonts.h"

namespace Orrin::Graphics {

CFont::CFont(const IFontDescription& description) : m_description(description)
{
    m_description.GetChangeEventProvider().AddListener(&m_listener);
}

CFont::CFont(CTFontRef font)
{
    m_description.GetChangeEventProvider().AddListener(&m_listener);
    SetNativeFont(font);
}

CFont::~CFont()
{
    m_description.GetChangeEventProvider().RemoveListener(&m_listener);
    ReleaseNativeFont(m_font);
}

double CFont::GetFontSize(CGContextRef context) const
{
    return GetNativeFontSize(GetNativeFont(), context);
}

IFont* CFont::Clone() const
{
    return new CFont(static_cast<const IFontDescription&>(m_description));
}

CTFontRef CFont::GetNativeFont() const
{
    if (m_dirty)
    {
        ReleaseNativeFont(m_font);
        m_font = CreateNativeFontFromDescription(m_description);
        m_dirty = false;
    }
    return m_font;
}

CTFontRef CFont::GetNativeFont()
{
    return static_cast<const CFont*>(this)->GetNativeFont();
}

void CFont::SetNativeFont(CTFontRef font)
{
    ReleaseNativeFont(m_font);
    m_font = font;
    if (font)
        GetFontDescriptionFromNativeFont(font, m_description);
    else
        m_description.Assign(GetDefaultFontDescription());
    // Cleared last: filling the description can notify the listener, which marks the font dirty,
    // and the next request would then replace the font just taken.
    m_dirty = false;
}

CTFontRef CFont::DetachNativeFont()
{
    CTFontRef font = GetNativeFont();
    m_font = nullptr;
    // Without a font of its own, the next request makes one again.
    m_dirty = true;
    return font;
}

} // namespace Orrin::Graphics
