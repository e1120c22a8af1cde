/*
 * Holds an object info together with one default value that it owns. Values from outside are
 * cloned on the way in; SetDefaultValue and CopyFrom then swap the clone in through ReplaceDefault
 * and notify once the new state is complete.
 */
#include "datamodel/objects/custom_property_info.h"

namespace Orrin::DataModel::Objects {

CCustomPropertyInfo::CCustomPropertyInfo(const char* name, const char* description,
                                         const Runtime::IClonableNamedObjectsFactory* factory)
    : CObjectInfo(name, description, factory), m_defaultValue(new CEmptyDynamicPropertyValue())
{
}

CCustomPropertyInfo::CCustomPropertyInfo(const IConstCustomPropertyInfo& other)
    : m_defaultValue(other.GetDefaultValue().Clone())
{
    Copy(other);
}

// The cast selects the interface constructor; without it this constructor would delegate to
// itself.
CCustomPropertyInfo::CCustomPropertyInfo(const CCustomPropertyInfo& other)
    : CCustomPropertyInfo(static_cast<const IConstCustomPropertyInfo&>(other))
{
}

CCustomPropertyInfo& CCustomPropertyInfo::operator=(const CCustomPropertyInfo& other)
{
    Assign(other);
    return *this;
}

CCustomPropertyInfo::~CCustomPropertyInfo()
{
    delete m_defaultValue;
}

void CCustomPropertyInfo::SetDefaultValue(const IDynamicPropertyValue& value)
{
    ReplaceDefault(value.Clone());
    NotifyChanged();
}

void CCustomPropertyInfo::Assign(const CCustomPropertyInfo& other)
{
    CopyFrom(static_cast<const IConstCustomPropertyInfo&>(other));
}

void CCustomPropertyInfo::CopyFrom(const IConstCustomPropertyInfo& other)
{
    Copy(other);
    ReplaceDefault(other.GetDefaultValue().Clone());
    NotifyChanged();
}

// Takes ownership of a value that must not be null, as GetDefaultValue dereferences it unchecked.
// References obtained earlier from GetDefaultValue dangle afterwards.
void CCustomPropertyInfo::ReplaceDefault(IDynamicPropertyValue* value)
{
    // The clone is made before the old value goes: it may be our own.
    delete m_defaultValue;
    m_defaultValue = value;
}

} // namespace Orrin::DataModel::Objects
