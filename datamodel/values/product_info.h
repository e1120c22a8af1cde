// The description of a software product for display (the About texts of
// skins): name and comment through the object description, plus manufacturer,
// short name, version and copyright.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel::Objects {

class IConstProductInfo : public virtual IConstObjectInfo
{
public:
    virtual const char* GetManufacturer() const = 0;
    virtual const char* GetShortName() const = 0;
    // Null when the product has none.
    virtual const char* GetVersion() const = 0;
    virtual const char* GetCopyright() const = 0;
};

class CProductInfo : public CObjectInfo, public virtual IConstProductInfo
{
public:
    // Texts are copied; a null version or copyright stays null. The short
    // name starts empty.
    explicit CProductInfo(const char* manufacturer = nullptr, const char* name = nullptr,
                          const char* version = nullptr, const char* copyright = nullptr,
                          const char* comment = nullptr);
    // Copies the description (metadata cloned) and the four texts; the short
    // name is the other's as it reports it, so its name when it has none.
    explicit CProductInfo(const IConstProductInfo& other);
    CProductInfo(const CProductInfo& other);
    CProductInfo& operator=(const CProductInfo&) = delete;
    ~CProductInfo() override;

    const char* GetManufacturer() const override { return m_manufacturer; }
    // The name when no short name was set.
    const char* GetShortName() const override;
    const char* GetVersion() const override { return m_version; }
    const char* GetCopyright() const override { return m_copyright; }

    // Copies everything, raising the change event at each step (after the
    // description, the copyright, the name, a changed short name, the version,
    // a changed manufacturer) and once more at the end, so listeners see the
    // intermediate states.
    void Assign(const IConstProductInfo& other);

private:
    Core::CCharString m_manufacturer;
    char* m_version;
    char* m_copyright;
    Core::CCharString m_shortName;
};

} // namespace Orrin::DataModel::Objects
