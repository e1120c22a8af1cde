// Prepares the custom property values that a state read creates: each new
// value is connected to the plug-in's global model with the processing set-up
// of the time of the read before its content is read, and a value that keeps
// loading in the background is registered with its input's delayed-load
// record so that the finished value reaches the right input.
#pragma once

#include "audio/plugin/plugin_processing_setup.h"
#include "audio/plugin/post_create_callback.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::Plugin {

class CAudioPluginModel;
class CAudioPluginInternalsBase;

class CCustomPropertyValuePostCreateCallback
    : public IInputObjectPostCreateCallBack<DataModel::Objects::IDynamicPropertyValue,
                                            DataModel::Objects::IConstCustomPropertyInfo>
{
public:
    // Neither the model nor the internals (whose per-input delayed-load
    // records are used; null for none) is owned.
    CCustomPropertyValuePostCreateCallback(CAudioPluginModel& model, const PluginProcessingSetup& setup,
                                           CAudioPluginInternalsBase* records)
        : m_model(model), m_setup(setup), m_records(records)
    {
    }
    // A null value is ignored.
    void Execute(DataModel::Objects::IDynamicPropertyValue* value) override;
    // Drops the record's registration, then registers a value still loading.
    void ConnectValue(int index, DataModel::Objects::IDynamicPropertyValue* value) override;
    // Kept, not owned.
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo& info) override { m_info = &info; }

private:
    CAudioPluginModel& m_model;
    PluginProcessingSetup m_setup;
    const DataModel::Objects::IConstCustomPropertyInfo* m_info = nullptr;
    CAudioPluginInternalsBase* m_records;
};

} // namespace Orrin::Audio::Plugin
