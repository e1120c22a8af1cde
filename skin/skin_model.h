// The registry of one skin's named model objects (see ISkinModel). Each
// registration wraps the object in a dynamic object owned by the all-objects
// dictionary, never owning the object itself; an object handed over with the
// owned flag 1 is kept in the owned list through a destroy adapter and
// deleted by Clear, newest first. Around every value, action and group the
// model builds the derived objects skins and scripts bind to, each only when
// the filter (the required objects) matches its full name.
//
// The model is built disabled; Enable(true) refreshes its proxies and resumes
// its pausables. No lock: a model belongs to the thread of its invoker.
#pragma once

#include <memory>
#include <vector>

#include <boost/unordered_map.hpp>

#include "core/events/event_provider.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "datamodel/values/data_model_persistency_policy.h"
#include "datamodel/values/model_object_context.h"
#include "core/system/lifeline.h"
#include "datamodel/wrappers/link_followers.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/skin_model_exposure.h"

namespace Orrin::AppEngine {

// The overloads below only sort objects by kind; what they register ends up in the members at the
// bottom, chiefly m_allObjects, which owns the dynamic objects, and the raw pointer lists used for
// pausing, disconnecting and deleting. ISkinModel is a virtual base, so a class that also reaches
// it by another path shares a single ISkinModel part, and a pointer to ISkinModel can be brought
// back to CSkinModel by dynamic_cast but not by static_cast.
class CSkinModel : public virtual ISkinModel
{
public:
    // Every pointer may be null; none is owned. The log receives the
    // registration errors (a duplicate identifier).
    CSkinModel(System::ITimerProvider* timerProvider, System::IThreadInvoker* invoker,
               DataModel::Objects::ICustomPropertyInitFactory* propertyValueFactory, Core::IMessageLog* log);
    // Copying would break ownership and callbacks: two models would hold the same owned pointers
    // and destroy them twice, and the copied listeners would be bound to the first model.
    // Declaring these two also keeps the compiler from supplying moves, so a model stays at one
    // address for life, which the listeners holding "this" depend on.
    CSkinModel(const CSkinModel&) = delete;
    CSkinModel& operator=(const CSkinModel&) = delete;
    // Disconnects and clears.
    ~CSkinModel() override;

    // The persistent objects' state as the object "state". Reading applies
    // it (see DeSerialize's comment in the source for missing data).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // Captures the persistent objects into the state.
    void GetState(CModelState& state, const Containers::IConstNamedAttributes* context, bool partial) override;
    // Applies the state to the persistent objects; an enabled model is
    // disabled around it, so its pausables rest meanwhile.
    void SetState(const CModelState& state) override;

    // The pointer comes from m_name itself, so do not hold it across a SetName or beyond the life
    // of the model.
    const char* GetName() const override { return m_name.GetString(); }
    void SetName(const char* name) override { m_name.Set(name); }
    System::ITimerProvider* GetTimerProvider() override { return m_timerProvider; }
    System::IThreadInvoker* GetThreadInvoker() override { return m_invoker; }
    DataModel::Objects::ICustomPropertyInitFactory* GetPropertyValueFactory() override
    {
        // The factory has no field of its own; it is read back from the object context, so the
        // getter and the context given to new dynamic objects cannot disagree.
        return m_objectContext.GetValueHookFactory();
    }
    DataModel::Objects::ICustomPropertyInitFactory* SetPropertyValueFactory(
        DataModel::Objects::ICustomPropertyInitFactory* factory) override;
    IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* factory) override;
    void SetScriptOptions(const SScriptOptions* options) override;
    IAppScriptEngine* GetOrCreateScriptEngine() override;
    // A plain read that creates nothing: it gives null as long as there is no engine. Callers that
    // need one go through GetOrCreateScriptEngine.
    IAppScriptEngine* GetScriptEngine() override { return m_scriptEngine; }

    // The static type of the pointer picks the overload, so a TProxy passed through a pointer to
    // another of these types is registered as that other type. A literal nullptr fits all five
    // overloads equally and does not compile. Since these declarations hide the base's overloads
    // of the same name, one added to ISkinModel alone could not be called through a CSkinModel.
    bool AddParam(const char* id, DataModel::Objects::CCaptureParam* object, Filter filter, int owned) override;
    bool AddParam(const char* id, TPlain<double, ParamInfo>* object, Filter filter, int owned) override;
    bool AddParam(const char* id, TWrapper<double, ParamInfo>* object, Filter filter, int owned) override;
    bool AddParam(const char* id, TProxy<double, ParamInfo>* object, Filter filter, int owned) override;
    bool AddParam(const char* id, TTimerProxy<double, ParamInfo>* object, Filter filter, int owned) override;
    // Read-only values have a name of their own instead of further AddParam overloads, so the
    // caller states whether the value may be written.
    bool AddConstParam(const char* id, TConstPlain<double, ParamInfo>* object, Filter filter, int owned) override;
    bool AddConstParam(const char* id, TConstWrapper<double, ParamInfo>* object, Filter filter, int owned) override;
    bool AddConstParam(const char* id, TConstProxy<double, ParamInfo>* object, Filter filter, int owned) override;
    bool AddConstParam(const char* id, TConstTimerProxy<double, ParamInfo>* object, Filter filter,
                       int owned) override;
    // Unlike params and strings, writable curves have no wrapper overload; a TWrapper is accepted
    // for curves only in its const form, by AddConstCurve.
    bool AddCurve(const char* id, TPlain<Function, CurveInfo>* object, Filter filter, int owned) override;
    bool AddCurve(const char* id, TProxy<Function, CurveInfo>* object, Filter filter, int owned) override;
    bool AddCurve(const char* id, TTimerProxy<Function, CurveInfo>* object, Filter filter, int owned) override;
    bool AddConstCurve(const char* id, TConstPlain<Function, CurveInfo>* object, Filter filter, int owned) override;
    bool AddConstCurve(const char* id, TConstWrapper<Function, CurveInfo>* object, Filter filter,
                       int owned) override;
    bool AddConstCurve(const char* id, TConstProxy<Function, CurveInfo>* object, Filter filter, int owned) override;
    bool AddConstCurve(const char* id, TConstTimerProxy<Function, CurveInfo>* object, Filter filter,
                       int owned) override;
    bool AddString(const char* id, TPlain<const char*, StringInfo>* object, Filter filter, int owned) override;
    bool AddString(const char* id, TWrapper<const char*, StringInfo>* object, Filter filter, int owned) override;
    bool AddString(const char* id, TProxy<const char*, StringInfo>* object, Filter filter, int owned) override;
    bool AddString(const char* id, TTimerProxy<const char*, StringInfo>* object, Filter filter,
                   int owned) override;
    bool AddConstString(const char* id, TConstPlain<const char*, StringInfo>* object, Filter filter,
                        int owned) override;
    bool AddConstString(const char* id, TConstWrapper<const char*, StringInfo>* object, Filter filter,
                        int owned) override;
    bool AddConstString(const char* id, TConstProxy<const char*, StringInfo>* object, Filter filter,
                        int owned) override;
    bool AddConstString(const char* id, TConstTimerProxy<const char*, StringInfo>* object, Filter filter,
                        int owned) override;
    // Same set as for curves: plain, proxy and timer proxy when writable, with the wrapper only on
    // the const side.
    bool AddSurface(const char* id, TPlain<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned) override;
    bool AddSurface(const char* id, TProxy<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned) override;
    bool AddSurface(const char* id, TTimerProxy<BinaryFunction, SurfaceInfo>* object, Filter filter,
                    int owned) override;
    bool AddConstSurface(const char* id, TConstPlain<BinaryFunction, SurfaceInfo>* object, Filter filter,
                         int owned) override;
    bool AddConstSurface(const char* id, TConstWrapper<BinaryFunction, SurfaceInfo>* object, Filter filter,
                         int owned) override;
    bool AddConstSurface(const char* id, TConstProxy<BinaryFunction, SurfaceInfo>* object, Filter filter,
                         int owned) override;
    bool AddConstSurface(const char* id, TConstTimerProxy<BinaryFunction, SurfaceInfo>* object, Filter filter,
                         int owned) override;
    // Properties take no wrapper in either form, so the writable and the const side mirror each
    // other with three overloads each.
    bool AddProperty(const char* id, TPlain<PropertyValue, PropertyInfo>* object, Filter filter,
                     int owned) override;
    bool AddProperty(const char* id, TProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                     int owned) override;
    bool AddProperty(const char* id, TTimerProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                     int owned) override;
    bool AddConstProperty(const char* id, TConstPlain<PropertyValue, PropertyInfo>* object, Filter filter,
                          int owned) override;
    bool AddConstProperty(const char* id, TConstProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                          int owned) override;
    bool AddConstProperty(const char* id, TConstTimerProxy<PropertyValue, PropertyInfo>* object, Filter filter,
                          int owned) override;
    // Actions have no separate const method, as all three overloads already take const interfaces.
    bool AddAction(const char* id, DataModel::Objects::IConstAction* action, Filter filter, int owned) override;
    bool AddAction(const char* id, DataModel::Objects::IConstActionProxy* action, Filter filter,
                   int owned) override;
    bool AddAction(const char* id, DataModel::Objects::IConstActionWrapper* action, Filter filter,
                   int owned) override;
    bool AddCollection(const char* id, DataModel::IConstCollection* collection, Filter filter, int owned) override;
    bool AddCollection(const char* id, DataModel::ICollection* collection, Filter filter, int owned) override;
    // The argument is an event provider, not a finished IDynamicObject; the dynamic object is what
    // the model makes around it.
    bool AddDynamicObject(const char* id, Core::IEventProvider* provider, Filter filter, int owned) override;
    bool AddGroup(const char* id, DataModel::IObjectsGroup* group, Filter filter, int owned) override;
    bool AddGroup(const char* id, DataModel::IConstObjectsGroup* group, Filter filter, int owned) override;
    // There is no owned flag here, so this call offers no way to hand the factory over to the
    // model.
    bool AddMetadata(const char* id, const Runtime::INamedObjectsFactory* metadata, Filter filter) override;
    void AddPausable(DataModel::IDisconnectAndPause* object, int owned) override;
    void AddDisconnect(Core::IDisconnect* object, int owned) override;
    // For an object that dies before the model does: m_disconnects holds bare pointers, and one
    // left in the list would dangle when the model disconnects.
    void RemoveDisconnect(Core::IDisconnect* object) override;
    // Add an object after the ones it relies on. If A is added first and then B, which uses A,
    // Clear destroys B while A is still alive; added the other way round, B would outlive A.
    void AddOwnedObject(Core::IDestroy* object) override;
    // This is the live filter, not a copy. Names put in after an object was registered come too
    // late for the derived objects built with that registration.
    ISkinModelExposure* GetRequiredObjects() override { return &m_requiredObjects; }
    ISkinModelExposure* GetExposedPatterns() override { return &m_exposedPatterns; }
    void EnableProxyUpdates(bool enable) override;
    // Takes the dynamic object itself, which the all-objects dictionary owns; being persistent
    // adds a second entry for it, not a second owner.
    bool MakePersistent(const char* id, Runtime::IDynamicObject* object, bool notify) override;
    bool Expose(const char* id, Runtime::IDynamicObject* object) override;
    // The const and non-const getters hand out the same dictionary; a const model merely limits
    // the caller to its const methods.
    const CAppObjectsDictionary* GetExposedObjects() const override { return &m_exposedObjects; }
    CAppObjectsDictionary* GetExposedObjects() override { return &m_exposedObjects; }
    const CAppObjectsDictionary* GetPersistentObjects() const override { return &m_persistentObjects; }
    CAppObjectsDictionary* GetPersistentObjects() override { return &m_persistentObjects; }
    const CAppObjectsDictionary* GetAllObjects() const override { return &m_allObjects; }
    CAppObjectsDictionary* GetAllObjects() override { return &m_allObjects; }
    // The all-objects dictionary owns the dynamic object, so no pointer to it may stay behind in
    // the persistent or exposed dictionary, nor as a key in m_metadataWatchers.
    void RemoveObject(const char* id) override;
    Core::IEventProvider* GetPersistentChangedEvent() override { return &m_persistentChangedEvent; }
    Core::IEventProvider* GetNotifiedPersistentChangedEvent() override { return &m_notifiedChangedEvent; }
    // Comes before Clear in teardown, because the objects to disconnect may be in the owned list
    // too, and Clear deletes those.
    void Disconnect() override;
    CLinkFollowers* GetLinkFollowers() override { return &m_linkFollowers; }
    void SetLinksFollowedBy(CLinkFollowers* followers) override;
    void Clear() override;
    bool IsEnabled() const override { return m_enabled; }
    void Enable(bool enable) override;
    Core::IEventProvider* GetEnableEvents() override { return &m_enableEvent; }

    // The enable face: the same flag and event as Enable.
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enableEvent; }
    // Goes through the virtual Enable, so a derived class that overrides Enable changes both faces
    // at once.
    void SetEnabled(bool enabled) override { Enable(enabled); }

    // Replaces the log of the all-objects dictionary; returns the previous one.
    Core::IMessageLog* SetLog(Core::IMessageLog* log) { return m_allObjects.SetLog(log); }
    // What every dynamic object the model makes is built with.
    const DataModel::CModelObjectContext& GetObjectContext() const { return m_objectContext; }

private:
    // Registration code outside the class needs the private helpers and lists below, so a change
    // to these members has to be checked against that class as well.
    friend class CSkinModelRegistration;
    using CListener = Core::TCommandListener<Core::TCommand<CSkinModel>>;

    // Appends without looking for duplicates: a proxy added twice is in the list twice. The same
    // holds for AppendDisconnect.
    void AddProxy(DataModel::IProxyValueUpdate* proxy) { m_proxies.push_back(proxy); }
    void AppendDisconnect(Core::IDisconnect* object) { m_disconnects.push_back(object); }
    // The watched object ends up calling listeners that are members of this model, so each Watch
    // needs its EndWatch before either side is destroyed.
    void Watch(Runtime::IDynamicObject& object, bool notify);
    void EndWatch(Runtime::IDynamicObject& object);
    // Relays a command as the model's own event, so subscribers listen in one place and need not
    // follow each persistent object.
    void OnPersistentChanged() { m_persistentChangedEvent.Notify(); }
    void OnNotifiedChanged() { m_notifiedChangedEvent.Notify(); }
    // The script engine's part of Clear.
    void DeleteScriptEngine();

    // These three lists own nothing. An object handed over as owned is deleted through
    // m_ownedObjects, so its pointers here are dead once that has happened.
    std::vector<DataModel::IDisconnectAndPause*> m_pausables;
    std::vector<Core::IDisconnect*> m_disconnects;
    std::vector<DataModel::IProxyValueUpdate*> m_proxies;
    // Oldest first; destroyed from the back.
    std::vector<Core::IDestroy*> m_ownedObjects;
    // Erasing an entry deletes its watcher, while the key is only an address. An entry must go
    // before its dynamic object is freed, or a new object allocated at the same address would find
    // the old watcher.
    boost::unordered_map<Runtime::IDynamicObject*, std::unique_ptr<Core::IDestroy>> m_metadataWatchers;
    System::ITimerProvider* m_timerProvider;
    System::IThreadInvoker* m_invoker;
    CAppObjectsDictionary m_persistentObjects;
    CAppObjectsDictionary m_exposedObjects;
    // Members are destroyed in reverse order, so this dictionary goes before the persistent and
    // exposed ones above it, although it owns what they refer to. The clearing in the destructor
    // body matters for that reason: it runs before any member is destroyed.
    CAppObjectsDictionary m_allObjects;
    // After the dictionary it follows.
    Core::CLifeline m_lifeline;
    // Built from m_allObjects, so it has to stay declared below it: it is then constructed after
    // the dictionary and destroyed before it.
    CLinkFollowers m_linkFollowers{m_allObjects};
    // A bare pointer to followers held elsewhere, the opposite direction to m_linkFollowers; null
    // until SetLinksFollowedBy supplies one.
    CLinkFollowers* m_linksFollowedBy = nullptr;
    Core::CCharString m_name;
    mutable Core::CEventProvider m_notifiedChangedEvent;
    mutable Core::CEventProvider m_persistentChangedEvent;
    // Mutable because GetEnabledChangedEvent is const yet returns a non-const reference to it.
    mutable Core::CEventProvider m_enableEvent;
    // The two listeners are declared after the events they raise, so they are destroyed first and
    // cannot notify an event that is already gone.
    CListener m_persistentChangedCommand{&CSkinModel::OnPersistentChanged, this};
    CListener m_notifiedChangedCommand{&CSkinModel::OnNotifiedChanged, this};
    bool m_enabled = false;
    CSkinModelExposure m_requiredObjects{true};
    CSkinModelExposure m_exposedPatterns{true};
    IAppScriptEngineFactory* m_scriptEngineFactory = nullptr;
    IAppScriptEngine* m_scriptEngine = nullptr;
    // JIT enabled, garbage collection enabled.
    bool m_scriptOptions[2] = {true, true};
    // Being last, it is constructed after every other member, so no initializer above may read it,
    // and it is destroyed first. GetObjectContext returns a reference to it that is valid only
    // during the model's life.
    DataModel::CModelObjectContext m_objectContext;
};

} // namespace Orrin::AppEngine
