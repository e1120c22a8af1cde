// A named-objects factory over a dictionary of model objects that belongs to
// another thread. Asked for an object by name and interface GUID, it hands
// out a new cross-thread proxy of the object seen through that interface: the
// proxy reads and writes the object through the owner thread's invoker and
// notifies its users through the invoker given as the request's context (the
// caller's thread), or at once when that is null.
//
// Served interfaces (the process-wide table of proxy types): parameters,
// strings, curves, surfaces and custom properties, read-only and writable,
// each through its value interface and its proxy interface; read-only
// actions; value writers, readers and serializables; object infos; and
// value-changed event providers. Free a proxy with DeleteObject of the GUID it
// was made for, before the object goes.
//
// Looking a name up and listing the names run on the owner thread, so they
// never meet a change that the owner makes to the dictionary; the name list
// is a copy. The dictionary and the owner invoker must outlive the factory.
#pragma once

#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::DataModel::Objects {

class CNamedObjectsMTProxyFactory : public virtual Runtime::INamedObjectsFactory
{
public:
    // Fills the table of proxy types if no factory has yet in this process.
    CNamedObjectsMTProxyFactory(const Runtime::IConstDynamicObjectsDictionary* dictionary,
                                System::IThreadInvoker* ownerInvoker);

    // Null for an unknown name, a null or unserved GUID, an object that does
    // not offer the interface the proxy needs, or an owner invoker that
    // cannot run the lookup.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker* context) const override;
    // Deletes the object (null allowed) through the GUID's interface; false
    // only for a null or unserved GUID.
    bool DeleteObject(void* object, const char* interfaceGUID) const override;
    // A snapshot of the names, taken on the owner thread; null when the owner
    // invoker cannot run it.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;

    // Fills the table once per process; safe to call from several threads.
    static void RegisterProxyTypes();
    // The number of interface GUIDs the table serves.
    static int GetProxyTypeCount();

private:
    const Runtime::IConstDynamicObjectsDictionary* m_dictionary;
    System::IThreadInvoker* m_ownerInvoker;
};

} // namespace Orrin::DataModel::Objects
