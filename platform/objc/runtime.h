// Stand-in for the Objective-C object run time, as a table: classes made at
// run time (class pairs) with instance variables, methods and protocols,
// selectors, instances with retain counts, and message sends.
//
// Classes are objects too: every class has a metaclass that holds its class
// methods, so a message sent to a class (cast to id) finds them, and the root
// metaclass inherits the root class's instance methods, as on the platform.
// The root class NSObject is always there, with "alloc", "new" and "class"
// for classes and "init", "dealloc", "retain", "release", "autorelease",
// "class", "copy" (which sends "copyWithZone:"), "isEqual:", "hash",
// "isKindOfClass:", "respondsToSelector:" and "conformsToProtocol:" for
// instances. Classes and protocols are never freed: retaining and releasing
// them does nothing.
//
// A message is sent with the typed template objc_msgSend<R>(receiver,
// selector, arguments...), which calls the implementation found for the
// receiver's class as R(*)(id, SEL, arguments...); the implementation must
// have been added with exactly that signature. Sending to nil does nothing and
// answers zero; a selector no class in the chain implements ends the process,
// as an unrecognized selector does on the platform.
//
// The run time lives in one shared library, so every module of a process
// shares its classes, selectors and protocols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct objc_class;
struct objc_object;
struct objc_selector;
struct objc_ivar;
struct objc_method;
struct objc_protocol;

typedef objc_class* Class;
typedef objc_object* id;
typedef const objc_selector* SEL;
typedef objc_ivar* Ivar;
typedef objc_method* Method;
typedef objc_protocol Protocol;
// Cast to the method's real signature before calling.
typedef void (*IMP)();

typedef signed char BOOL;
inline constexpr BOOL YES = 1;
inline constexpr BOOL NO = 0;
inline constexpr std::nullptr_t nil = nullptr;
inline constexpr std::nullptr_t Nil = nullptr;

typedef long NSInteger;
typedef unsigned long NSUInteger;

// Selectors are interned: equal names give the same SEL.
SEL sel_registerName(const char* name);
const char* sel_getName(SEL selector);

// Registered classes only.
Class objc_getClass(const char* name);
// The metaclass of a registered class: the class of the class object.
Class objc_getMetaClass(const char* name);
// A new class under `superclass` (null makes a root class); Nil when the name
// is null or already used by a registered or allocated class. Instance
// variables can be added until it is registered.
Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
void objc_registerClassPair(Class cls);
// Frees a class made by objc_allocateClassPair, and its metaclass; its
// instances must be gone.
void objc_disposeClassPair(Class cls);

const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
size_t class_getInstanceSize(Class cls);
BOOL class_isMetaClass(Class cls);
// NO when the class itself already has a method for the selector. Class
// methods are added to the metaclass (object_getClass of the class).
BOOL class_addMethod(Class cls, SEL selector, IMP implementation, const char* types);
// NO after registration, for a name already in the class chain, or a size of 0.
// `alignment` is the power of two (3 for 8 bytes).
BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types);
Ivar class_getInstanceVariable(Class cls, const char* name);
Method class_getInstanceMethod(Class cls, SEL selector);
// The method a message to the class itself finds (from its metaclass up).
Method class_getClassMethod(Class cls, SEL selector);
// The methods of the class itself, not its superclasses', as a malloc'ed
// array the caller frees; null when there are none.
Method* class_copyMethodList(Class cls, unsigned int* outCount);
// The implementation in the class chain, or null.
IMP class_getMethodImplementation(Class cls, SEL selector);
BOOL class_respondsToSelector(Class cls, SEL selector);

const char* ivar_getName(Ivar ivar);
const char* ivar_getTypeEncoding(Ivar ivar);
// From the start of the object.
ptrdiff_t ivar_getOffset(Ivar ivar);
const char* method_getTypeEncoding(Method method);
IMP method_getImplementation(Method method);
SEL method_getName(Method method);

// Protocols: made with objc_allocateProtocol, given method descriptions, then
// registered, after which objc_getProtocol finds them and they no longer
// change.
struct objc_method_description
{
    SEL name;
    char* types;
};

// Registered protocols only; nil for an unknown name.
Protocol* objc_getProtocol(const char* name);
// Nil when the name is null or already used by a protocol.
Protocol* objc_allocateProtocol(const char* name);
void objc_registerProtocol(Protocol* protocol);
// Only before the protocol is registered.
void protocol_addMethodDescription(Protocol* protocol, SEL name, const char* types, BOOL isRequiredMethod,
                                   BOOL isInstanceMethod);
// {null, null} when the protocol declares no such method.
objc_method_description protocol_getMethodDescription(Protocol* protocol, SEL name, BOOL isRequiredMethod,
                                                      BOOL isInstanceMethod);
const char* protocol_getName(Protocol* protocol);
// NO when the class already adopts the protocol.
BOOL class_addProtocol(Class cls, Protocol* protocol);
// Whether the class itself adopts it; the "conformsToProtocol:" message also
// asks the superclasses.
BOOL class_conformsToProtocol(Class cls, Protocol* protocol);

// An instance with one reference and zeroed instance variables.
id class_createInstance(Class cls, size_t extraBytes);
// Frees the object and the C++ state it may carry (hidden_state.h).
id object_dispose(id object);
// For a class object its metaclass.
Class object_getClass(id object);
// The previous class; nil objects are left alone. The object keeps its
// instance variables and its hidden state.
Class object_setClass(id object, Class cls);
// Pointer-sized instance variables by name; null when there is none.
Ivar object_setInstanceVariable(id object, const char* name, void* value);
Ivar object_getInstanceVariable(id object, const char* name, void** outValue);
id object_getIvar(id object, Ivar ivar);
void object_setIvar(id object, Ivar ivar, id value);

id objc_retain(id object);
// The last reference sends "dealloc", whose NSObject implementation frees it.
void objc_release(id object);
// Hands one reference to the calling thread's innermost autorelease pool
// (autorelease_pool.h), which releases it when popped. Without a pool the
// reference is leaked, with a warning, as on the platform.
id objc_autorelease(id object);

// For a class method, `super_class` is the superclass of the metaclass.
struct objc_super
{
    id receiver;
    Class super_class;
};

[[noreturn]] void objc_unrecognizedSelector(id receiver, SEL selector);

template <typename R = void, typename... Args>
R objc_msgSend(id receiver, SEL selector, Args... args)
{
    if (!receiver)
    {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    IMP implementation = class_getMethodImplementation(object_getClass(receiver), selector);
    if (!implementation)
        objc_unrecognizedSelector(receiver, selector);
    return reinterpret_cast<R (*)(id, SEL, Args...)>(implementation)(receiver, selector, args...);
}

// Sends to the implementation found from `super->super_class` upwards.
template <typename R = void, typename... Args>
R objc_msgSendSuper(const objc_super* super, SEL selector, Args... args)
{
    if (!super || !super->receiver)
    {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    IMP implementation = class_getMethodImplementation(super->super_class, selector);
    if (!implementation)
        objc_unrecognizedSelector(super->receiver, selector);
    return reinterpret_cast<R (*)(id, SEL, Args...)>(implementation)(super->receiver, selector, args...);
}
