/*
 * Fills three owned strings from any other package info through its getters, returning early on
 * self-assignment so no string is set from its own text.
 */
#include "datamodel/values/package_info.h"

namespace Orrin::Audio::Plugin {

CPackageInfo::CPackageInfo(const char* manufacturer, const char* name, const char* componentName)
    : m_manufacturer(manufacturer), m_name(name), m_componentName(componentName)
{
}

void CPackageInfo::Assign(const IPackageInfo& other)
{
    if (&other == this)
        return;
    m_manufacturer.Set(other.GetManufacturer());
    m_name.Set(other.GetName());
    m_componentName.Set(other.GetComponentName());
}

} // namespace Orrin::Audio::Plugin
