#include "datamodel/values/product_info.h"

#include "core/text/string_functions.h"

namespace Orrin::DataModel::Objects {

CProductInfo::CProductInfo(const char* manufacturer, const char* name, const char* version, const char* copyright,
                           const char* comment)
    : CObjectInfo(name, comment, nullptr),
      m_manufacturer(manufacturer),
      m_version(Core::DuplicateString(version)),
      m_copyright(Core::DuplicateString(copyright))
{
}

CProductInfo::CProductInfo(const IConstProductInfo& other)
    : CObjectInfo(static_cast<const IConstObjectInfo&>(other)),
      m_manufacturer(other.GetManufacturer()),
      m_version(Core::DuplicateString(other.GetVersion())),
      m_copyright(Core::DuplicateString(other.GetCopyright())),
      m_shortName(other.GetShortName())
{
}

// Copies m_shortName itself, not what GetShortName reports, so an unset short name stays unset and
// the copy keeps falling back to its own name.
CProductInfo::CProductInfo(const CProductInfo& other)
    : IConstObjectInfo(),
      IObjectInfo(),
      IConstProductInfo(),
      CObjectInfo(other),
      m_manufacturer(other.m_manufacturer),
      m_version(Core::DuplicateString(other.m_version)),
      m_copyright(Core::DuplicateString(other.m_copyright)),
      m_shortName(other.m_shortName)
{
}

CProductInfo::~CProductInfo()
{
    // Either buffer may be null, which delete[] accepts.
    delete[] m_version;
    delete[] m_copyright;
}

const char* CProductInfo::GetShortName() const
{
    return m_shortName.IsEmpty() ? GetName() : m_shortName.GetString();
}

void CProductInfo::Assign(const IConstProductInfo& other)
{
    // Each text is copied before the one it replaces is freed, so assigning
    // from itself is safe.
    Copy(other);
    SetDescription(other.GetDescription());
    Core::ReplaceStringBuffer(m_copyright, other.GetCopyright());
    NotifyChanged();
    SetName(other.GetName());
    // An other without a short name reports its name here: with the name "Echo", "Echo" is stored
    // as the short name and no longer follows a later SetName.
    if (m_shortName != other.GetShortName())
    {
        const Core::CCharString shortName(other.GetShortName());
        m_shortName = shortName;
        NotifyChanged();
    }
    Core::ReplaceStringBuffer(m_version, other.GetVersion());
    NotifyChanged();
    if (m_manufacturer != other.GetManufacturer())
    {
        const Core::CCharString manufacturer(other.GetManufacturer());
        m_manufacturer = manufacturer;
        NotifyChanged();
    }
    NotifyChanged();
}

} // namespace Orrin::DataModel::Objects
