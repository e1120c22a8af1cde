// The SDK's generic-call wrappers (WRAP_FN, WRAP_MFN, ...). They name the
// library's types without the namespace that Debian's build puts them in.
#pragma once

#include <angelscript.h>

namespace gw {
using namespace AngelScript;
}

#include <angelscript/aswrappedcall.h>

// Generic-call forms of any arity, for functions past the SDK wrappers' four
// arguments. Arguments sit at 4-byte boundaries on the script stack, so they
// are copied out, not dereferenced; a reference argument's slot holds the
// object's address. Results are trivially copyable values, pointers (handles
// given to the script with their reference) or references.
#include <cstring>
#include <type_traits>
#include <utility>

namespace Orrin::AngelScriptEngine {

template <typename T>
T ReadGenericArgument(AngelScript::asIScriptGeneric* generic, AngelScript::asUINT index)
{
    void* slot = generic->GetAddressOfArg(index);
    if constexpr (std::is_reference_v<T>)
    {
        std::remove_reference_t<T>* object;
        std::memcpy(&object, slot, sizeof(object));
        return *object;
    }
    else
    {
        T value;
        std::memcpy(&value, slot, sizeof(T));
        return value;
    }
}

template <typename R, typename Call>
void WriteGenericResult(AngelScript::asIScriptGeneric* generic, Call&& call)
{
    if constexpr (std::is_void_v<R>)
        call();
    else if constexpr (std::is_reference_v<R>)
    {
        const void* address = &call();
        std::memcpy(generic->GetAddressOfReturnLocation(), &address, sizeof(address));
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<R>);
        const R result = call();
        std::memcpy(generic->GetAddressOfReturnLocation(), &result, sizeof(R));
    }
}

// A free function, or with kObjectFirst a function that takes the object
// first; a member function called on the object.
template <auto Function, bool kObjectFirst = false>
struct TGenericCall;

template <typename R, typename... A, R (*Function)(A...)>
struct TGenericCall<Function, false>
{
    static void Call(AngelScript::asIScriptGeneric* generic) { Invoke(generic, std::index_sequence_for<A...>{}); }

    template <std::size_t... I>
    static void Invoke(AngelScript::asIScriptGeneric* generic, std::index_sequence<I...>)
    {
        WriteGenericResult<R>(generic, [&]() -> R { return Function(ReadGenericArgument<A>(generic, I)...); });
    }
};

template <typename R, typename C, typename... A, R (*Function)(C*, A...)>
struct TGenericCall<Function, true>
{
    static void Call(AngelScript::asIScriptGeneric* generic) { Invoke(generic, std::index_sequence_for<A...>{}); }

    template <std::size_t... I>
    static void Invoke(AngelScript::asIScriptGeneric* generic, std::index_sequence<I...>)
    {
        C* object = static_cast<C*>(generic->GetObject());
        WriteGenericResult<R>(generic,
                              [&]() -> R { return Function(object, ReadGenericArgument<A>(generic, I)...); });
    }
};

template <typename R, typename C, typename... A, R (C::*Method)(A...)>
struct TGenericCall<Method, false>
{
    static void Call(AngelScript::asIScriptGeneric* generic) { Invoke(generic, std::index_sequence_for<A...>{}); }

    template <std::size_t... I>
    static void Invoke(AngelScript::asIScriptGeneric* generic, std::index_sequence<I...>)
    {
        C* object = static_cast<C*>(generic->GetObject());
        WriteGenericResult<R>(generic,
                              [&]() -> R { return (object->*Method)(ReadGenericArgument<A>(generic, I)...); });
    }
};

template <typename R, typename C, typename... A, R (C::*Method)(A...) const>
struct TGenericCall<Method, false>
{
    static void Call(AngelScript::asIScriptGeneric* generic) { Invoke(generic, std::index_sequence_for<A...>{}); }

    template <std::size_t... I>
    static void Invoke(AngelScript::asIScriptGeneric* generic, std::index_sequence<I...>)
    {
        const C* object = static_cast<const C*>(generic->GetObject());
        WriteGenericResult<R>(generic,
                              [&]() -> R { return (object->*Method)(ReadGenericArgument<A>(generic, I)...); });
    }
};

} // namespace Orrin::AngelScriptEngine
