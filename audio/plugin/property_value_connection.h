// Hands a newly made custom property value the context it asks for. A value
// opts in by answering, through GetMember, the GUID of each optional
// interface below; a value that answers none is left untouched. Runs on the
// thread that creates the value.
#pragma once

#include "audio/plugin/plugin_processing_setup.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::AppEngine {
class ISkinModel;
}

namespace Orrin::Audio::Plugin {

// Receives the metadata factory of the property's info. Owners call
// Disconnect themselves when they let go of the value.
class IPropertyValueOwnerConnection
{
public:
    virtual void Connect(const Runtime::IClonableNamedObjectsFactory* context) = 0;
    virtual void Disconnect() = 0;
    virtual ~IPropertyValueOwnerConnection() = default;
};

// Receives a factory of named model objects; the factory lives only during
// Connect, so the value keeps what it obtains from it, never the factory.
class IPropertyValueNamedObjectsConnection
{
public:
    virtual void Connect(const Runtime::INamedObjectsFactory* factory) = 0;
    virtual void Disconnect() = 0;
    virtual ~IPropertyValueNamedObjectsConnection() = default;
};

class IPropertyValueSampleRate
{
public:
    virtual void SetSampleRate(double sampleRate) = 0;
    virtual double GetSampleRate() const = 0;
    virtual ~IPropertyValueSampleRate() = default;
};

class IPropertyValueProcessingSetup
{
public:
    virtual void SetProcessingSetup(const PluginProcessingSetup& setup) = 0;
    virtual ~IPropertyValueProcessingSetup() = default;
};

// In this order, each step only when its argument is given and the value
// answers the step's interface: the owner's metadata factory (when not null),
// the named-objects factory, the sample rate (only when it differs; a NaN on
// either side counts as equal), the whole set-up record.
void ConnectPropertyValue(Runtime::IDynamicObject& value, const DataModel::IConstObjectInfo* owner,
                          const Runtime::INamedObjectsFactory* factory, const PluginProcessingSetup* setup);

// As above, with a temporary thread-safe proxy factory over all the model's
// objects in place of the factory; without a model, no factory.
void ConnectPropertyValueToModel(Runtime::IDynamicObject& value, const DataModel::IConstObjectInfo* owner,
                                 AppEngine::ISkinModel* model, const PluginProcessingSetup* setup);

} // namespace Orrin::Audio::Plugin

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::Plugin::IPropertyValueOwnerConnection>
{
    static constexpr const char* kGUID = "{0C7CC0AC-17AF-464C-B487-4463DAC47516}";
};

template <>
struct TTypeIdentity<Audio::Plugin::IPropertyValueNamedObjectsConnection>
{
    static constexpr const char* kGUID = "{E00CA5A9-58FA-4e78-B724-556D1F9F9E2D}";
};

template <>
struct TTypeIdentity<Audio::Plugin::IPropertyValueSampleRate>
{
    static constexpr const char* kGUID = "{574C8AD2-6323-4f69-8F26-2E156B5F914C}";
};

template <>
struct TTypeIdentity<Audio::Plugin::IPropertyValueProcessingSetup>
{
    static constexpr const char* kGUID = "{8A9E5CCD-CA2F-4624-9AB6-BFC70768FEBE}";
};

} // namespace Orrin::Runtime
