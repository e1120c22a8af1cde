// A model custom property: its value is any IDynamicPropertyValue, kept as an
// owned clone of every value set. The default is its info's default value
// (an empty value).
//
// With an initializer factory, the first store asks it for an initializer
// (again at the next store while it gives none), binds it to the property's
// info, and from then on every store clones the value, lets the initializer
// prepare the clone and keeps the clone, raising value-changed only when the
// clone differs from the value held by the value's own equality test.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/custom_property_init.h"

namespace Orrin::DataModel::Objects {

class CCaptureCustomProperty
    : public virtual TCaptureObject<const IDynamicPropertyValue&, IConstCustomPropertyInfo, CCustomPropertyInfo>
{
    using Base = TCaptureObject<const IDynamicPropertyValue&, IConstCustomPropertyInfo, CCustomPropertyInfo>;

public:
    // The factory (may be null) is not owned and must outlive the property.
    explicit CCaptureCustomProperty(ICustomPropertyInitFactory* factory = nullptr);
    CCaptureCustomProperty(const CCaptureCustomProperty&) = delete;
    CCaptureCustomProperty& operator=(const CCaptureCustomProperty&) = delete;
    // Deletes the initializer, not the factory.
    ~CCaptureCustomProperty() override;

protected:
    void StoreValue(const IDynamicPropertyValue& value) override;

private:
    ICustomPropertyInitFactory* m_initFactory; // not owned
    ICustomPropertyInit* m_init = nullptr;     // owned
};

} // namespace Orrin::DataModel::Objects
