// Sources of small named objects asked for by name and interface GUID: the
// metadata of a model object (its info's objects factory) and named services
// such as file loaders.
//
// A request hands out a new object that the caller owns; the caller gives it
// back with DeleteObject of the same GUID, or deletes it through the
// interface's virtual destructor.
#pragma once

#include "core/containers/vector_views.h"
#include "core/runtime/type_info.h"

namespace Orrin::System {
class IThreadInvoker;
}

namespace Orrin::Runtime {

class INamedObjectsFactory
{
public:
    // A new object offering the named item through the interface of the GUID,
    // or null when there is no such item or it does not offer that interface.
    // The result is the object converted to that interface, as an untyped
    // pointer. `context` is the thread invoker of the caller's thread, or null;
    // only factories that make cross-thread proxies use it.
    virtual void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker* context) const = 0;
    // Deletes the object through the interface of the GUID when this factory
    // serves that interface; returns whether it did.
    virtual bool DeleteObject(void* object, const char* interfaceGUID) const = 0;
    // A new iterator over the item names (the caller deletes it), or null when
    // the factory cannot list its items.
    virtual Containers::IConstValueIterator<const char*>* CreateNamesIterator() const = 0;
    virtual ~INamedObjectsFactory() = default;
};

class IClonableNamedObjectsFactory : public virtual INamedObjectsFactory
{
public:
    // A new factory equal to this one, owned by the caller.
    virtual IClonableNamedObjectsFactory* Clone() const = 0;
};

// Typed forms of a request through I's type record: a new I or null.
template <typename I>
I* CreateNamedObject(const INamedObjectsFactory& factory, const char* name)
{
    return static_cast<I*>(factory.CreateObject(name, GetInterfaceGUID<I>(), nullptr));
}

// Gives an object made by CreateNamedObject back to the factory; one the
// factory does not take is deleted through I's virtual destructor. Null is
// ignored.
template <typename I>
void ReleaseNamedObject(const INamedObjectsFactory& factory, I* object)
{
    if (object && !factory.DeleteObject(object, GetInterfaceGUID<I>()))
        delete object;
}

template <>
struct TTypeIdentity<INamedObjectsFactory>
{
    static constexpr const char* kName = "Runtime::INamedObjectsFactory";
    static constexpr const char* kGUID = "{DAAB4E88-C323-49DE-A272-A0BB8AD91134}";
};

} // namespace Orrin::Runtime
