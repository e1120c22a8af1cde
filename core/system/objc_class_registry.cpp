/*
 * Keeps a lock-guarded table from class name to run-time class, in the order of adding; the free
 * functions forward to one instance. Adding also registers the pair with the run time, and
 * disposal walks the table backwards, so a subclass added after its superclass goes first.
 */
#include "core/system/objc_class_registry.h"

#include <cstring>

namespace Orrin::GUI::Private {

CObjCClassRegistry::~CObjCClassRegistry()
{
    DisposeRegisteredObjCClasses();
}

bool CObjCClassRegistry::AddRegisteredObjCClass(Class cls)
{
    if (!cls)
        return false;
    System::CScopedLock lock(m_lock);
    const char* name = class_getName(cls);
    // Checked before the run time is called, so adding the same class twice cannot register it
    // twice.
    if (m_classes.find(name) != m_classes.end())
        return true;
    objc_registerClassPair(cls);
    const size_t length = std::strlen(name);
    // The table needs its own copy, since the name's storage belongs to the class.
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    m_classes.emplace(copy, cls);
    return true;
}

Class CObjCClassRegistry::FindRegisteredObjCClass(const char* name)
{
    if (!name)
        return nullptr;
    System::CScopedLock lock(m_lock);
    auto found = m_classes.find(name);
    return found != m_classes.end() ? found->second : nullptr;
}

void CObjCClassRegistry::DisposeRegisteredObjCClasses()
{
    System::CScopedLock lock(m_lock);
    for (auto entry = m_classes.rbegin(); entry != m_classes.rend(); ++entry)
    {
        objc_disposeClassPair(entry->second);
        // The table still holds the freed key until the clear below; the lock keeps lookups out
        // meanwhile.
        delete[] entry->first;
    }
    m_classes.clear();
}

CObjCClassRegistry& GetObjCClassRegistry()
{
    static CObjCClassRegistry registry;
    return registry;
}

bool AddRegisteredObjCClass(Class cls)
{
    return GetObjCClassRegistry().AddRegisteredObjCClass(cls);
}

Class FindRegisteredObjCClass(const char* name)
{
    return GetObjCClassRegistry().FindRegisteredObjCClass(name);
}

} // namespace Orrin::GUI::Private
