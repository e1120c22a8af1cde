/*
 * Hands a dynamic property value its owner's objects factory, a factory of named objects and the
 * processing setup. Each is passed through an interface the value is asked for at run time, so a
 * value without that interface is skipped. The model variant builds the named-objects factory from
 * the skin model, then delegates.
 */
#include "audio/plugin/property_value_connection.h"

#include "datamodel/objects/named_objects_mt_proxy_factory.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::Audio::Plugin {

namespace {

template <typename I>
I* Answer(Runtime::IDynamicObject& value)
{
    return static_cast<I*>(value.GetMember(Runtime::TTypeIdentity<I>::kGUID));
}

} // namespace

void ConnectPropertyValue(Runtime::IDynamicObject& value, const DataModel::IConstObjectInfo* owner,
                          const Runtime::INamedObjectsFactory* factory, const PluginProcessingSetup* setup)
{
    if (owner != nullptr) {
        if (const Runtime::IClonableNamedObjectsFactory* context = owner->GetObjectsFactory()) {
            if (auto* connection = Answer<IPropertyValueOwnerConnection>(value))
                connection->Connect(context);
        }
    }
    if (factory != nullptr) {
        if (auto* connection = Answer<IPropertyValueNamedObjectsConnection>(value))
            connection->Connect(factory);
    }
    if (setup == nullptr)
        return;
    if (auto* rate = Answer<IPropertyValueSampleRate>(value)) {
        const double current = rate->GetSampleRate();
        // A NaN compares unequal to everything, yet must not count as a change.
        const bool differs = current != setup->sampleRate && current == current &&
                             setup->sampleRate == setup->sampleRate;
        // A change from 44100 to 48000 calls the setter; 48000 to 48000 does not.
        if (differs)
            rate->SetSampleRate(setup->sampleRate);
    }
    // Unlike the rate, the setup is passed on every time, even when unchanged.
    if (auto* processing = Answer<IPropertyValueProcessingSetup>(value))
        processing->SetProcessingSetup(*setup);
}

void ConnectPropertyValueToModel(Runtime::IDynamicObject& value, const DataModel::IConstObjectInfo* owner,
                                 AppEngine::ISkinModel* model, const PluginProcessingSetup* setup)
{
    if (model == nullptr) {
        ConnectPropertyValue(value, owner, nullptr, setup);
        return;
    }
    // This factory dies when the function returns, so a value's Connect must not keep the bare
    // pointer.
    const DataModel::Objects::CNamedObjectsMTProxyFactory factory(model->GetAllObjects(), model->GetThreadInvoker());
    ConnectPropertyValue(value, owner, &factory, setup);
}

} // namespace Orrin::Audio::Plugin
