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
// selector, arguments...). A method added with its function's own type (the
// class_addMethod template) is called through that type: the arguments and
// the result are copied between the sender's types and the function's, which
// must agree in meaning (id for a class pointer, NSUInteger for NSInteger); a
// missing argument reads as zero. A method added as a bare IMP is called as
// R(*)(id, SEL, arguments...), so it must have exactly that signature. Sending
// to nil does nothing and answers zero; a selector no class in the chain
// implements ends the process, as an unrecognized selector does on the
// platform.
//
// The run time lives in one shared library, so every module of a process
// shares its classes, selectors and protocols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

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
// One argument of a message, as the sender passed it.
struct objc_argument
{
    const void* value;
    size_t size;
};
// Calls an implementation through its own type: `count` arguments, and the
// result copied to `result` (at most `resultSize` bytes; none when null).
typedef void (*objc_invoker)(IMP implementation, id receiver, SEL selector, const objc_argument* arguments,
                             size_t count, void* result, size_t resultSize);

// NO when the class itself already has a method for the selector. Class
// methods are added to the metaclass (object_getClass of the class).
BOOL class_addMethod(Class cls, SEL selector, IMP implementation, const char* types);
// The same, with the invoker that calls the implementation through its type.
BOOL class_addMethodWithInvoker(Class cls, SEL selector, IMP implementation, objc_invoker invoker,
                                const char* types);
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
// The implementation in the class chain and its invoker (null for a bare IMP);
// NO when there is none.
BOOL class_lookUpMethod(Class cls, SEL selector, IMP* implementation, objc_invoker* invoker);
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

namespace objc_detail {

template <typename T>
T ArgumentAs(const objc_argument* arguments, size_t count, size_t index)
{
    T value{};
    if (index < count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            std::memcpy(static_cast<void*>(&value), arguments[index].value,
                        sizeof(T) < arguments[index].size ? sizeof(T) : arguments[index].size);
        else
            value = *static_cast<const T*>(arguments[index].value);
    }
    return value;
}

template <typename R, typename Self, typename... A, size_t... I>
void InvokeAs(IMP implementation, id receiver, SEL selector, const objc_argument* arguments, size_t count,
              void* result, size_t resultSize, std::index_sequence<I...>)
{
    const auto function = reinterpret_cast<R (*)(Self, SEL, A...)>(implementation);
    if constexpr (std::is_void_v<R>)
        function(reinterpret_cast<Self>(receiver), selector,
                 ArgumentAs<std::remove_cv_t<A>>(arguments, count, I)...);
    else
    {
        R value = function(reinterpret_cast<Self>(receiver), selector,
                           ArgumentAs<std::remove_cv_t<A>>(arguments, count, I)...);
        if (result)
            std::memcpy(result, static_cast<const void*>(&value), sizeof(R) < resultSize ? sizeof(R) : resultSize);
    }
}

template <typename R, typename Self, typename... A>
void Invoke(IMP implementation, id receiver, SEL selector, const objc_argument* arguments, size_t count,
            void* result, size_t resultSize)
{
    InvokeAs<R, Self, A...>(implementation, receiver, selector, arguments, count, result, resultSize,
                            std::index_sequence_for<A...>{});
}

template <typename R, typename... Args>
R Call(IMP implementation, objc_invoker invoker, id receiver, SEL selector, Args... args)
{
    if (!invoker)
        return reinterpret_cast<R (*)(id, SEL, Args...)>(implementation)(receiver, selector, args...);
    const objc_argument arguments[sizeof...(Args) + 1] = {{static_cast<const void*>(&args), sizeof(Args)}...,
                                                          {nullptr, 0}};
    if constexpr (std::is_void_v<R>)
        invoker(implementation, receiver, selector, arguments, sizeof...(Args), nullptr, 0);
    else
    {
        R value{};
        invoker(implementation, receiver, selector, arguments, sizeof...(Args), static_cast<void*>(&value),
                sizeof(R));
        return value;
    }
}

} // namespace objc_detail

// Adds an implementation with its own type, through which messages call it.
// `Self` is the receiver's type (id, Class, or a pointer to an object type).
template <typename R, typename Self, typename... A>
BOOL class_addMethod(Class cls, SEL selector, R (*implementation)(Self, SEL, A...), const char* types)
{
    return class_addMethodWithInvoker(cls, selector, reinterpret_cast<IMP>(implementation),
                                      &objc_detail::Invoke<R, Self, A...>, types);
}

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
    IMP implementation = nullptr;
    objc_invoker invoker = nullptr;
    if (!class_lookUpMethod(object_getClass(receiver), selector, &implementation, &invoker))
        objc_unrecognizedSelector(receiver, selector);
    return objc_detail::Call<R, Args...>(implementation, invoker, receiver, selector, args...);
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
    IMP implementation = nullptr;
    objc_invoker invoker = nullptr;
    if (!class_lookUpMethod(super->super_class, selector, &implementation, &invoker))
        objc_unrecognizedSelector(super->receiver, selector);
    return objc_detail::Call<R, Args...>(implementation, invoker, super->receiver, selector, args...);
}
