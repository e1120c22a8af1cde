/*
 * Keeps a process-wide table of classes, selectors and protocols behind one mutex, and manages the
 * objects made from those classes. A message resolves by walking from the receiver's class towards
 * the root; the lock is dropped before the implementation runs, so methods may call back into the
 * run time. The mutex is not recursive: helpers ending in Locked expect it held, or a table not
 * yet shared, and must not call the public functions that take it. An object goes from
 * class_createInstance through retains and releases to the "dealloc" message, which ends in
 * object_dispose.
 */
#include "platform/objc/runtime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/objc/hidden_state.h"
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

// Not changed once added and kept at a fixed address by its class's unique_ptr, so a Method can be
// read after the lock is dropped, for as long as the class exists.
struct objc_method
{
    SEL selector;
    IMP implementation;
    std::string types;
    objc_invoker invoker = nullptr; // null for a bare IMP
};

// The header in front of an object's instance variables. With 8-byte pointers and longs its three
// members take 24 bytes, padded to 32 by the alignment, so the variables behind it also start on a
// 16-byte boundary.
struct alignas(16) objc_object
{
    Class isa = nullptr;
    // Starts at the creator's reference; a negative value marks an object that is never freed.
    std::atomic<long> references{1};
    // Owned by the object: object_dispose deletes it unless DetachHiddenState took it away first.
    StandIn::ObjC::HiddenState* hidden = nullptr;
};

// A class is an object whose class is its metaclass; a metaclass is an object
// whose class is the root metaclass.
struct objc_class : objc_object
{
    std::string name;
    Class superclass = nullptr;
    // Once set, class_addIvar refuses the class; methods and protocols can still be added.
    bool registered = false;
    bool isMeta = false;
    size_t instanceSize = 0; // the variable area, superclasses' included
    std::vector<std::unique_ptr<objc_ivar>> ivars;
    std::vector<std::unique_ptr<objc_method>> methods;
    std::vector<Protocol*> protocols;
    // Objects whose isa is exactly this class, not a subclass. Guarded by the table's mutex, and
    // decides whether objc_disposeClassPair may free the class.
    long liveInstances = 0;
};

struct objc_protocol : objc_object
{
    struct Description
    {
        SEL name;
        std::string types;
        bool required;
        bool instance;
    };

    std::string name;
    bool registered = false;
    std::vector<Description> methods;
};

namespace {

constexpr size_t kHeaderSize = sizeof(objc_object);
// The retain count of objects that are never freed (classes, protocols):
// retain and release leave it alone.
constexpr long kImmortal = std::numeric_limits<long>::min() / 2;

struct Table
{
    std::mutex mutex;
    // Entries are not removed, so a SEL stays valid for the life of the process.
    std::map<std::string, std::unique_ptr<objc_selector>> selectors;
    std::map<std::string, Class> classes; // allocated and registered, by name
    std::map<std::string, Protocol*> protocols;
    std::vector<std::string> registeredRecord;
    std::vector<std::string> disposedRecord;
    // Disposed classes that still had instances; they are kept from then on, even after the last
    // instance goes.
    std::vector<Class> lingering;
    Class rootMetaclass = nullptr;
    Class protocolClass = nullptr;
};

// Declared ahead because ConformsUpwards needs the table, while the function that builds it needs
// the NSObject methods defined in between.
Table& Runtime();

bool IsImmortal(id object)
{
    return object->references.load(std::memory_order_relaxed) < 0;
}

char* Variables(id object)
{
    return reinterpret_cast<char*>(object) + kHeaderSize;
}

// Searches the class before its superclasses. The name must not be null, which the callers check.
const objc_ivar* FindIvarLocked(Class cls, const char* name)
{
    for (; cls; cls = cls->superclass)
        for (const auto& ivar : cls->ivars)
            if (ivar->name == name)
                return ivar.get();
    return nullptr;
}

// Comparing pointers is enough because selectors are interned. The nearest class wins, which is
// what makes overriding work. From a metaclass the walk passes the root metaclass and ends at the
// root class, so a class object also answers the root's instance methods.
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
    // Indexing creates an empty slot for a new name, filled just below; a known name gives back
    // the selector it already has.
    auto& slot = table.selectors[name];
    if (!slot)
        slot.reset(new objc_selector{name});
    return slot.get();
}

Class NewClass(const char* name, Class superclass, bool isMeta)
{
    auto* cls = new objc_class;
    cls->references.store(kImmortal, std::memory_order_relaxed);
    cls->name = name;
    cls->superclass = superclass;
    cls->isMeta = isMeta;
    // New variables are laid out behind the inherited ones, so the area starts at the superclass's
    // current size. A metaclass has no variable area.
    cls->instanceSize = superclass && !isMeta ? superclass->instanceSize : 0;
    return cls;
}

// The class and its metaclass. A root class's metaclass is the root metaclass
// of its own hierarchy: its class is itself and its superclass the root class.
Class AllocateLocked(Table& table, Class superclass, const char* name)
{
    // Unregistered classes count too, so a name is taken from allocation until the class is
    // disposed.
    if (!name || table.classes.count(name))
        return nullptr;
    Class cls = NewClass(name, superclass, false);
    Class meta = NewClass(name, superclass ? superclass->isa : cls, true);
    // For a class B under A, B's metaclass inherits from A's metaclass, which is how class methods
    // are inherited. The root metaclass must already be in the table by then, so NSObject has to
    // be the first class made.
    meta->isa = superclass ? table.rootMetaclass : meta;
    cls->isa = meta;
    table.classes[name] = cls;
    return cls;
}

// Used while the table is being built, which is why it takes the table as a parameter: calling
// Runtime() there would re-enter its own initialization. It does not look for duplicates, so each
// name may be added once per class.
template <typename R, typename Self, typename... A>
void AddMethodLocked(Table& table, Class cls, const char* name, R (*implementation)(Self, SEL, A...),
                     const char* types)
{
    cls->methods.push_back(std::unique_ptr<objc_method>(new objc_method{InternLocked(table, name),
                                                                        reinterpret_cast<IMP>(implementation),
                                                                        types, &objc_detail::Invoke<R, Self, A...>}));
}

bool AdoptsLocked(Class cls, Protocol* protocol)
{
    return std::find(cls->protocols.begin(), cls->protocols.end(), protocol) != cls->protocols.end();
}

// Takes the lock itself, so it must be called without it. Protocols match by identity, not by
// name.
BOOL ConformsUpwards(Class cls, Protocol* protocol)
{
    if (!protocol)
        return NO;
    Table& table = Runtime();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (; cls; cls = cls->superclass)
        if (AdoptsLocked(cls, protocol))
            return YES;
    return NO;
}

// Takes the table's lock through sel_registerName. The callers keep the result in a function-local
// static, so each name is looked up once.
SEL Selector(const char* name)
{
    return sel_registerName(name);
}

// The root class and its methods.
void NSObjectDealloc(id self, SEL)
{
    object_dispose(self);
}

// The message form of objc_retain. objc_retain does not send "retain", so an override is seen only
// by those who send the message.
id NSObjectRetain(id self, SEL)
{
    return objc_retain(self);
}

void NSObjectRelease(id self, SEL)
{
    objc_release(self);
}

id NSObjectAutorelease(id self, SEL)
{
    return objc_autorelease(self);
}

Class NSObjectClass(id self, SEL)
{
    return object_getClass(self);
}

id NSObjectInit(id self, SEL)
{
    return self;
}

// The root class gets no "copyWithZone:" here, so a receiver whose chain implements none ends the
// process in objc_unrecognizedSelector.
id NSObjectCopy(id self, SEL)
{
    static const SEL copyWithZone = Selector("copyWithZone:");
    return objc_msgSend<id, void*>(self, copyWithZone, nullptr);
}

BOOL NSObjectIsEqual(id self, SEL, id other)
{
    return self == other ? YES : NO;
}

// Identity, in step with NSObjectIsEqual: a class that overrides "isEqual:" has to override "hash"
// as well, so that equal objects hash alike.
NSUInteger NSObjectHash(id self, SEL)
{
    return reinterpret_cast<NSUInteger>(self);
}

// For a class object the walk starts at its metaclass and ends at the root class, so any class
// under NSObject answers YES for NSObject. A null class gives NO.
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

BOOL NSObjectConformsToProtocol(id self, SEL, Protocol* protocol)
{
    return ConformsUpwards(object_getClass(self), protocol);
}

id NSObjectClassAlloc(id self, SEL)
{
    return class_createInstance(static_cast<Class>(self), 0);
}

// Sends both messages instead of calling the functions, so that overrides of "alloc" and "init"
// take part. If "alloc" answers nil, "init" goes to nil and the result is nil.
id NSObjectClassNew(id self, SEL)
{
    static const SEL alloc = Selector("alloc");
    static const SEL init = Selector("init");
    return objc_msgSend<id>(objc_msgSend<id>(self, alloc), init);
}

// Hides the instance method "class", which a class object would otherwise inherit through the root
// metaclass and which would answer the metaclass.
Class NSObjectClassClass(id self, SEL)
{
    return static_cast<Class>(self);
}

// Protocols are recorded on the class, not on its metaclass. The instance version would start at
// the metaclass and miss those the receiver adopted.
BOOL NSObjectClassConformsToProtocol(id self, SEL, Protocol* protocol)
{
    return ConformsUpwards(static_cast<Class>(self), protocol);
}

// Never destroyed: objects may be released during static destruction.
Table& Runtime()
{
    static Table* table = [] {
        auto* t = new Table;
        Class root = AllocateLocked(*t, nullptr, "NSObject");
        t->rootMetaclass = root->isa;
        // In the type strings the result comes first, then the receiver and the selector: "@@:"
        // returns an object and takes nothing more, "c@:@" returns a BOOL and takes one object.
        AddMethodLocked(*t, root, "init", NSObjectInit, "@@:");
        AddMethodLocked(*t, root, "dealloc", NSObjectDealloc, "v@:");
        AddMethodLocked(*t, root, "retain", NSObjectRetain, "@@:");
        AddMethodLocked(*t, root, "release", NSObjectRelease, "v@:");
        AddMethodLocked(*t, root, "autorelease", NSObjectAutorelease, "@@:");
        AddMethodLocked(*t, root, "class", NSObjectClass, "#@:");
        AddMethodLocked(*t, root, "copy", NSObjectCopy, "@@:");
        AddMethodLocked(*t, root, "isEqual:", NSObjectIsEqual, "c@:@");
        AddMethodLocked(*t, root, "hash", NSObjectHash, "Q@:");
        AddMethodLocked(*t, root, "isKindOfClass:", NSObjectIsKindOfClass, "c@:#");
        AddMethodLocked(*t, root, "respondsToSelector:", NSObjectRespondsToSelector, "c@::");
        AddMethodLocked(*t, root, "conformsToProtocol:", NSObjectConformsToProtocol, "c@:@");
        Class meta = root->isa;
        AddMethodLocked(*t, meta, "alloc", NSObjectClassAlloc, "@@:");
        AddMethodLocked(*t, meta, "new", NSObjectClassNew, "@@:");
        AddMethodLocked(*t, meta, "class", NSObjectClassClass, "#@:");
        AddMethodLocked(*t, meta, "conformsToProtocol:", NSObjectClassConformsToProtocol, "c@:@");
        // Set directly because objc_registerClassPair would call Runtime() during its own
        // initialization, and would list the class among the registered pairs.
        root->registered = true;
        t->protocolClass = AllocateLocked(*t, root, "Protocol");
        t->protocolClass->registered = true;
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

Class objc_getMetaClass(const char* name)
{
    Class cls = objc_getClass(name);
    return cls ? cls->isa : nullptr;
}

// The third argument is ignored. A metaclass cannot serve as superclass.
Class objc_allocateClassPair(Class superclass, const char* name, size_t)
{
    Table& table = Runtime();
    Guard lock(table.mutex);
    if (superclass && superclass->isMeta)
        return nullptr;
    return AllocateLocked(table, superclass, name);
}

void objc_registerClassPair(Class cls)
{
    if (!cls || cls->isMeta)
        return;
    Table& table = Runtime();
    Guard lock(table.mutex);
    // The record gets one entry per call, in call order, and keeps the name after the class is
    // disposed.
    table.registeredRecord.push_back(cls->name);
    cls->registered = true;
}

// Subclasses point to their superclass without keeping it alive, so they must be disposed first.
// The name becomes free for a new class even when this one lingers.
void objc_disposeClassPair(Class cls)
{
    if (!cls || cls->isMeta)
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
    {
        // The metaclass goes first, since its pointer is read from the class.
        delete cls->isa;
        delete cls;
    }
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

BOOL class_isMetaClass(Class cls)
{
    return cls && cls->isMeta ? YES : NO;
}

// Chosen over the template for a plain IMP, whose type has no receiver or selector to deduce.
// Without an invoker, objc_msgSend casts the pointer to the sender's own argument types.
BOOL class_addMethod(Class cls, SEL selector, IMP implementation, const char* types)
{
    return class_addMethodWithInvoker(cls, selector, implementation, nullptr, types);
}

BOOL class_addMethodWithInvoker(Class cls, SEL selector, IMP implementation, objc_invoker invoker, const char* types)
{
    if (!cls || !selector || !implementation)
        return NO;
    Table& table = Runtime();
    Guard lock(table.mutex);
    // Only the class's own methods are checked, so an inherited method can be overridden; an
    // existing one is kept, not replaced.
    for (const auto& method : cls->methods)
        if (method->selector == selector)
            return NO;
    cls->methods.push_back(
        std::unique_ptr<objc_method>(new objc_method{selector, implementation, types ? types : "", invoker}));
    return YES;
}

BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types)
{
    // Alignments stop at 4, that is 16 bytes, because the object itself is aligned no further.
    if (!cls || !name || size == 0 || alignment > 4)
        return NO;
    Table& table = Runtime();
    Guard lock(table.mutex);
    if (cls->registered || cls->isMeta || FindIvarLocked(cls, name))
        return NO;
    const size_t align = size_t{1} << alignment;
    // Rounds the end of the area up to the alignment. With 1 byte in use and alignment 3, align is
    // 8 and the offset is (1 + 7) / 8 * 8 = 8; a size of 8 then makes the area 16 bytes.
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

Method class_getClassMethod(Class cls, SEL selector)
{
    if (!cls)
        return nullptr;
    return class_getInstanceMethod(cls->isMeta ? cls : cls->isa, selector);
}

Method* class_copyMethodList(Class cls, unsigned int* outCount)
{
    // Cleared first so that the early returns report no methods.
    if (outCount)
        *outCount = 0;
    if (!cls)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    if (cls->methods.empty())
        return nullptr;
    // One slot more than counted, for a closing null: three methods give four slots and a count of
    // 3. The caller frees the array, but the methods in it still belong to the class.
    auto* list = static_cast<Method*>(std::malloc(sizeof(Method) * (cls->methods.size() + 1)));
    if (!list)
        return nullptr;
    for (size_t i = 0; i < cls->methods.size(); ++i)
        list[i] = cls->methods[i].get();
    list[cls->methods.size()] = nullptr;
    if (outCount)
        *outCount = static_cast<unsigned int>(cls->methods.size());
    return list;
}

IMP class_getMethodImplementation(Class cls, SEL selector)
{
    Method method = class_getInstanceMethod(cls, selector);
    return method ? method->implementation : nullptr;
}

// The lookup behind objc_msgSend and objc_msgSendSuper. One search fills both results, and both
// are set to null when nothing is found.
BOOL class_lookUpMethod(Class cls, SEL selector, IMP* implementation, objc_invoker* invoker)
{
    Method method = class_getInstanceMethod(cls, selector);
    if (implementation)
        *implementation = method ? method->implementation : nullptr;
    if (invoker)
        *invoker = method ? method->invoker : nullptr;
    return method ? YES : NO;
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
    // The stored offset leaves out the header. A real variable thus never gives 0, which stands
    // for a null Ivar.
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

SEL method_getName(Method method)
{
    return method ? method->selector : nullptr;
}

Protocol* objc_getProtocol(const char* name)
{
    if (!name)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    auto found = table.protocols.find(name);
    return found != table.protocols.end() && found->second->registered ? found->second : nullptr;
}

Protocol* objc_allocateProtocol(const char* name)
{
    if (!name)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    if (table.protocols.count(name))
        return nullptr;
    auto* protocol = new objc_protocol;
    protocol->isa = table.protocolClass;
    // Replaces the initial count of 1, so that retain and release leave the protocol alone.
    protocol->references.store(kImmortal, std::memory_order_relaxed);
    protocol->name = name;
    table.protocols[name] = protocol;
    return protocol;
}

void objc_registerProtocol(Protocol* protocol)
{
    if (!protocol)
        return;
    Table& table = Runtime();
    Guard lock(table.mutex);
    protocol->registered = true;
}

void protocol_addMethodDescription(Protocol* protocol, SEL name, const char* types, BOOL isRequiredMethod,
                                   BOOL isInstanceMethod)
{
    if (!protocol || !name)
        return;
    Table& table = Runtime();
    Guard lock(table.mutex);
    if (protocol->registered)
        return;
    protocol->methods.push_back({name, types ? types : "", isRequiredMethod != NO, isInstanceMethod != NO});
}

// Both flags must match: a required method is not found when asked for as optional. The returned
// types point into the stored description, which stays put once registration stops the list from
// growing; before that, adding a method may move it.
objc_method_description protocol_getMethodDescription(Protocol* protocol, SEL name, BOOL isRequiredMethod,
                                                      BOOL isInstanceMethod)
{
    if (!protocol || !name)
        return {nullptr, nullptr};
    Table& table = Runtime();
    Guard lock(table.mutex);
    for (auto& method : protocol->methods)
        if (method.name == name && method.required == (isRequiredMethod != NO) &&
            method.instance == (isInstanceMethod != NO))
            return {method.name, method.types.data()};
    return {nullptr, nullptr};
}

const char* protocol_getName(Protocol* protocol)
{
    return protocol ? protocol->name.c_str() : nullptr;
}

BOOL class_addProtocol(Class cls, Protocol* protocol)
{
    if (!cls || !protocol)
        return NO;
    Table& table = Runtime();
    Guard lock(table.mutex);
    // Adoption by a superclass does not count, so a subclass may adopt the same protocol again.
    if (AdoptsLocked(cls, protocol))
        return NO;
    cls->protocols.push_back(protocol);
    return YES;
}

BOOL class_conformsToProtocol(Class cls, Protocol* protocol)
{
    if (!cls || !protocol)
        return NO;
    Table& table = Runtime();
    Guard lock(table.mutex);
    return AdoptsLocked(cls, protocol) ? YES : NO;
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
        // Counted in the same locked step that reads the size, so a later objc_disposeClassPair
        // sees the instance and keeps the class.
        ++cls->liveInstances;
    }
    void* memory = ::operator new(size, std::align_val_t{alignof(objc_object)});
    // Zeroes the variables and the extra bytes. It must come before the constructor, which sets
    // the reference count to 1.
    std::memset(memory, 0, size);
    auto* object = new (memory) objc_object;
    object->isa = cls;
    return object;
}

// Frees the object whatever its reference count. Instance variables are plain bytes here, so
// references stored in them have to be released by the class's own "dealloc" beforehand.
id object_dispose(id object)
{
    if (!object || IsImmortal(object))
        return nullptr;
    // The state may release what it holds, so it goes before the lock is taken.
    delete std::exchange(object->hidden, nullptr);
    {
        Table& table = Runtime();
        Guard lock(table.mutex);
        // Needs the isa, so it comes before the object is destroyed.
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

// Moves the object from one class's count to the other's, so disposing either class sees the right
// number. The memory is not resized: the new class must not need a larger variable area than the
// object was created with.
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

// Stores the pointer without retaining it. A variable smaller than a pointer is left unchanged,
// though its Ivar is still returned.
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

// The result is not retained. The Ivar must come from the object's own class chain, because its
// offset is used without a check.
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
    // Relaxed order is enough because the caller already holds a reference, so the object cannot
    // go away meanwhile.
    if (object && !IsImmortal(object))
        object->references.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void objc_release(id object)
{
    if (!object || IsImmortal(object))
        return;
    // fetch_sub returns the count before the call, so 1 means this was the last reference. The
    // acquire-release order makes what other threads wrote before their releases visible to
    // "dealloc".
    if (object->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        static const SEL dealloc = Selector("dealloc");
        objc_msgSend(object, dealloc);
    }
}

void objc_unrecognizedSelector(id receiver, SEL selector)
{
    Class cls = object_getClass(receiver);
    // A class object's class is a metaclass, which carries the same name as its class, so the
    // message reads "+[Name selector]" for a class and "-[Name selector]" for an instance.
    const bool isClass = class_isMetaClass(cls);
    std::fprintf(stderr, "objc: %c[%s %s]: unrecognized selector sent to %s %p\n", isClass ? '+' : '-',
                 class_getName(cls), sel_getName(selector), isClass ? "class" : "instance",
                 static_cast<void*>(receiver));
    std::abort();
}

namespace StandIn::ObjC {

void SetHiddenState(id object, HiddenState* state)
{
    if (!object)
    {
        // Ownership passes to this function even for nil, so the state is destroyed here.
        delete state;
        return;
    }
    // The new state is in place before the old one's destructor runs. Passing the state already
    // set would leave the object pointing at a destroyed one.
    delete std::exchange(object->hidden, state);
}

HiddenState* GetHiddenState(id object)
{
    return object ? object->hidden : nullptr;
}

HiddenState* DetachHiddenState(id object)
{
    return object ? std::exchange(object->hidden, nullptr) : nullptr;
}

bool RetainIfAlive(id object)
{
    if (!object)
        return false;
    if (IsImmortal(object))
        return true;
    long count = object->references.load(std::memory_order_relaxed);
    // A plain increment could raise 0 to 1 after "dealloc" was sent. The exchange succeeds only if
    // the count is still the one just checked, and otherwise reloads it: 2 becomes 3 and gives
    // true, 0 gives false. The caller must keep the memory from being freed during the call.
    while (count > 0)
        if (object->references.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            return true;
    return false;
}

// Search and creation share one lock, so two callers asking at once get the same class. For a name
// already in the table, `superclass` is ignored. Classes made here do not appear in
// GetRegisteredClassPairs.
Class GetBuiltInClass(const char* name, Class superclass)
{
    if (!name)
        return nullptr;
    Table& table = Runtime();
    Guard lock(table.mutex);
    auto found = table.classes.find(name);
    if (found != table.classes.end())
        return found->second;
    Class cls = AllocateLocked(table, superclass, name);
    cls->registered = true;
    return cls;
}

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

// Empties only the two name lists; the classes and their instance counts stay.
void ClearRecords()
{
    Table& table = Runtime();
    Guard lock(table.mutex);
    table.registeredRecord.clear();
    table.disposedRecord.clear();
}

// A momentary value that other threads may change at once; negative for classes and protocols.
long GetRetainCount(id object)
{
    return object ? object->references.load(std::memory_order_relaxed) : 0;
}

// Instances of subclasses are not included, and an object moved by object_setClass counts for its
// new class.
long GetInstanceCount(Class cls)
{
    if (!cls)
        return 0;
    Table& table = Runtime();
    Guard lock(table.mutex);
    return cls->liveInstances;
}

} // namespace StandIn::ObjC
