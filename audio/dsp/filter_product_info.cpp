/*
 * Maps category kinds to their stored names and back, and keeps the descriptive texts and kind of
 * a filter. The text setters and most of Copy go through Change, which stores and notifies only on
 * a difference.
 */
#include "audio/dsp/filter_product_info.h"

#include "core/text/string_functions.h"

namespace Orrin::Audio::DSP {

namespace {

// Indexed by EFilterCategory, so both must keep the same order: entry 5 is "EQ", as is
// kEQCategory.
constexpr const char* kCategoryNames[kFilterCategoryCount] = {
    "Effect",     "Instrument", "MIDI Effect", "Analysis", "Dynamics", "EQ",        "Filter", "Distortion",
    "Delay",      "Reverb",     "Modulation",  "Utility",  "Generator", "Undefined", "Other",
};

} // namespace

const char* GetFilterCategoryName(int32_t kind)
{
    return kind >= 0 && kind < kFilterCategoryCount ? kCategoryNames[kind] : nullptr;
}

// "EQ" gives 5, while "Eq" and null give -1.
int32_t FindFilterCategory(const char* name)
{
    if (!name)
        return -1;
    for (int32_t kind = 0; kind < kFilterCategoryCount; ++kind)
        if (Core::StringsEqual(kCategoryNames[kind], name))
            return kind;
    return -1;
}

CFilterProductInfo::CFilterProductInfo(const char* manufacturer, const char* name, const char* version,
                                       const char* copyright, const char* description, int32_t kind,
                                       const char* shortName)
    : CObjectInfo(name, description, nullptr),
      m_manufacturer(manufacturer),
      m_shortName(shortName),
      m_version(version),
      m_copyright(copyright),
      m_kind(kind)
{
}

CFilterProductInfo::CFilterProductInfo(const IConstFilterProductInfo& other) : CFilterProductInfo()
{
    Copy(other);
}

// Copies the stored short name rather than the reported one, so an empty one stays empty and goes
// on following the name. The interface bases are virtual and hold nothing to copy, hence their
// default construction.
CFilterProductInfo::CFilterProductInfo(const CFilterProductInfo& other)
    : IConstObjectInfo(),
      IObjectInfo(),
      IConstProductInfo(),
      IConstFilterProductInfo(),
      CObjectInfo(other),
      m_manufacturer(other.m_manufacturer),
      m_shortName(other.m_shortName),
      m_version(other.m_version),
      m_copyright(other.m_copyright),
      m_kind(other.m_kind)
{
}

const char* CFilterProductInfo::GetShortName() const
{
    return m_shortName.IsEmpty() ? GetName() : m_shortName.GetString();
}

void CFilterProductInfo::Copy(const IConstFilterProductInfo& other)
{
    if (&other == static_cast<const IConstFilterProductInfo*>(this))
    {
        NotifyChanged();
        return;
    }
    // Must come before the short names are compared, because GetShortName falls back to the name.
    // If neither info has a short name of its own, both now report the same copied name and the
    // field stays empty; compared earlier, the old name would count as a difference.
    CObjectInfo::Copy(other);
    Change(m_copyright, other.GetCopyright());
    Change(m_manufacturer, other.GetManufacturer());
    // The other reports its name when it has no short name of its own; that
    // is kept as no short name, so the short name goes on following the name.
    if (!Core::StringsEqual(GetShortName(), other.GetShortName()))
    {
        const bool own = !Core::StringsEqual(other.GetShortName(), other.GetName());
        m_shortName = own ? other.GetShortName() : nullptr;
        NotifyChanged();
    }
    Change(m_version, other.GetVersion());
    SetKind(other.GetKind());
    NotifyChanged();
}

void CFilterProductInfo::SetManufacturer(const char* manufacturer)
{
    Change(m_manufacturer, manufacturer);
}

void CFilterProductInfo::SetShortName(const char* shortName)
{
    Change(m_shortName, shortName);
}

void CFilterProductInfo::SetVersion(const char* version)
{
    Change(m_version, version);
}

void CFilterProductInfo::SetCopyright(const char* copyright)
{
    Change(m_copyright, copyright);
}

void CFilterProductInfo::SetKind(int32_t kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    NotifyChanged();
}

// A caller may pass part of the stored text, as in SetVersion(GetVersion() + 1): it differs from
// the field yet points into its buffer.
void CFilterProductInfo::Change(Core::CCharString& field, const char* text)
{
    if (field == text)
        return;
    // The text may be this field's own buffer: copy before replacing.
    const Core::CCharString copy(text);
    field = copy;
    NotifyChanged();
}

} // namespace Orrin::Audio::DSP
