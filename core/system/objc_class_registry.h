// The registry of the Cocoa classes the framework creates at run time. Every
// class the Cocoa layer builds is recorded here under its name, so later
// lookups find it, and all of them are disposed of when the module unloads
// (the registry's destruction), the most recently added first.
//
// One instance per loaded module (GetObjCClassRegistry), made on first use;
// separate instances serve tests. Any thread may use it.
#pragma once

#include <tsl/ordered_map.h>

#include <cstdint>

#include "core/text/fnv_hash.h"
#include "core/system/critical_section.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI::Private {

class CObjCClassRegistry
{
public:
    CObjCClassRegistry() = default;
    // Disposes of every recorded class.
    ~CObjCClassRegistry();
    CObjCClassRegistry(const CObjCClassRegistry&) = delete;
    CObjCClassRegistry& operator=(const CObjCClassRegistry&) = delete;

    // Registers the class pair with the run time and records it, unless a class
    // of that name is already recorded (then nothing happens). False only for
    // a null class.
    bool AddRegisteredObjCClass(Class cls);
    // Null for a null name or one never added.
    Class FindRegisteredObjCClass(const char* name);
    // Disposes of every recorded class, the most recently added first, and
    // forgets them.
    void DisposeRegisteredObjCClasses();

private:
    // The 64-bit FNV-1a hash of the name folded to 32 bits.
    struct CFoldedNameHash
    {
        size_t operator()(const char* name) const
        {
            const uint64_t hash = Core::Fnv1a64(name);
            return static_cast<uint32_t>(hash ^ (hash >> 32));
        }
    };

    System::CCriticalSection m_lock;
    // Keys are owned new[] copies of the names.
    tsl::ordered_map<const char*, Class, CFoldedNameHash, Core::CNameEqual> m_classes;
};

CObjCClassRegistry& GetObjCClassRegistry();
bool AddRegisteredObjCClass(Class cls);
Class FindRegisteredObjCClass(const char* name);

} // namespace Orrin::GUI::Private
