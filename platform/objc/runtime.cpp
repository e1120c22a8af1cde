#include "platform/objc/runtime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/objc/stand_in.h"

struct objc_selector
{
    std::string name;
};

struct objc_ivar
{
    std::string name;
    std::string types;
    size_t size;
    size_t offset; // within the instance-variable area
};

struct objc_method
{
    SEL selector;
    IMP implementation;
    std::string types;
};

struct objc_class
{
    std::string name;
    Class superclass = nullptr;
    bool registered = false;
    size_t instanceSize = 0; // the variable area, superclasses' included
    std::vector<std::unique_ptr<objc_ivar>> ivars;
    std::vector<std::unique_ptr<objc_method>> methods;
    long liveInstances = 0;
};

struct alignas(16) objc_object
{
    Class isa;
    std::atomic<long> references;
};

namespace {

constexpr size_t kHeaderSize = sizeof(objc_object);

struct Table
{
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<objc_selector>> selectors;
    std::map<std::string, Class> classes; // allocated and registered, by name
    std::vector<std::string> registeredRecord;
    std::vector<std::string> disposedRecord;
    std::vector<Class> lingering;
};

Table& Runtime();

char* Variables(id object)
{
    return reinterpret_cast<char*>(object) + kHeaderSize;
}

const objc_ivar* FindIvarLocked(Class cls, const char* name)
{
    for (; cls; cls = cls->superclass)
        for (const auto& ivar : cls->ivars)
            if (ivar->name == name)
                return ivar.get();
    return nullptr;
}

objc_method* FindMethodLocked(Class cls, SEL selector)
{
    for (; cls; cls = cls->superclass)
        for (const auto& method : cls->methods)
            if (method->selector == selector)
                return method.get();
    return nullptr;
}

SEL InternLocked(Table& table, const char* name)
{
    auto& slot = table.selectors[name];
    if (!slot)
        slot.reset(new objc_selector{name});
    return slot.get();
}

Class AllocateLocked(Table& table, Class superclass, const char* name)
{
    if (!name || table.classes.count(name))
        return nullptr;
    auto* cls = new objc_class;
    cls->name = name;
    cls->superclass = superclass;
    cls->instanceSize = superclass ? superclass->instanceSize : 0;
    table.classes[name] = cls;
    return cls;
}

void AddMethodLocked(Table& table, Class cls, const char* name, IMP implementation, const char* types)
{
    cls->methods.push_back(
        std::unique_ptr<objc_method>(new objc_method{InternLocked(table, name), implementation, types}));
}

// The root class and its methods.
void NSObjectDealloc(id self, SEL)
{
    object_dispose(self);
}

id NSObjectRetain(id self, SEL)
{
    return objc_retain(self);
}

void NSObjectRelease(id self, SEL)
{
    objc_release(self);
}

Class NSObjectClass(id self, SEL)
{
    return object_getClass(self);
}

BOOL NSObjectIsKindOfClass(id self, SEL, Class cls)
{
    for (Class c = object_getClass(self); c; c = class_getSuperclass(c))
        if (c == cls)
            return YES;
    return NO;
}

BOOL NSObjectRespondsToSelector(id self, SEL, SEL selector)
{
    return class_respondsToSelector(object_getClass(self), selector);
}

// Never destroyed: objects may be released during static destruction.
Table& Runtime()
{
    static Table* table = [] {
        auto* t = new Table;
        Class root = AllocateLocked(*t, nullptr, "NSObject");
        AddMethodLocked(*t, root, "dealloc", reinterpret_cast<IMP>(NSObjectDealloc), "v@:");
        AddMethodLocked(*t, root, "retain", reinterpret_cast<IMP>(NSObjectRetain), "@@:");
        AddMethodLocked(*t, root, "release", reinterpret_cast<IMP>(NSObjectRelease), "v@:");
        AddMethodLocked(*t, root, "class", reinterpret_cast<IMP>(NSObjectClass), "#@:");
        AddMethodLocked(*t, root, "isKindOfClass:", reinterpret_cast<IMP>(NSObjectIsKindOfClass), "c@:#");
        AddMethodLocked(*t, root, "respondsToSelector:", reinterpret_cast<IMP>(NSObjectRespondsToSelector), "c@::");
        root->registered = true;
        return t;
    }();
    return *table;
}

using Guard = std::lock_guard<std::mutex>;

} // namespace

SEL sel_registerName(const char* name)
{
    if (!name)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    return InternLocked(table, name);
}

const char* sel_getName(SEL selector)
{
    return selector ? selector->name.c_str() : "<null selector>";
}

Class objc_getClass(const char* name)
{
    if (!name)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    auto found = table.classes.find(name);
    return found != table.classes.end() && found->second->registered ? found->second : nullptr;
}

Class objc_allocateClassPair(Class superclass, const char* name, size_t)
{
    Table& table = Runtime();
    Guard lock(table.mutex);
    return AllocateLocked(table, superclass, name);
}

void objc_registerClassPair(Class cls)
{
    if (!cls)
        return;
    Table& table = Runtime();
    Guard lock(table.mutex);
    table.registeredRecord.push_back(cls->name);
    cls->registered = true;
}

void objc_disposeClassPair(Class cls)
{
    if (!cls)
        return;
    Table& table = Runtime();
    Guard lock(table.mutex);
    table.disposedRecord.push_back(cls->name);
    table.classes.erase(cls->name);
    // Instances that are still alive (deliveries still queued on a thread that
    // never ran them, say) keep their class: it leaves the table but stays.
    if (cls->liveInstances > 0)
        table.lingering.push_back(cls);
    else
        delete cls;
}

const char* class_getName(Class cls)
{
    return cls ? cls->name.c_str() : "nil";
}

Class class_getSuperclass(Class cls)
{
    return cls ? cls->superclass : nullptr;
}

size_t class_getInstanceSize(Class cls)
{
    return cls ? kHeaderSize + cls->instanceSize : 0;
}

BOOL class_addMethod(Class cls, SEL selector, IMP implementation, const char* types)
{
    if (!cls || !selector || !implementation)
        return NO;
    Table& table = Runtime();
    Guard lock(table.mutex);
    for (const auto& method : cls->methods)
        if (method->selector == selector)
            return NO;
    cls->methods.push_back(
        std::unique_ptr<objc_method>(new objc_method{selector, implementation, types ? types : ""}));
    return YES;
}

BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types)
{
    if (!cls || !name || size == 0 || alignment > 4)
        return NO;
    Table& table = Runtime();
    Guard lock(table.mutex);
    if (cls->registered || FindIvarLocked(cls, name))
        return NO;
    const size_t align = size_t{1} << alignment;
    const size_t offset = (cls->instanceSize + align - 1) / align * align;
    cls->ivars.push_back(std::unique_ptr<objc_ivar>(new objc_ivar{name, types ? types : "", size, offset}));
    cls->instanceSize = offset + size;
    return YES;
}

Ivar class_getInstanceVariable(Class cls, const char* name)
{
    if (!cls || !name)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    return const_cast<Ivar>(FindIvarLocked(cls, name));
}

Method class_getInstanceMethod(Class cls, SEL selector)
{
    if (!cls || !selector)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    return FindMethodLocked(cls, selector);
}

IMP class_getMethodImplementation(Class cls, SEL selector)
{
    Method method = class_getInstanceMethod(cls, selector);
    return method ? method->implementation : nullptr;
}

BOOL class_respondsToSelector(Class cls, SEL selector)
{
    return class_getInstanceMethod(cls, selector) ? YES : NO;
}

const char* ivar_getName(Ivar ivar)
{
    return ivar ? ivar->name.c_str() : nullptr;
}

const char* ivar_getTypeEncoding(Ivar ivar)
{
    return ivar ? ivar->types.c_str() : nullptr;
}

ptrdiff_t ivar_getOffset(Ivar ivar)
{
    return ivar ? static_cast<ptrdiff_t>(kHeaderSize + ivar->offset) : 0;
}

const char* method_getTypeEncoding(Method method)
{
    return method ? method->types.c_str() : nullptr;
}

IMP method_getImplementation(Method method)
{
    return method ? method->implementation : nullptr;
}

id class_createInstance(Class cls, size_t extraBytes)
{
    if (!cls)
        return nullptr;
    size_t size = 0;
    {
        Table& table = Runtime();
        Guard lock(table.mutex);
        size = kHeaderSize + cls->instanceSize + extraBytes;
        ++cls->liveInstances;
    }
    void* memory = ::operator new(size, std::align_val_t{alignof(objc_object)});
    std::memset(memory, 0, size);
    auto* object = new (memory) objc_object;
    object->isa = cls;
    object->references.store(1, std::memory_order_relaxed);
    return object;
}

id object_dispose(id object)
{
    if (!object)
        return nullptr;
    {
        Table& table = Runtime();
        Guard lock(table.mutex);
        --object->isa->liveInstances;
    }
    object->~objc_object();
    ::operator delete(object, std::align_val_t{alignof(objc_object)});
    return nullptr;
}

Class object_getClass(id object)
{
    return object ? object->isa : nullptr;
}

Class object_setClass(id object, Class cls)
{
    if (!object || !cls)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    Class previous = object->isa;
    --previous->liveInstances;
    ++cls->liveInstances;
    object->isa = cls;
    return previous;
}

Ivar object_setInstanceVariable(id object, const char* name, void* value)
{
    Ivar ivar = object ? class_getInstanceVariable(object_getClass(object), name) : nullptr;
    if (ivar && ivar->size >= sizeof(void*))
        std::memcpy(Variables(object) + ivar->offset, &value, sizeof(value));
    return ivar;
}

Ivar object_getInstanceVariable(id object, const char* name, void** outValue)
{
    Ivar ivar = object ? class_getInstanceVariable(object_getClass(object), name) : nullptr;
    if (outValue)
    {
        *outValue = nullptr;
        if (ivar && ivar->size >= sizeof(void*))
            std::memcpy(outValue, Variables(object) + ivar->offset, sizeof(void*));
    }
    return ivar;
}

id object_getIvar(id object, Ivar ivar)
{
    void* value = nullptr;
    if (object && ivar && ivar->size >= sizeof(void*))
        std::memcpy(&value, Variables(object) + ivar->offset, sizeof(value));
    return static_cast<id>(value);
}

void object_setIvar(id object, Ivar ivar, id value)
{
    if (object && ivar && ivar->size >= sizeof(void*))
        std::memcpy(Variables(object) + ivar->offset, &value, sizeof(value));
}

id objc_retain(id object)
{
    if (object)
        object->references.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void objc_release(id object)
{
    if (object && object->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        objc_msgSend(object, sel_registerName("dealloc"));
}

void objc_unrecognizedSelector(id receiver, SEL selector)
{
    std::fprintf(stderr, "objc: -[%s %s]: unrecognized selector sent to instance %p\n",
                 class_getName(object_getClass(receiver)), sel_getName(selector), static_cast<void*>(receiver));
    std::abort();
}

namespace StandIn::ObjC {

std::vector<std::string> GetRegisteredClassPairs()
{
    Table& table = Runtime();
    Guard lock(table.mutex);
    return table.registeredRecord;
}

std::vector<std::string> GetDisposedClassPairs()
{
    Table& table = Runtime();
    Guard lock(table.mutex);
    return table.disposedRecord;
}

void ClearRecords()
{
    Table& table = Runtime();
    Guard lock(table.mutex);
    table.registeredRecord.clear();
    table.disposedRecord.clear();
}

long GetRetainCount(id object)
{
    return object ? object->references.load(std::memory_order_relaxed) : 0;
}

long GetInstanceCount(Class cls)
{
    if (!cls)
        return 0;
    Table& table = Runtime();
    Guard lock(table.mutex);
    return cls->liveInstances;
}

} // namespace StandIn::ObjC
