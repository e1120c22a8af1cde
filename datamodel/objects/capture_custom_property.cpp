#include "datamodel/objects/capture_custom_property.h"

namespace Orrin::DataModel::Objects {

CCaptureCustomProperty::CCaptureCustomProperty(ICustomPropertyInitFactory* factory)
    : Base(nullptr), m_initFactory(factory)
{
}

CCaptureCustomProperty::~CCaptureCustomProperty()
{
    delete m_init;
}

void CCaptureCustomProperty::StoreValue(const IDynamicPropertyValue& value)
{
    if (m_initFactory && !m_init)
    {
        m_init = m_initFactory->CreateInit();
        if (m_init)
            m_init->Connect(GetInfo());
    }
    if (!m_init)
    {
        Base::StoreValue(value);
        return;
    }

    IDynamicPropertyValue* clone = value.Clone();
    m_init->Execute(clone);
    CHolder& holder = GetValueHolder();
    const bool changed = clone != holder.Get() && !holder.IsEqual(*clone);
    // The prepared clone is kept even when it equals the value held, so the
    // value always carries the initializer's latest preparation.
    holder.Replace(clone);
    if (changed)
        holder.NotifyValueChanged();
}

} // namespace Orrin::DataModel::Objects
