// The info of a custom property: the object info and the property's default
// value (an empty value unless one is given), which the info owns.
//
// Copying through the object-info interface (the virtual CopyFrom of
// CObjectInfo) takes name, description and factory only; Assign and the
// typed CopyFrom take the default value too. Not thread-safe.
#pragma once

#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel::Objects {

class IConstCustomPropertyInfo : public virtual IConstObjectInfo
{
public:
    virtual const IDynamicPropertyValue& GetDefaultValue() const = 0;
};

class CCustomPropertyInfo : public CObjectInfo, public virtual IConstCustomPropertyInfo
{
public:
    // The default value is a new empty value.
    explicit CCustomPropertyInfo(const char* name = nullptr, const char* description = nullptr,
                                 const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    // Names, factory and a clone of the default value; no event.
    explicit CCustomPropertyInfo(const IConstCustomPropertyInfo& other);
    CCustomPropertyInfo(const CCustomPropertyInfo& other);
    // Assign.
    CCustomPropertyInfo& operator=(const CCustomPropertyInfo& other);
    ~CCustomPropertyInfo() override;

    const IDynamicPropertyValue& GetDefaultValue() const override { return *m_defaultValue; }
    // Keeps a clone; raises the change event.
    void SetDefaultValue(const IDynamicPropertyValue& value);

    // Name, description, a clone of the factory and a clone of the default
    // value; one change event.
    void Assign(const CCustomPropertyInfo& other);
    using CObjectInfo::CopyFrom;
    void CopyFrom(const IConstCustomPropertyInfo& other);

private:
    void ReplaceDefault(IDynamicPropertyValue* value);

    IDynamicPropertyValue* m_defaultValue; // owned, never null
};

} // namespace Orrin::DataModel::Objects
