// The process-wide registry of object creators, keyed by class GUID and
// interface GUID. Readers of stored objects meet a class GUID ("type") and ask
// the registry for a new object of that class through the interface they hold
// it by; the registry finds the creator registered for that pair.
//
// Creators register while the program is loaded, before any other thread runs;
// afterwards the registry is only read, so it takes no lock and any thread may
// call IsRegistered and CreateObject.
#pragma once

#include <boost/unordered_map.hpp>

#include "core/text/fnv_hash.h"
#include "core/runtime/object_factory.h"

namespace Orrin::Runtime {

class CObjectsFactory : public virtual IObjectFactory
{
public:
    CObjectsFactory() = default;
    CObjectsFactory(const CObjectsFactory&) = delete;
    CObjectsFactory& operator=(const CObjectsFactory&) = delete;
    // Frees the entries; the creators are not the registry's.
    ~CObjectsFactory() override;

    // Stores the creator under the key "<class GUID>-<interface GUID>" (a null
    // text contributes nothing). False, and nothing changes, when the key has a
    // creator already or the creator is null.
    bool Register(const char* classGUID, const char* interfaceGUID, IObjectFactory* creator);
    bool IsRegistered(const char* classGUID, const char* interfaceGUID) const;
    // What the key's creator makes of the same two texts, or null without one.
    void* CreateObject(const char* classGUID, const char* interfaceGUID) const override;

private:
    IObjectFactory* Find(const char* classGUID, const char* interfaceGUID) const;

    // Keys are new[] copies owned by the registry.
    boost::unordered_map<const char*, IObjectFactory*, Core::CFnv1aNameHash, Core::CNameEqual> m_creators;
};

// The registry of the process, made on first use and destroyed at exit.
CObjectsFactory& GetObjectsFactory();

// Entry points that the rest of the system calls; each goes to GetObjectsFactory().
bool RegisterObjectFactory(const char* classGUID, const char* interfaceGUID, IObjectFactory* creator);
bool IsObjectRegistered(const char* classGUID, const char* interfaceGUID);
void* CreateObject(const char* classGUID, const char* interfaceGUID);

// A new object of the class through I, or null: the interface GUID comes from
// I's type record, so the untyped result is known to be an I.
template <typename I>
I* CreateObject(const char* classGUID)
{
    return static_cast<I*>(CreateObject(classGUID, GetInterfaceGUID<I>()));
}

// Registers C's creator through I; meant for a static initializer in C's source file.
template <typename C, typename I = C>
bool RegisterObjectCreator()
{
    return RegisterObjectFactory(GetClassGUID<C>(), GetInterfaceGUID<I>(), &TObjectFactory<C, I>::Instance());
}

} // namespace Orrin::Runtime
