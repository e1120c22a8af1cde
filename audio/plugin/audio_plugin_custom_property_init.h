// Prepares every custom property value made for a plug-in instance: connects
// it to the instance's global model with the instance's processing context
// (sample rate, block size, channel and bus counts at the time the value is
// made). Bound to one property's info by Connect.
#pragma once

#include "datamodel/objects/custom_property_init.h"

namespace Orrin::Audio::Plugin {

class CAudioPluginInternalsBase;

class CAudioPluginCustomPropertyInit : public DataModel::Objects::ICustomPropertyInit
{
public:
    // The internals (not owned) outlive the initializer.
    explicit CAudioPluginCustomPropertyInit(CAudioPluginInternalsBase& owner) : m_owner(owner) {}

    // Kept, not owned.
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo& info) override { m_info = &info; }
    // A null value is ignored.
    void Execute(DataModel::Objects::IDynamicPropertyValue* value) override;

private:
    CAudioPluginInternalsBase& m_owner;
    const DataModel::Objects::IConstCustomPropertyInfo* m_info = nullptr;
};

} // namespace Orrin::Audio::Plugin
