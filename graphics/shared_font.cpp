/*
 * Hands out a platform font that is borrowed from the manager on first use and exchanged after a
 * description change. The listener on the description only sets a dirty flag; GetNativeFont does
 * the exchange, and the size query goes through it. Each acquire is paired with one release under
 * the remembered description.
 */
#include "graphics/shared_font.h"

#include "graphics/core_graphics_utilities.h"

namespace Orrin::Graphics {

CSharedFont::CSharedFont(CFontManager* manager) : m_manager(manager)
{
    m_description.GetChangeEventProvider().AddListener(&m_listener);
}

CSharedFont::CSharedFont(CFontManager* manager, const IFontDescription& description)
    : m_description(description), m_manager(manager)
{
    m_description.GetChangeEventProvider().AddListener(&m_listener);
}

// The copy takes the description but no borrowed font: it borrows its own on first use, so each
// object gives back only what it acquired.
CSharedFont::CSharedFont(const CSharedFont& other)
    : IFont(), m_description(other.m_description), m_manager(other.m_manager)
{
    m_description.GetChangeEventProvider().AddListener(&m_listener);
}

CSharedFont::~CSharedFont()
{
    if (m_borrowed && m_manager)
        m_manager->ReleaseFont(m_borrowedDescription);
    // The listener is a member declared after the description, so it is destroyed before the
    // provider that notifies it.
    m_description.GetChangeEventProvider().RemoveListener(&m_listener);
}

double CSharedFont::GetFontSize(CGContextRef context) const
{
    return GetNativeFontSize(GetNativeFont(), context);
}

CTFontRef CSharedFont::GetNativeFont() const
{
    if (!m_dirty || !m_manager)
        return m_font;
    // From here a font pointer returned earlier is no longer covered by this object's loan.
    if (m_borrowed)
        m_manager->ReleaseFont(m_borrowedDescription);
    m_font = m_manager->AcquireFont(m_description);
    m_borrowed = true;
    // Copied field by field: Assign would keep the old values when the two
    // descriptions merely compare equal, and the font must go back under
    // exactly the description it was borrowed with.
    m_borrowedDescription.SetFaceName(m_description.GetFaceName());
    m_borrowedDescription.SetSize(m_description.GetSize(), m_description.GetSizeUnit());
    m_borrowedDescription.SetWeight(m_description.GetWeight());
    m_borrowedDescription.SetItalic(m_description.IsItalic());
    m_dirty = false;
    return m_font;
}

CTFontRef CSharedFont::GetNativeFont()
{
    return static_cast<const CSharedFont*>(this)->GetNativeFont();
}

} // namespace Orrin::Graphics
