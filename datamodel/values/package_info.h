// The three names of a plug-in package: manufacturer, name and component
// name. The package project reads and writes them under "manufacturer",
// "name" and "component_name".
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Audio::Plugin {

class IPackageInfo
{
public:
    // Never null; possibly empty.
    virtual const char* GetManufacturer() const = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetComponentName() const = 0;
    virtual ~IPackageInfo() = default;
};

class CPackageInfo : public IPackageInfo
{
public:
    // Null texts give empty names.
    explicit CPackageInfo(const char* manufacturer = nullptr, const char* name = nullptr,
                          const char* componentName = nullptr);

    const char* GetManufacturer() const override { return m_manufacturer; }
    const char* GetName() const override { return m_name; }
    const char* GetComponentName() const override { return m_componentName; }

    void Assign(const IPackageInfo& other);
    void CopyFrom(const IPackageInfo& other) { Assign(other); }

    void SetManufacturer(const char* manufacturer) { m_manufacturer.Set(manufacturer); }
    void SetName(const char* name) { m_name.Set(name); }
    void SetComponentName(const char* componentName) { m_componentName.Set(componentName); }

private:
    Core::CCharString m_manufacturer;
    Core::CCharString m_name;
    Core::CCharString m_componentName;
};

} // namespace Orrin::Audio::Plugin
