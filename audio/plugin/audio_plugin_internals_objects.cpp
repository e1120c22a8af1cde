// The filter's non-parameter inputs and outputs as the internals mirror them:
// reference-counted input factories the audio thread takes items from, and
// output factories the filter's values are published into.
#include <algorithm>
#include <memory>

#include "audio/plugin/audio_plugin_core_wrapper.h"
#include "audio/plugin/audio_plugin_custom_property_init.h"
#include "audio/plugin/builtin_plugin_property_value_creator.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/property_value_connection.h"
#include "core/system/osx_thread_invoker.h"
#include "datamodel/values/data_model_persistency_policy.h"

namespace Orrin::Audio::Plugin {

namespace {

// Runs the dirty target when a saved input object changes.
template <typename Factory>
class TItemDirtyCallback : public Core::INotify
{
public:
    // Registers its own address with the factory's event, which is why copying is deleted and the
    // object lives behind a unique_ptr: at another address, the event would still call the old
    // one.
    TItemDirtyCallback(Core::ICommand* target, Factory& factory) : m_target(target), m_factory(factory)
    {
        m_factory.GetValueChangedEvent().AddListener(this);
    }
    ~TItemDirtyCallback() override { m_factory.GetValueChangedEvent().RemoveListener(this); }
    TItemDirtyCallback(const TItemDirtyCallback&) = delete;
    TItemDirtyCallback& operator=(const TItemDirtyCallback&) = delete;

    void Notify() override
    {
        if (!m_target)
            return;
        // Without a policy every change counts. With one, a change to an object the policy would
        // not save does not run the target.
        const DataModel::IDataModelPersistencyPolicy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
        if (!policy || policy->ShouldSaveObject(nullptr, &m_factory.GetObjectInfo()))
            m_target->Execute();
    }

private:
    Core::ICommand* m_target; // not owned
    Factory& m_factory;
};

// The caller's list owns the callbacks; clearing it is what removes the listeners.
template <typename Factories>
void AddCallbacks(Factories& factories, Core::ICommand* target, std::vector<std::unique_ptr<Core::INotify>>& list)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        list.push_back(std::make_unique<TItemDirtyCallback<typename Factories::Factory>>(
            target, factories.GetVector()[i]));
}

// Audio thread: the dirty factories' current items into the next property
// set. Only references move: the items a set lets go are still held by their
// factory or its garbage list, so none dies here.
template <typename Factories, typename Items>
bool TakeDirtyItems(Factories& factories, Items& items, DSP::IDirtyFlags& flags)
{
    bool changed = false;
    const int count = std::min({factories.GetCount(), items.GetCount(), flags.GetCount()});
    for (int i = 0; i < count; ++i)
    {
        auto& factory = factories.GetVector()[i];
        if (!factory.IsDirty())
            continue;
        // The set's own flag is raised along with the new reference, so that its reader can tell
        // this entry from the ones left as they were. The factory's flag drops last, once the item
        // has been handed over.
        items.SetValue(i, *factory.GetCurrentItem());
        flags.GetItem(i).SetDirty();
        factory.ClearDirty();
        changed = true;
    }
    return changed;
}

// Under the output objects lock: the filter's changed values, referred to
// rather than copied.
template <typename Factories, typename Values>
void Publish(Factories& factories, const Values& values, DSP::IDirtyVector& dirty)
{
    const int count = std::min({factories.GetCount(), values.GetCount(), dirty.GetCount()});
    for (int i = 0; i < count; ++i)
    {
        Core::IDirty& flag = dirty.GetItem(i);
        if (!flag.IsDirty())
            continue;
        // The factory may go on referring to the filter's own value after this;
        // EmptyInputOutputObjects replaces it before the filter goes.
        factories.GetVector()[i].PublishValue(values.GetValue(i));
        flag.ClearDirty();
    }
}

// Kept apart from Publish so that listeners can run after the output objects lock has been let go.
template <typename Factories>
void NotifyIfDirty(Factories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetVector()[i].NotifyIfDirty();
}

template <typename Factories>
void ReleaseUnused(Factories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetVector()[i].ReleaseUnusedValues();
}

// Whether the info's metadata marks the property as hosting this plug-in.
bool IsSelfPlugin(const DataModel::Objects::IConstCustomPropertyInfo& info)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
    if (!metadata)
        return false;
    auto* member = Runtime::CreateNamedObject<DataModel::IConstCaptureParam>(*metadata, "self_plugin");
    if (!member)
        return false;
    const bool selfPlugin = member->GetValue() != 0.0;
    // The number is read out before this, since the member goes back to the factory that made it.
    Runtime::ReleaseNamedObject(*metadata, member);
    return selfPlugin;
}

// Lets a value go of the model objects and dictionary it was connected to.
void DisconnectValue(const DataModel::Objects::IDynamicPropertyValue& value)
{
    // The factories hand out const values, yet disconnecting changes the value, hence the cast.
    // Each interface is optional: a value that offers neither passes through unchanged.
    auto& object = const_cast<DataModel::Objects::IDynamicPropertyValue&>(value);
    if (auto* owner = static_cast<IPropertyValueOwnerConnection*>(
            object.GetMember(Runtime::GetInterfaceGUID<IPropertyValueOwnerConnection>())))
        owner->Disconnect();
    if (auto* objects = static_cast<IPropertyValueNamedObjectsConnection*>(
            object.GetMember(Runtime::GetInterfaceGUID<IPropertyValueNamedObjectsConnection>())))
        objects->Disconnect();
}

} // namespace

// Gives each self-hosting property a value that wraps this object. Runs from Connect; without a
// creator nothing is touched.
void CAudioPluginInternalsBase::ConnectSelfPluginProperties()
{
    const BuiltInPluginPropertyValueCreator create = GetBuiltInPluginPropertyValueCreator();
    if (!create)
        return;
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        if (!IsSelfPlugin(factory.GetInfo()))
            continue;
        // The value owns the wrapper; the property gets a copy of the value.
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
            create(new CAudioPluginCoreWrapper(this), m_options.extra));
        if (value)
            factory.SetValue(*value);
    }
}

// Takes any index; one out of range gives false. The cast only gets at the vector, and nothing is
// changed through it.
bool CAudioPluginInternalsBase::IsSelfPluginProperty(int index) const
{
    auto& properties = const_cast<CAudioPluginInternalsBase&>(*this).m_inputCustomProperties;
    return index >= 0 && index < properties.GetCount() && IsSelfPlugin(properties.GetVector()[index].GetInfo());
}

bool CAudioPluginInternalsBase::HasInputObjects() const
{
    return m_inputStrings.GetCount() > 0 || m_inputCurves.GetCount() > 0 || m_inputSurfaces.GetCount() > 0 ||
           m_inputCustomProperties.GetCount() > 0;
}

// Gives each custom property its post-create callback, its first value and its loader. Properties
// and loaders are paired by index, so m_customPropertyLoaders needs an entry for each property
// beforehand.
void CAudioPluginInternalsBase::ConnectInputCustomProperties()
{
    AppEngine::ISkinModel* globalModel = m_model.GetGlobalModel();
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        auto* init = new CAudioPluginCustomPropertyInit(*this);
        init->Connect(factory.GetInfo());
        // Installed before CreateValue, so that the first value is already created with the
        // callback in place.
        factory.SetPostCreateCallback(init);
        if (DataModel::Objects::IDynamicPropertyValue* value = factory.CreateValue())
        {
            // Connected before AdoptValue makes it the factory's current item. No processing setup
            // is passed yet, unlike in ResetInputObjects; SetupCustomPropertiesContext can bring
            // it later.
            ConnectPropertyValueToModel(*value, &factory.GetObjectInfo(), globalModel, nullptr);
            factory.AdoptValue(value);
        }
        m_customPropertyLoaders[static_cast<size_t>(i)]->Bind(&factory, nullptr);
    }
}

void CAudioPluginInternalsBase::FillInputOutputObjects(CGUIConnections& record)
{
    record.inputStrings = &m_inputStrings;
    record.inputCurves = &m_inputCurves;
    record.inputSurfaces = &m_inputSurfaces;
    record.inputCustomProperties = &m_inputCustomProperties;
    record.outputStrings = &m_outputStrings;
    record.outputCurves = &m_outputCurves;
    record.outputSurfaces = &m_outputSurfaces;
    record.outputCustomProperties = &m_outputCustomProperties;
}

// Watches the inputs only. The callbacks copy the target pointer, so m_dirtyTarget has to be set
// before this, as Connect does, and a later change of it would not reach them.
void CAudioPluginInternalsBase::AddDirtyCallbacks()
{
    AddCallbacks(m_inputStrings, m_dirtyTarget, m_dirtyCallbacks);
    AddCallbacks(m_inputCurves, m_dirtyTarget, m_dirtyCallbacks);
    AddCallbacks(m_inputSurfaces, m_dirtyTarget, m_dirtyCallbacks);
    AddCallbacks(m_inputCustomProperties, m_dirtyTarget, m_dirtyCallbacks);
}

// Destroying the callbacks takes them off the factories' events, so this has to happen while the
// factories still exist.
void CAudioPluginInternalsBase::ReleaseDirtyCallbacks()
{
    m_dirtyCallbacks.clear();
}

// Puts the input objects back to the defaults in their infos. Strings, curves and surfaces go in
// through SetValue, while a custom property gets a clone that is connected first and then handed
// over.
void CAudioPluginInternalsBase::ResetInputObjects()
{
    for (int i = 0; i < m_inputStrings.GetCount(); ++i)
    {
        auto& factory = m_inputStrings.GetVector()[i];
        factory.SetValue(factory.GetInfo().GetDefaultValue());
    }
    for (int i = 0; i < m_inputCurves.GetCount(); ++i)
    {
        auto& factory = m_inputCurves.GetVector()[i];
        factory.SetValue(factory.GetInfo().GetDefaultFunction());
    }
    for (int i = 0; i < m_inputSurfaces.GetCount(); ++i)
    {
        auto& factory = m_inputSurfaces.GetVector()[i];
        factory.SetValue(factory.GetInfo().GetDefaultFunction());
    }
    const PluginProcessingSetup setup = GetProcessingSetup();
    AppEngine::ISkinModel* globalModel = m_model.GetGlobalModel();
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        const DataModel::Objects::IConstCustomPropertyInfo& info = factory.GetInfo();
        // A property hosting this very plug-in keeps what it hosts.
        if (IsSelfPlugin(info))
            continue;
        DataModel::Objects::IDynamicPropertyValue* value = info.GetDefaultValue().Clone();
        ConnectPropertyValueToModel(*value, &factory.GetObjectInfo(), globalModel, &setup);
        factory.AdoptValue(value);
    }
}

// Brings the processing setup to the values that offer an interface for it. A value is never
// altered in place, because the audio thread may hold it through its property set: a clone is
// changed and swapped in.
void CAudioPluginInternalsBase::SetupCustomPropertiesContext()
{
    const PluginProcessingSetup setup = GetProcessingSetup();
    System::CScopedLock inputs(m_inputObjectsLock);
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        Core::IRefCountItem<const DataModel::Objects::IDynamicPropertyValue&>* item = factory.GetCurrentItem();
        if (!item)
            continue;
        auto& current = const_cast<DataModel::Objects::IDynamicPropertyValue&>(item->GetValue());
        // Asked of the current value first, so values that take neither the rate nor the setup are
        // not cloned for nothing.
        const bool takesRate = current.GetMember(Runtime::GetInterfaceGUID<IPropertyValueSampleRate>()) != nullptr;
        const bool takesSetup =
            current.GetMember(Runtime::GetInterfaceGUID<IPropertyValueProcessingSetup>()) != nullptr;
        if (!takesRate && !takesSetup)
            continue;
        DataModel::Objects::IDynamicPropertyValue* clone = current.Clone();
        bool changed = false;
        if (auto* rate = static_cast<IPropertyValueSampleRate*>(
                clone->GetMember(Runtime::GetInterfaceGUID<IPropertyValueSampleRate>())))
        {
            // The rate alone leads to a swap only when it differs: a clone already at 48000 is
            // deleted if the setup also says 48000. A value taking the whole setup is swapped
            // every time, as nothing is compared there.
            if (rate->GetSampleRate() != setup.sampleRate)
            {
                rate->SetSampleRate(setup.sampleRate);
                changed = true;
            }
        }
        if (auto* processing = static_cast<IPropertyValueProcessingSetup*>(
                clone->GetMember(Runtime::GetInterfaceGUID<IPropertyValueProcessingSetup>())))
        {
            processing->SetProcessingSetup(setup);
            changed = true;
        }
        if (changed)
            factory.AdoptValue(clone);
        else
            delete clone;
    }
}

// Moves the changed inputs into the set and tells whether there were any. With no change the set's
// flags stay as they came.
bool CAudioPluginInternalsBase::CollectInputObjectChanges(DSP::CFilterProperties& next)
{
    bool changed = TakeDirtyItems(m_inputStrings, next.GetStringsValues(), next.GetDirtyFlags(DSP::kStringsKind));
    // The call stands to the left of the ||. The other way round, one changed string would
    // short-circuit the rest and their changes would stay behind.
    changed = TakeDirtyItems(m_inputCurves, next.GetCurvesValues(), next.GetDirtyFlags(DSP::kCurvesKind)) || changed;
    changed =
        TakeDirtyItems(m_inputSurfaces, next.GetSurfacesValues(), next.GetDirtyFlags(DSP::kSurfacesKind)) || changed;
    changed = TakeDirtyItems(m_inputCustomProperties, next.GetCustomPropertiesValues(),
                             next.GetDirtyFlags(DSP::kCustomPropertiesKind)) ||
              changed;
    return changed;
}

bool CAudioPluginInternalsBase::HasOutputObjects() const
{
    return m_outputStrings.GetCount() > 0 || m_outputCurves.GetCount() > 0 || m_outputSurfaces.GetCount() > 0 ||
           m_outputCustomProperties.GetCount() > 0;
}

// m_filter must be set. What is published here is announced by NotifyOutputObjects, so that call
// has to come after this one.
void CAudioPluginInternalsBase::PublishOutputObjects()
{
    Publish(m_outputStrings, m_filter->GetOutputStringsValues(), m_filter->GetOutputStringsDirty());
    Publish(m_outputCurves, m_filter->GetOutputCurvesValues(), m_filter->GetOutputCurvesDirty());
    Publish(m_outputSurfaces, m_filter->GetOutputSurfacesValues(), m_filter->GetOutputSurfacesDirty());
    Publish(m_outputCustomProperties, m_filter->GetOutputCustomPropertiesValues(),
            m_filter->GetOutputCustomPropertiesDirty());
}

void CAudioPluginInternalsBase::NotifyOutputObjects()
{
    NotifyIfDirty(m_outputStrings);
    NotifyIfDirty(m_outputCurves);
    NotifyIfDirty(m_outputSurfaces);
    NotifyIfDirty(m_outputCustomProperties);
}

// Leaves out the custom properties, whose release may belong to the main thread;
// ReleaseUnreferencedValues deals with those.
void CAudioPluginInternalsBase::ReleaseUnusedInputValues()
{
    ReleaseUnused(m_inputStrings);
    ReleaseUnused(m_inputCurves);
    ReleaseUnused(m_inputSurfaces);
}

void CAudioPluginInternalsBase::ReleaseUnusedCustomPropertyValues()
{
    ReleaseUnused(m_inputCustomProperties);
}

// Binds each factory to the calling thread before releasing, so the choice of caller decides which
// thread lets the values go.
void CAudioPluginInternalsBase::ReleaseCustomPropertiesHere()
{
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        factory.BindToThread();
        factory.ReleaseUnusedValues();
    }
}

void CAudioPluginInternalsBase::BindCustomProperties(bool bind)
{
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        if (bind)
            factory.BindToThread();
        else
            factory.UnbindFromThread();
    }
}

// Each loader first gives up its registration, and then its factory pointer is cleared, so none
// refers to a factory afterwards. The loaders themselves stay and can be bound again.
void CAudioPluginInternalsBase::DropCustomPropertyLoaders()
{
    for (auto& loader : m_customPropertyLoaders)
    {
        loader->DropRegistration();
        loader->Bind(nullptr, nullptr);
    }
}

// Cuts the ties to what is about to go: custom inputs lose their connections and hosted values,
// outputs their references into the filter. It has to run while the filter still exists.
void CAudioPluginInternalsBase::EmptyInputOutputObjects()
{
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_inputCustomProperties.GetVector()[i];
        {
            // The lock keeps the current item from being exchanged while it is being disconnected.
            System::CScopedLock inputs(m_inputObjectsLock);
            if (auto* item = factory.GetCurrentItem())
                DisconnectValue(item->GetValue());
        }
        // Disconnecting comes first, since the replaced value may live on in a property set or the
        // garbage list, and would keep its old connections there.
        factory.AdoptValue(new DataModel::Objects::CEmptyDynamicPropertyValue());
    }
    // The output factories may refer to the filter's own values, which die
    // with the filter: each takes a value of its own first.
    for (int i = 0; i < m_outputStrings.GetCount(); ++i)
        m_outputStrings.GetVector()[i].SetValue(nullptr);
    for (int i = 0; i < m_outputCurves.GetCount(); ++i)
    {
        auto& factory = m_outputCurves.GetVector()[i];
        factory.SetValue(factory.GetInfo().GetDefaultFunction());
    }
    for (int i = 0; i < m_outputSurfaces.GetCount(); ++i)
    {
        auto& factory = m_outputSurfaces.GetVector()[i];
        factory.SetValue(factory.GetInfo().GetDefaultFunction());
    }
    for (int i = 0; i < m_outputCustomProperties.GetCount(); ++i)
        m_outputCustomProperties.GetVector()[i].SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
}

} // namespace Orrin::Audio::Plugin
