/*
 * Keeps a default text in an owned new[] buffer beside the base object info. The buffer may be
 * null, and GetDefaultValue turns that into an empty text for readers.
 */
#include "datamodel/values/string_info.h"

#include "core/text/string_functions.h"

namespace Orrin::DataModel::Objects {

CStringInfo::CStringInfo(const char* name, const char* description, const char* defaultValue,
                         const Runtime::IClonableNamedObjectsFactory* factory)
    : CObjectInfo(name, description, factory), m_defaultValue(Core::DuplicateString(defaultValue))
{
}

CStringInfo::CStringInfo(const CStringInfo& other)
    : CObjectInfo(other), m_defaultValue(Core::DuplicateString(other.m_defaultValue))
{
}

CStringInfo& CStringInfo::operator=(const CStringInfo& other)
{
    // The cast names the overload that copies the default text too.
    CopyFrom(static_cast<const IConstStringInfo&>(other));
    return *this;
}

CStringInfo::~CStringInfo()
{
    delete[] m_defaultValue;
}

const char* CStringInfo::GetDefaultValue() const
{
    return Core::NonNullString(m_defaultValue);
}

void CStringInfo::SetDefaultValue(const char* text)
{
    Core::ReplaceStringBuffer(m_defaultValue, text);
    NotifyChanged();
}

void CStringInfo::CopyFrom(const IConstStringInfo& other)
{
    Copy(other);
    // Read through the getter, a null default arrives as an empty text, while the copy constructor
    // keeps it null.
    Core::ReplaceStringBuffer(m_defaultValue, other.GetDefaultValue());
    NotifyChanged();
}

} // namespace Orrin::DataModel::Objects
