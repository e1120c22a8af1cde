// Metadata that several threads share: the small named values ("locked",
// "persistent", "display_name", ...) attached to a model object's info, read
// and written from the user interface, the persistence code and the
// processing side at once.
//
// The set owns its values, thread-safe captured values that share the set's
// one lock (the recursive lock of its mutex invoker), and hands them out only
// as cross-thread proxies whose owner invoker is that mutex invoker: every
// command of a proxy runs at once on the calling thread under the set's lock,
// so a write through a proxy changes the set's value before the call returns.
// Further factories can be added; they are asked first.
//
// Fill a set (add operations, AddFactory) before sharing it: those take no
// lock around the dictionary. Values are never removed; they die with the
// set. Delete every proxy obtained from CreateObject, with DeleteObject of the
// same GUID, before the set goes.
#pragma once

#include <memory>

#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/system/mutex_thread_invoker.h"
#include "datamodel/objects/mt_capture_objects.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/objects/named_objects_factory_aggregate.h"

namespace Orrin::DataModel::Objects {

class CMTSharedMetadata : public virtual Runtime::IClonableNamedObjectsFactory
{
public:
    CMTSharedMetadata();
    // A copy holding, under the other's lock, the other's values with their
    // infos and current values, and a copy of its further factories.
    CMTSharedMetadata(const CMTSharedMetadata& other);
    CMTSharedMetadata& operator=(const CMTSharedMetadata&) = delete;
    ~CMTSharedMetadata() override;

    // Each add creates a value with the set's lock, copies the info into it,
    // sets it to the info's default (a parameter clamped to the info's range)
    // and publishes it under the name as a writable or read-only item. The
    // value is returned for its creator to adjust; null when the name is
    // taken, and the set keeps its first value of that name.
    CMTCaptureParam* AddParam(const char* name, const IConstParamInfo& info);
    CMTCaptureParam* AddConstParam(const char* name, const IConstParamInfo& info);
    CMTCaptureString* AddString(const char* name, const IConstStringInfo& info);
    CMTCaptureString* AddConstString(const char* name, const IConstStringInfo& info);
    CMTCaptureCurve* AddCurve(const char* name, const IConstCurveInfo& info);
    CMTCaptureCurve* AddConstCurve(const char* name, const IConstCurveInfo& info);
    CMTCaptureSurface* AddSurface(const char* name, const IConstSurfaceInfo& info);
    CMTCaptureSurface* AddConstSurface(const char* name, const IConstSurfaceInfo& info);
    // The writable item has a file loader, the read-only one a file saver.
    CMTCaptureCustomProperty* AddCustomProperty(const char* name, const IConstCustomPropertyInfo& info);
    CMTCaptureCustomProperty* AddConstCustomProperty(const char* name, const IConstCustomPropertyInfo& info);

    // The names its callers know them by.
    CMTCaptureParam* AddParamProperty(const char* name, const IConstParamInfo& info) { return AddParam(name, info); }
    CMTCaptureParam* AddConstParamProperty(const char* name, const IConstParamInfo& info)
    {
        return AddConstParam(name, info);
    }
    CMTCaptureString* AddStringProperty(const char* name, const IConstStringInfo& info)
    {
        return AddString(name, info);
    }

    // Appends a clone of the factory to the further factories.
    void AddFactory(const Runtime::IClonableNamedObjectsFactory& factory);

    // The further factories' answer, else a new proxy of the named value
    // (null for an unknown name or an unserved GUID). `context` is the
    // invoker of the caller's thread, to which the proxy posts its
    // notifications; with null it notifies at once.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker* context) const override;
    bool DeleteObject(void* object, const char* interfaceGUID) const override;
    // The set's own names, then the further factories'.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    Runtime::IClonableNamedObjectsFactory* Clone() const override;

private:
    template <typename CValue, typename IInfo, typename Publish>
    CValue* Add(const char* name, const IInfo& info, Publish publish);
    // Adds a copy of one value of another set; an object of no known kind is
    // skipped.
    void CopyItem(const char* name, const Runtime::IDynamicObject& object);

    // Runs every command at once under the set's lock; shared by the proxies,
    // which take it from const calls.
    mutable System::CMutexThreadInvoker m_invoker;
    Runtime::CDynamicObjectsDictionary m_dictionary;
    std::unique_ptr<CNamedObjectsFactoryAggregate> m_aggregate;
};

} // namespace Orrin::DataModel::Objects
