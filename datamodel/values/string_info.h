// The info of a model string: the object info plus a default text.
// Setters raise the info's change event on every call, changed or not;
// CopyFrom raises it once. Not thread-safe.
#pragma once

#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel::Objects {

class IConstStringInfo : public virtual IConstObjectInfo
{
public:
    // Never null: "" when there is no default.
    virtual const char* GetDefaultValue() const = 0;
};

class IStringInfo : public virtual IConstStringInfo, public virtual IObjectInfo
{
public:
    virtual void SetDefaultValue(const char* text) = 0;
    using IObjectInfo::CopyFrom;
    virtual void CopyFrom(const IConstStringInfo& other) = 0;
};

class CStringInfo : public CObjectInfo, public virtual IStringInfo
{
public:
    // Texts are copied (null stays null); a factory is cloned.
    explicit CStringInfo(const char* name = nullptr, const char* description = nullptr,
                         const char* defaultValue = nullptr,
                         const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    CStringInfo(const CStringInfo& other);
    // Goes through the virtual CopyFrom.
    CStringInfo& operator=(const CStringInfo& other);
    ~CStringInfo() override;

    const char* GetDefaultValue() const override;
    // Null clears; the info's own default buffer may be passed.
    void SetDefaultValue(const char* text) override;

    using CObjectInfo::CopyFrom;
    // Name, description, factory and default; one change event.
    void CopyFrom(const IConstStringInfo& other) override;

private:
    char* m_defaultValue; // owned new[] text or null
};

} // namespace Orrin::DataModel::Objects
