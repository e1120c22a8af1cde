// The skin model as other objects see it: the registry of one skin's (or one
// model file's, worker's or processing side's) named objects. Every object a
// model element, a user-interface element, a collection item or a script
// creates is registered under an identifier, together with the derived
// objects ("<id>.info", "<id>.default", "<id>.value_changed" ...) that skins
// and scripts bind to; the model also keeps what it pauses, disconnects and
// deletes with itself, its persistent and exposed subsets and its script
// engine. Declared here, below the skin library, so that lookups can name it;
// the skin library implements it (CSkinModel).
//
// Registrations take an identifier, the object, a filter (the model's
// required objects, or null for "everything") and an owned flag: 1 hands the
// object over to the model, also when the registration fails.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/events/notify.h"
#include "core/ownership.h"
#include "core/runtime/type_info.h"
#include "core/serialization/data_stream.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_proxy.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/custom_property_init.h"
#include "datamodel/objects/disconnect_and_pause.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/collection.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/skin_model_exposure.h"

namespace Orrin::AppEngine {

// Script engines live above the data model; the model only holds them.
class IAppScriptEngineFactory;
class IAppScriptEngine;
struct SScriptOptions;
// The snapshot of a model's persistent values.
class CModelState;

class CLinkFollowers;

class ISkinModel : public virtual Serialization::ISerializable, public virtual Core::IEnable
{
public:
    template <typename T, typename IInfo>
    using TPlain = DataModel::TICaptureObject<T, IInfo>;
    template <typename T, typename IInfo>
    using TConstPlain = DataModel::TIConstCaptureObject<T, IInfo>;
    template <typename T, typename IInfo>
    using TWrapper = DataModel::TICaptureObjectWrapper<T, IInfo>;
    template <typename T, typename IInfo>
    using TConstWrapper = DataModel::TIConstCaptureObjectWrapper<T, IInfo>;
    template <typename T, typename IInfo>
    using TProxy = DataModel::TICaptureObjectProxy<TConstPlain<T, IInfo>, TPlain<T, IInfo>>;
    template <typename T, typename IInfo>
    using TConstProxy = DataModel::TIConstCaptureObjectProxy<TConstPlain<T, IInfo>>;
    template <typename T, typename IInfo>
    using TTimerProxy = DataModel::TICaptureObjectTimerProxy<TConstPlain<T, IInfo>, TPlain<T, IInfo>>;
    template <typename T, typename IInfo>
    using TConstTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<TConstPlain<T, IInfo>>;

    using ParamInfo = DataModel::Objects::IConstParamInfo;
    using StringInfo = DataModel::Objects::IConstStringInfo;
    using CurveInfo = DataModel::Objects::IConstCurveInfo;
    using SurfaceInfo = DataModel::Objects::IConstSurfaceInfo;
    using PropertyInfo = DataModel::Objects::IConstCustomPropertyInfo;
    using Function = const Math::IFunction&;
    using BinaryFunction = const Math::IBinaryFunction&;
    using PropertyValue = const DataModel::Objects::IDynamicPropertyValue&;
    using Filter = const ISkinModelExposure*;

    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual System::ITimerProvider* GetTimerProvider() = 0;
    // The invoker given to the model's constructor: it runs commands on the
    // model's own thread.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    virtual DataModel::Objects::ICustomPropertyInitFactory* GetPropertyValueFactory() = 0;
    // Returns the previous factory.
    virtual DataModel::Objects::ICustomPropertyInitFactory* SetPropertyValueFactory(
        DataModel::Objects::ICustomPropertyInitFactory* factory) = 0;
    // Returns the previous factory; an engine already made stays.
    virtual IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* factory) = 0;
    // Copied; applies to engines made afterwards.
    virtual void SetScriptOptions(const SScriptOptions* options) = 0;
    // The engine, made by the factory on first use; null without a factory
    // or when the factory fails (a later call tries again).
    virtual IAppScriptEngine* GetOrCreateScriptEngine() = 0;
    virtual IAppScriptEngine* GetScriptEngine() = 0;
    virtual void GetState(CModelState& state, const Containers::IConstNamedAttributes* context, bool partial) = 0;
    virtual void SetState(const CModelState& state) = 0;

    virtual bool AddParam(const char* id, DataModel::Objects::CCaptureParam* object, Filter filter, int owned) = 0;
    virtual bool AddParam(const char* id, TPlain<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddParam(const char* id, TWrapper<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddParam(const char* id, TProxy<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddParam(const char* id, TTimerProxy<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddConstParam(const char* id, TConstPlain<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddConstParam(const char* id, TConstWrapper<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddConstParam(const char* id, TConstProxy<double, ParamInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddConstParam(const char* id, TConstTimerProxy<double, ParamInfo>* object, Filter filter,
                               int owned) = 0;
    virtual bool AddCurve(const char* id, TPlain<Function, CurveInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddCurve(const char* id, TProxy<Function, CurveInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddCurve(const char* id, TTimerProxy<Function, CurveInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddConstCurve(const char* id, TConstPlain<Function, CurveInfo>* object, Filter filter,
                               int owned) = 0;
    virtual bool AddConstCurve(const char* id, TConstWrapper<Function, CurveInfo>* object, Filter filter,
                               int owned) = 0;
    virtual bool AddConstCurve(const char* id, TConstProxy<Function, CurveInfo>* object, Filter filter,
                               int owned) = 0;
    virtual bool AddConstCurve(const char* id, TConstTimerProxy<Function, CurveInfo>* object, Filter filter,
                               int owned) = 0;
    virtual bool AddString(const char* id, TPlain<const char*, StringInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddString(const char* id, TWrapper<const char*, StringInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddString(const char* id, TProxy<const char*, StringInfo>* object, Filter filter, int owned) = 0;
    virtual bool AddString(const char* id, TTimerProxy<const char*, StringInfo>* object, Filter filter,
                           int owned) = 0;
    virtual bool AddConstString(const char* id, TConstPlain<const char*, StringInfo>* object, Filter filter,
                                int owned) = 0;
    virtual bool AddConstString(const char* id, TConstWrapper<const char*, StringInfo>* object, Filter filter,
                                int owned) = 0;
    virtual bool AddConstString(const char* id, TConstProxy<const char*, StringInfo>* object, Filter filter,
                                int owned) = 0;
    virtual bool AddConstString(const char* id, TConstTimerProxy<const char*, StringInfo>* object, Filter filter,
                                int owned) = 0;
    virtual bool AddSurface(const char* id, TPlain<BinaryFunction, SurfaceInfo>* object, Filter filter,
                            int owned) = 0;
    virtual bool AddSurface(const char* id, TProxy<BinaryFunction, SurfaceInfo>* object, Filter filter,
                            int owned) = 0;
    virtual bool AddSurface(const char* id, TTimerProxy<BinaryFunction, SurfaceInfo>* object, Filter filter,
                            int owned) = 0;
    virtual bool AddConstSurface(const char* id, TConstPlain<BinaryFunction, SurfaceInfo>* object, Filter filter,
                                 int owned) = 0;
    virtual bool AddConstSurface(const char* id, TConstWrapper<BinaryFunction, SurfaceInfo>* object, Filter filter,
                                 int owned) = 0;
    virtual bool AddConstSurface(const char* id, TConstProxy<BinaryFunction, SurfaceInfo>* object, Filter filter,
                                 int owned) = 0;
    virtual bool AddConstSurface(const char* id, TConstTimerProxy<BinaryFunction, SurfaceInfo>* object,
                                 Filter filter, int owned) = 0;
    virtual bool AddProperty(const char* id, TPlain<PropertyValue, PropertyInfo>* object, Filter filter,
                             int owned) = 0;
    virtual bool AddProperty(const char* id, TProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                             int owned) = 0;
    virtual bool AddProperty(const char* id, TTimerProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                             int owned) = 0;
    virtual bool AddConstProperty(const char* id, TConstPlain<PropertyValue, PropertyInfo>* object, Filter filter,
                                  int owned) = 0;
    virtual bool AddConstProperty(const char* id, TConstProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                                  int owned) = 0;
    virtual bool AddConstProperty(const char* id, TConstTimerProxy<PropertyValue, PropertyInfo>* object,
                                  Filter filter, int owned) = 0;
    virtual bool AddAction(const char* id, DataModel::Objects::IConstAction* action, Filter filter, int owned) = 0;
    virtual bool AddAction(const char* id, DataModel::Objects::IConstActionProxy* action, Filter filter,
                           int owned) = 0;
    virtual bool AddAction(const char* id, DataModel::Objects::IConstActionWrapper* action, Filter filter,
                           int owned) = 0;
    virtual bool AddCollection(const char* id, DataModel::IConstCollection* collection, Filter filter,
                               int owned) = 0;
    virtual bool AddCollection(const char* id, DataModel::ICollection* collection, Filter filter, int owned) = 0;
    // The filter is not consulted: callers check it.
    virtual bool AddDynamicObject(const char* id, Core::IEventProvider* provider, Filter filter, int owned) = 0;
    virtual bool AddGroup(const char* id, DataModel::IObjectsGroup* group, Filter filter, int owned) = 0;
    virtual bool AddGroup(const char* id, DataModel::IConstObjectsGroup* group, Filter filter, int owned) = 0;
    // Every item of an object's metadata (may be null) as "<id>.meta.<item>".
    virtual bool AddMetadata(const char* id, const Runtime::INamedObjectsFactory* metadata, Filter filter) = 0;
    virtual void AddPausable(DataModel::IDisconnectAndPause* object, int owned) = 0;
    virtual void AddDisconnect(Core::IDisconnect* object, int owned) = 0;
    virtual void RemoveDisconnect(Core::IDisconnect* object) = 0;
    virtual void AddOwnedObject(Core::IDestroy* object) = 0;
    virtual ISkinModelExposure* GetRequiredObjects() = 0;
    virtual ISkinModelExposure* GetExposedPatterns() = 0;
    virtual void EnableProxyUpdates(bool enable) = 0;
    // A null object is looked up by identifier.
    virtual bool MakePersistent(const char* id, Runtime::IDynamicObject* object, bool notify) = 0;
    virtual bool Expose(const char* id, Runtime::IDynamicObject* object) = 0;
    virtual const CAppObjectsDictionary* GetExposedObjects() const = 0;
    virtual CAppObjectsDictionary* GetExposedObjects() = 0;
    virtual const CAppObjectsDictionary* GetPersistentObjects() const = 0;
    virtual CAppObjectsDictionary* GetPersistentObjects() = 0;
    // Every object of the model by name, exposed or not.
    virtual const CAppObjectsDictionary* GetAllObjects() const = 0;
    virtual CAppObjectsDictionary* GetAllObjects() = 0;
    virtual void RemoveObject(const char* id) = 0;
    virtual Core::IEventProvider* GetPersistentChangedEvent() = 0;
    virtual Core::IEventProvider* GetNotifiedPersistentChangedEvent() = 0;
    virtual void Disconnect() = 0;
    virtual void Clear() = 0;
    // The followers of the links that look up in this model's objects; null
    // when they are not followed.
    virtual CLinkFollowers* GetLinkFollowers() { return nullptr; }
    // Where this model's links are followed; they are forgotten there when
    // it disconnects.
    virtual void SetLinksFollowedBy(CLinkFollowers* /*followers*/) {}
    virtual bool IsEnabled() const override = 0;
    virtual void Enable(bool enable) = 0;
    virtual Core::IEventProvider* GetEnableEvents() = 0;
};

} // namespace Orrin::AppEngine

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<AppEngine::ISkinModel>
{
    static constexpr const char* kName = "ISkinModel";
    static constexpr const char* kGUID = "{B016A005-F4AF-4481-90F5-E26269045BAE}";
};

} // namespace Orrin::Runtime
