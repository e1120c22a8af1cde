// Creators of serializable objects, asked by class GUID and interface GUID.
//
// Every creatable class has one TObjectFactory per interface it is created
// through, a static object registered with the process-wide registry when the
// program is loaded (see objects_factory.h):
//
//   class CFoo : public IBar { public: static constexpr const char* kClassGUID = "{...}"; ... };
//   static const bool s_fooRegistered = Orrin::Runtime::RegisterObjectCreator<CFoo, IBar>();
//
// A created object comes back as an untyped pointer that holds the object
// converted to the requested interface: cast it to that interface, never to the
// class. The caller owns it and deletes it through the interface's virtual
// destructor, or hands it to the creator's DeleteObject.
#pragma once

#include <type_traits>

#include "core/text/fnv_hash.h"
#include "core/runtime/type_info.h"

namespace Orrin::Runtime {

class IObjectFactory
{
public:
    // A new object seen through the interface, or null when this creator does
    // not make that class for that interface.
    virtual void* CreateObject(const char* classGUID, const char* interfaceGUID) const = 0;
    virtual ~IObjectFactory() = default;
};

// The class GUID of C: its static kClassGUID text or, for a type that is its own
// interface (plain value types, the data buffer), its type record's GUID.
template <typename C>
constexpr const char* GetClassGUID()
{
    if constexpr (requires { C::kClassGUID; })
        return C::kClassGUID;
    else
        return TTypeIdentity<C>::kGUID;
}

template <typename C, typename I = C>
class TObjectFactory : public virtual IObjectFactory
{
    static_assert(std::is_base_of_v<I, C> || std::is_same_v<I, C>, "C must be usable as I");
    static_assert(std::is_same_v<I, C> || std::has_virtual_destructor_v<I>,
                  "objects are deleted through I, which needs a virtual destructor");

public:
    // GUIDs compare byte for byte: the same GUID in another letter case is
    // another key and gives null.
    void* CreateObject(const char* classGUID, const char* interfaceGUID) const override
    {
        if (!Core::CNameEqual{}(classGUID, GetClassGUID<C>()) ||
            !Core::CNameEqual{}(interfaceGUID, GetInterfaceGUID<I>()))
            return nullptr;
        I* object = new C();
        return object;
    }

    // Deletes an object that this creator's CreateObject made, seen through I.
    // A foreign interface GUID leaves the object alone and gives false; the right
    // one gives true, also for a null object.
    virtual bool DeleteObject(const char* interfaceGUID, void* object) const
    {
        if (!Core::CNameEqual{}(interfaceGUID, GetInterfaceGUID<I>()))
            return false;
        delete static_cast<I*>(object);
        return true;
    }

    // The creator of C through I, made on first use and alive until the process ends.
    static TObjectFactory& Instance()
    {
        static TObjectFactory creator;
        return creator;
    }
};

} // namespace Orrin::Runtime
