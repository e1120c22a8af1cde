/*
 * Lets objects that live on an owner thread be used from another thread through proxies.
 * CreateObject finds a pair of create and delete functions by interface GUID in a table filled
 * once, then visits the owner thread to look up the object and build its proxy there. The small
 * proxies send each call to the owner thread; the info proxy keeps a local copy, and events travel
 * back to the reader thread through relays that can be detached. Objects cross this interface as
 * untyped pointers, so creation and deletion must agree on the exact interface.
 */
#include "datamodel/objects/named_objects_mt_proxy_factory.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <boost/unordered_map.hpp>

#include "core/command.h"
#include "core/containers/iterators.h"
#include "core/events/event_provider_mt_proxy.h"
#include "core/events/mt_event_provider.h"
#include "core/events/notify.h"
#include "core/serialization/value_serializable.h"
#include "core/system/posted_relay.h"
#include "core/text/char_string.h"
#include "core/text/fnv_hash.h"
#include "datamodel/objects/capture_object_mt_proxy.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/const_action_mt_proxy.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel::Objects {

namespace {

// A command on the caller's stack that runs a function object.
template <typename F>
class TCallCommand : public Core::ICommand
{
public:
    explicit TCallCommand(F function) : m_function(std::move(function)) {}
    void Execute() override { m_function(); }

private:
    F m_function;
};

// Callers pass lambdas that capture their locals by reference, and the command itself lives in
// this frame. This works only because Invoke with false does not return while the command is still
// to run; a queued call would use a dead frame. The result tells whether it ran.
template <typename F>
bool InvokeCall(System::IThreadInvoker& invoker, F function)
{
    TCallCommand<F> command(std::move(function));
    return invoker.Invoke(&command, false);
}

// The small proxies: each call runs on the owner thread, which the caller
// waits for.

class CValueDeSerializeProxy : public virtual Serialization::IValueDeSerialize
{
public:
    // Only the addresses are kept, so both the target and the invoker must outlive the proxy.
    CValueDeSerializeProxy(Serialization::IValueDeSerialize& target, System::IThreadInvoker& owner)
        : m_target(&target), m_owner(&owner)
    {
    }

    // The result belongs to this call: false when the owner thread could not
    // run it, never the result of an earlier call.
    bool DeSerialize(const Serialization::IReadDataHolder& holder) override
    {
        bool result = false;
        InvokeCall(*m_owner, [&] { result = m_target->DeSerialize(holder); });
        return result;
    }

private:
    Serialization::IValueDeSerialize* m_target;
    System::IThreadInvoker* m_owner;
};

// The holder belongs to the caller but is written on the owner thread; the caller waits meanwhile,
// so the two never use it at the same time. As with reading, false also stands for a call that
// could not be run.
class CValueSerializeProxy : public virtual Serialization::IValueSerialize
{
public:
    CValueSerializeProxy(const Serialization::IValueSerialize& target, System::IThreadInvoker& owner)
        : m_target(&target), m_owner(&owner)
    {
    }

    bool Serialize(Serialization::IWriteDataHolder& holder) const override
    {
        bool result = false;
        InvokeCall(*m_owner, [&] { result = m_target->Serialize(holder); });
        return result;
    }

private:
    const Serialization::IValueSerialize* m_target;
    System::IThreadInvoker* m_owner;
};

// Needs no methods of its own: the interfaces are virtual bases, so the overrides inherited from
// the two halves also implement the combined interface.
class CValueSerializableProxy : public CValueDeSerializeProxy,
                                public CValueSerializeProxy,
                                public virtual Serialization::IValueSerializable
{
public:
    // Both halves get the same target, so what is read and what is written belong to one object.
    CValueSerializableProxy(Serialization::IValueSerializable& target, System::IThreadInvoker& owner)
        : CValueDeSerializeProxy(target, owner), CValueSerializeProxy(target, owner)
    {
    }
};

// The info proxy keeps a copy of the source's name and description (and its
// metadata, not owned). A change of the source marks the copy stale and is
// announced on the reader thread; a read of a stale copy refreshes it first,
// on the owner thread. A delivery finds nothing to announce when a read has
// refreshed the copy since the change.
class CConstObjectInfoProxy : public virtual IConstObjectInfo
{
    using Self = CConstObjectInfoProxy;

public:
    CConstObjectInfoProxy(const IConstObjectInfo& source, System::IThreadInvoker* reader,
                          System::IThreadInvoker& owner)
        : m_source(&source), m_owner(&owner), m_reader(reader),
          m_relay(std::make_shared<System::CPostedRelay>(std::initializer_list<Core::ICommand*>{&m_deliverCommand}))
    {
        // Done in the body, when all members exist: once Connect has added the listener, a change
        // on the owner thread may use the flag and the relay.
        RunOnOwnerThread(&Self::Connect);
    }

    ~CConstObjectInfoProxy() override
    {
        // The relay is detached first, so a delivery still queued for the reader cannot call into
        // a proxy that is being destroyed. Only then is the listener removed, on the owner thread
        // where it was added.
        m_relay->Detach();
        RunOnOwnerThread(&Self::Disconnect);
    }

    const char* GetName() const override
    {
        // The returned text lives in the copy, so a later refresh may replace it; a caller that
        // needs it longer must copy it.
        Mutable().RefreshIfStale();
        return m_copy.GetName();
    }
    const char* GetDescription() const override
    {
        Mutable().RefreshIfStale();
        return m_copy.GetDescription();
    }
    const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override
    {
        return m_copy.GetObjectsFactory();
    }
    Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }

private:
    // The getters are const for their callers, but a refresh writes the copy through a command
    // bound to the non-const proxy.
    Self& Mutable() const { return const_cast<Self&>(*this); }

    void RunOnOwnerThread(void (Self::*member)())
    {
        // The command is on the stack, so it must have finished when InvokeOrRunHere returns.
        Core::TCommand<Self> command(member, this);
        System::InvokeOrRunHere(*m_owner, command);
    }

    void RefreshIfStale()
    {
        // A current copy costs no visit to the owner thread. If the owner cannot run the refresh,
        // the flag stays set: this read gives the old copy and the next one tries again.
        if (m_stale.load())
            m_owner->Invoke(&m_refreshCommand, false);
    }

    // Owner thread.
    void Connect()
    {
        m_listener = new Core::TCommandListener<Core::TCommand<Self>>(&Self::OnSourceInfoChanged, this);
        // Listening starts before the first copy is taken, so no change can be lost between the
        // two.
        m_source->GetChangedEvent().AddListener(m_listener);
        RefreshInfo();
    }
    void Disconnect() { m_source->GetChangedEvent().RemoveListener(m_listener, true); }
    void RefreshInfo()
    {
        // Cleared before the copy: a change landing after it marks it again.
        m_stale.store(false);
        m_copy.SetNames(*m_source);
        m_copy.AttachObjectsFactory(m_source->GetObjectsFactory(), false);
    }
    void OnSourceInfoChanged()
    {
        // Set before the post, because DeliverChange announces nothing when it finds the flag
        // clear.
        m_stale.store(true);
        // With a reader, the event is raised on its thread by the posted delivery. Without one,
        // listeners are called at once on the thread that made the change.
        if (m_reader)
            System::CPostedRelay::PostMerged(m_relay, *m_reader, 0);
        else
            m_changedEvent.Notify();
    }

    // Reader thread.
    void DeliverChange()
    {
        // The flag is tested but not cleared, since only a refresh brings the copy up to date. A
        // change, a GetName and then the delivery give no event; a change and the delivery alone
        // give one.
        if (m_stale.load())
            m_changedEvent.Notify();
    }

    const IConstObjectInfo* m_source;
    System::IThreadInvoker* m_owner;
    CObjectInfo m_copy;
    System::IThreadInvoker* m_reader;
    mutable System::CMTEventProvider m_changedEvent;
    Core::INotify* m_listener = nullptr;
    // Set on the owner thread, read on the reader's.
    std::atomic<bool> m_stale{true};
    // Both commands hold the address of this proxy, so it must stay where it was built; a copied
    // proxy would still run the original's methods.
    Core::TCommand<Self> m_deliverCommand{&Self::DeliverChange, this};
    Core::TCommand<Self> m_refreshCommand{&Self::RefreshInfo, this};
    // Shared, so that a post under way can keep the relay alive after the proxy has gone; the
    // detached relay then has nothing to call.
    std::shared_ptr<System::CPostedRelay> m_relay;
};

// The event proxy forwards each value change to the reader thread through a
// relayed invoker, so a forward still queued when the proxy goes does nothing.
class CValueChangedEventProviderMTProxy : public virtual Core::IValueChangedEventProvider
{
public:
    // A null reader stays null and is passed on as such, so no relay is made and the destructor
    // has nothing to detach.
    CValueChangedEventProviderMTProxy(const Core::IValueChangedEventProvider& source, System::IThreadInvoker* reader,
                                      System::IThreadInvoker& owner)
        : m_relayedReader(reader ? std::make_unique<System::CRelayedThreadInvoker>(*reader) : nullptr),
          m_eventProxy(&source.GetValueChangedEvent(), m_relayedReader.get(), &owner)
    {
    }

    ~CValueChangedEventProviderMTProxy() override
    {
        // Runs before the members are destroyed, so queued forwards are cut off while the event
        // proxy still exists. The event proxy is then destroyed before the relay it points to, as
        // members go in reverse order of declaration.
        if (m_relayedReader)
            m_relayedReader->Detach();
    }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_eventProxy; }

private:
    // Outlives the event proxy, which posts through it until it is detached
    // from the source.
    std::unique_ptr<System::CRelayedThreadInvoker> m_relayedReader;
    mutable CEventProviderMTProxy m_eventProxy;
};

// The table of proxy types.

using CreateFunction = void* (*)(Runtime::IDynamicObject& object, const char* interfaceGUID,
                                 System::IThreadInvoker* reader, System::IThreadInvoker& owner);
using DeleteFunction = bool (*)(void* object, const char* interfaceGUID);

// The two functions of one entry belong together: `destroy` must cast the untyped pointer back to
// the very interface `create` returned. Both take the GUID because one function can serve more
// than one entry.
struct SProxyType
{
    CreateFunction create;
    DeleteFunction destroy;
};

using CProxyTypes = boost::unordered_map<const char*, SProxyType, Core::CFnv1aNameHash, Core::CNameEqual>;

// Built on first use, so it does not depend on the order in which static objects are initialised.
// The map stores the key pointers, not the text, so the GUID strings must live as long as the
// table. Reads take no lock, which relies on the table being filled completely before any lookup
// and left unchanged afterwards.
CProxyTypes& ProxyTypes()
{
    static CProxyTypes table;
    return table;
}

std::once_flag g_registration;

bool Is(const char* interfaceGUID, const char* guid)
{
    return std::strcmp(interfaceGUID, guid) == 0;
}

// The member an object offers under the GUID of I; writable interfaces are
// asked for through GetConstMember too.
template <typename I>
I* Member(Runtime::IDynamicObject& object)
{
    const void* member = object.GetConstMember(Runtime::GetInterfaceGUID<std::remove_const_t<I>>());
    return static_cast<I*>(const_cast<void*>(member));
}

// One create function for the value interface and the proxy interface of a
// kind; the proxy is handed out as the interface asked for.
template <typename IWritable, typename IConst, typename CInfo>
void* CreateWritableProxy(Runtime::IDynamicObject& object, const char* interfaceGUID, System::IThreadInvoker* reader,
                          System::IThreadInvoker& owner)
{
    using IProxy = TICaptureObjectProxy<IConst, IWritable>;
    using Proxy = TCaptureObjectMTProxy<IWritable, IConst, CInfo>;
    // Either GUID leads to the same proxy class; this flag only decides which of its interfaces is
    // returned.
    const bool asValue = Is(interfaceGUID, Runtime::GetInterfaceGUID<IWritable>());
    if (!asValue && !Is(interfaceGUID, Runtime::GetInterfaceGUID<IProxy>()))
        return nullptr;
    // The object is asked for the value interface even when the proxy interface was requested,
    // because that one is offered by the proxy and not by the source.
    IWritable* source = Member<IWritable>(object);
    if (!source)
        return nullptr;
    auto* proxy = new Proxy(*source, reader, &owner);
    // The cast to the interface must come before the one to void*: with several bases their
    // addresses can differ, and Delete later casts the bare pointer straight back to that
    // interface.
    return asValue ? static_cast<void*>(static_cast<IWritable*>(proxy)) : static_cast<void*>(static_cast<IProxy*>(proxy));
}

// The read-only counterpart of CreateWritableProxy: it asks the object only for the const
// interface, so a source that cannot be written can have a proxy too.
template <typename IConst, typename CInfo>
void* CreateConstProxy(Runtime::IDynamicObject& object, const char* interfaceGUID, System::IThreadInvoker* reader,
                       System::IThreadInvoker& owner)
{
    using IProxy = TIConstCaptureObjectProxy<IConst>;
    using Proxy = TConstCaptureObjectMTProxy<IConst, CInfo>;
    const bool asValue = Is(interfaceGUID, Runtime::GetInterfaceGUID<IConst>());
    if (!asValue && !Is(interfaceGUID, Runtime::GetInterfaceGUID<IProxy>()))
        return nullptr;
    const IConst* source = Member<const IConst>(object);
    if (!source)
        return nullptr;
    auto* proxy = new Proxy(*source, reader, &owner);
    return asValue ? static_cast<void*>(static_cast<IConst*>(proxy)) : static_cast<void*>(static_cast<IProxy*>(proxy));
}

// The GUID is not checked here or in the creators below, since each of them is registered under a
// single GUID.
void* CreateActionProxy(Runtime::IDynamicObject& object, const char*, System::IThreadInvoker* reader,
                        System::IThreadInvoker& owner)
{
    IConstAction* source = Member<IConstAction>(object);
    return source ? static_cast<IConstAction*>(new CConstActionMTProxy(*source, reader, &owner)) : nullptr;
}

// The reader is ignored here and in the two serializing creators that follow: these proxies raise
// no events, so nothing has to be delivered back.
void* CreateDeSerializeProxy(Runtime::IDynamicObject& object, const char*, System::IThreadInvoker*,
                             System::IThreadInvoker& owner)
{
    auto* source = Member<Serialization::IValueDeSerialize>(object);
    return source ? static_cast<Serialization::IValueDeSerialize*>(new CValueDeSerializeProxy(*source, owner))
                  : nullptr;
}

void* CreateSerializeProxy(Runtime::IDynamicObject& object, const char*, System::IThreadInvoker*,
                           System::IThreadInvoker& owner)
{
    auto* source = Member<const Serialization::IValueSerialize>(object);
    return source ? static_cast<Serialization::IValueSerialize*>(new CValueSerializeProxy(*source, owner)) : nullptr;
}

void* CreateSerializableProxy(Runtime::IDynamicObject& object, const char*, System::IThreadInvoker*,
                              System::IThreadInvoker& owner)
{
    auto* source = Member<Serialization::IValueSerializable>(object);
    return source ? static_cast<Serialization::IValueSerializable*>(new CValueSerializableProxy(*source, owner))
                  : nullptr;
}

// The reader may be null; the proxy then raises its change event directly instead of posting it.
void* CreateInfoProxy(Runtime::IDynamicObject& object, const char*, System::IThreadInvoker* reader,
                      System::IThreadInvoker& owner)
{
    auto* source = Member<const IConstObjectInfo>(object);
    return source ? static_cast<IConstObjectInfo*>(new CConstObjectInfoProxy(*source, reader, owner)) : nullptr;
}

void* CreateValueChangedProxy(Runtime::IDynamicObject& object, const char*, System::IThreadInvoker* reader,
                              System::IThreadInvoker& owner)
{
    auto* source = Member<const Core::IValueChangedEventProvider>(object);
    return source ? static_cast<Core::IValueChangedEventProvider*>(
                        new CValueChangedEventProviderMTProxy(*source, reader, owner))
                  : nullptr;
}

// Deletes through I's virtual destructor when the GUID is I's.
template <typename I>
bool Delete(void* object, const char* interfaceGUID)
{
    // Guards the cast below: deleting through a different interface than the one handed out would
    // use a wrong address.
    if (!Is(interfaceGUID, Runtime::GetInterfaceGUID<I>()))
        return false;
    delete static_cast<I*>(object);
    return true;
}

void Register(const char* guid, CreateFunction create, DeleteFunction destroy)
{
    // An existing key keeps its first entry.
    ProxyTypes().emplace(guid, SProxyType{create, destroy});
}

template <typename IWritable, typename IConst, typename CInfo>
void RegisterValueKind()
{
    using IWritableProxy = TICaptureObjectProxy<IConst, IWritable>;
    using IConstProxy = TIConstCaptureObjectProxy<IConst>;
    // One value kind fills four entries. The writable interface and its proxy interface share a
    // create function but need separate delete functions, because each pointer must be deleted as
    // the type it was returned as; the const pair works the same way.
    Register(Runtime::GetInterfaceGUID<IWritable>(), &CreateWritableProxy<IWritable, IConst, CInfo>,
             &Delete<IWritable>);
    Register(Runtime::GetInterfaceGUID<IWritableProxy>(), &CreateWritableProxy<IWritable, IConst, CInfo>,
             &Delete<IWritableProxy>);
    Register(Runtime::GetInterfaceGUID<IConst>(), &CreateConstProxy<IConst, CInfo>, &Delete<IConst>);
    Register(Runtime::GetInterfaceGUID<IConstProxy>(), &CreateConstProxy<IConst, CInfo>, &Delete<IConstProxy>);
}

// Five value kinds with four entries each and six single interfaces make 26 entries when all GUIDs
// differ. An interface that is not registered here gets null from CreateObject and false from
// DeleteObject.
void FillProxyTypes()
{
    RegisterValueKind<ICaptureParam, IConstCaptureParam, CParamInfo>();
    RegisterValueKind<ICaptureString, IConstCaptureString, CStringInfo>();
    RegisterValueKind<ICaptureCurve, IConstCaptureCurve, CCurveInfo>();
    RegisterValueKind<ICaptureSurface, IConstCaptureSurface, CSurfaceInfo>();
    RegisterValueKind<ICaptureCustomProperty, IConstCaptureCustomProperty, CCustomPropertyInfo>();
    Register(Runtime::GetInterfaceGUID<IConstAction>(), &CreateActionProxy, &Delete<IConstAction>);
    Register(Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>(), &CreateDeSerializeProxy,
             &Delete<Serialization::IValueDeSerialize>);
    Register(Runtime::GetInterfaceGUID<Serialization::IValueSerialize>(), &CreateSerializeProxy,
             &Delete<Serialization::IValueSerialize>);
    Register(Runtime::GetInterfaceGUID<Serialization::IValueSerializable>(), &CreateSerializableProxy,
             &Delete<Serialization::IValueSerializable>);
    Register(Runtime::GetInterfaceGUID<IConstObjectInfo>(), &CreateInfoProxy, &Delete<IConstObjectInfo>);
    Register(Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>(), &CreateValueChangedProxy,
             &Delete<Core::IValueChangedEventProvider>);
}

const SProxyType* FindProxyType(const char* interfaceGUID)
{
    // Tested first because the hash and the comparison read the text.
    if (!interfaceGUID)
        return nullptr;
    const CProxyTypes& table = ProxyTypes();
    auto found = table.find(interfaceGUID);
    // The address of the entry stays valid after the return, as the table does not change once it
    // is filled.
    return found == table.end() ? nullptr : &found->second;
}

// The names of a dictionary, copied: the dictionary may change after the
// snapshot without harm to the walk.
class CNamesSnapshot : public Containers::IConstValueIterator<const char*>
{
public:
    explicit CNamesSnapshot(const Runtime::IConstDynamicObjectsDictionary& dictionary)
    {
        // The iterator belongs to this constructor and is deleted at its end; a dictionary that
        // gives none leaves the snapshot empty. The whole walk happens here, so the snapshot must
        // be built on the owner thread but can be used elsewhere afterwards.
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(dictionary.NewNamesIterator());
        if (names)
            for (names->First(); !names->IsEnd(); names->Next())
                m_names.emplace_back(names->GetValue());
    }

    bool IsEnd() const override { return m_index >= m_names.size(); }
    void SetEnd() override { m_index = m_names.size(); }
    void First() override { m_index = 0; }
    void Next() override
    {
        // Needed also before First: the index starts at SIZE_MAX, and adding 1 would wrap it to 0
        // and land on the first name.
        if (m_index < m_names.size())
            ++m_index;
    }
    // Valid only while IsEnd is false, as the index is not checked. The text belongs to the
    // snapshot and goes with it.
    const char* GetValue() const override { return m_names[m_index].GetString(); }

private:
    std::vector<Core::CCharString> m_names;
    // The largest index counts as the end, so a new snapshot gives nothing until First is called.
    std::size_t m_index = SIZE_MAX;
};

} // namespace

CNamedObjectsMTProxyFactory::CNamedObjectsMTProxyFactory(const Runtime::IConstDynamicObjectsDictionary* dictionary,
                                                         System::IThreadInvoker* ownerInvoker)
    : m_dictionary(dictionary), m_ownerInvoker(ownerInvoker)
{
    RegisterProxyTypes();
}

void CNamedObjectsMTProxyFactory::RegisterProxyTypes()
{
    // Factories may be made on several threads at once: one thread fills the table, and the others
    // wait here until it is complete. This is what allows the lookups to go without a lock.
    std::call_once(g_registration, &FillProxyTypes);
}

int CNamedObjectsMTProxyFactory::GetProxyTypeCount()
{
    RegisterProxyTypes();
    return static_cast<int>(ProxyTypes().size());
}

// The caller's `context` becomes the reader of the proxy, the thread on which its events are
// raised.
void* CNamedObjectsMTProxyFactory::CreateObject(const char* name, const char* interfaceGUID,
                                                System::IThreadInvoker* context) const
{
    RegisterProxyTypes();
    // Looked up before the owner thread is involved, so a request for an unsupported interface
    // costs no thread change.
    const SProxyType* type = FindProxyType(interfaceGUID);
    if (!type || !type->create || !m_dictionary || !m_ownerInvoker)
        return nullptr;
    // Found and connected on the owner thread in one visit, so the object
    // cannot leave the dictionary halfway.
    void* proxy = nullptr;
    // Proxies are built inside this visit, and a constructor such as the info proxy's calls the
    // owner invoker again from the owner thread. The invoker has to run such nested calls in
    // place, or the thread would wait for itself.
    InvokeCall(*m_ownerInvoker, [&] {
        if (Runtime::IDynamicObject* object = m_dictionary->Find(name))
            proxy = type->create(*object, interfaceGUID, context, *m_ownerInvoker);
    });
    // Still null when the owner could not run the call, no object has that name, or the object
    // does not offer the interface.
    return proxy;
}

bool CNamedObjectsMTProxyFactory::DeleteObject(void* object, const char* interfaceGUID) const
{
    RegisterProxyTypes();
    const SProxyType* type = FindProxyType(interfaceGUID);
    if (!type || !type->destroy)
        return false;
    // Null is skipped but still answered with true, since the result tells whether this factory
    // serves the interface. The delete runs on the calling thread; a proxy that has to disconnect
    // from its source visits the owner thread itself.
    if (object)
        type->destroy(object, interfaceGUID);
    return true;
}

Containers::IConstValueIterator<const char*>* CNamedObjectsMTProxyFactory::CreateNamesIterator() const
{
    if (!m_dictionary || !m_ownerInvoker)
        return nullptr;
    CNamesSnapshot* names = nullptr;
    // The result stays null when the owner cannot run the call, which tells the caller that
    // nothing can be listed; a dictionary without names gives an empty iterator instead. The
    // caller deletes the snapshot.
    InvokeCall(*m_ownerInvoker, [&] { names = new CNamesSnapshot(*m_dictionary); });
    return names;
}

} // namespace Orrin::DataModel::Objects
