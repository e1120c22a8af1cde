// Stateless converters that the collection adapters and iterators apply to an
// element of the storage to produce the item or value of the view.
// Convert<R>(element) answers R, the view's item or value type.
#pragma once

#include <type_traits>

namespace Orrin::Containers {

namespace ConverterDetail {

template <typename X>
concept HasText = requires(const X& x) {
    { x.GetString() } -> std::convertible_to<const char*>;
};

template <typename X>
concept Dereferenceable = requires(X& x) { *x; };

// The value an element designates: the element itself when the view asks for a
// reference to it, its text for a string object, the element when it converts
// to the wanted value, else what it points to.
template <typename R, typename E>
R ValueOf(E& element)
{
    // Pointer convertibility tells a plain binding from a conversion that would
    // bind the answer to a temporary.
    if constexpr (std::is_reference_v<R> && std::is_convertible_v<E*, std::remove_reference_t<R>*>)
        return element;
    else if constexpr (HasText<std::remove_cvref_t<E>> && std::is_convertible_v<const char*, R>)
        return element.GetString();
    else if constexpr (std::is_convertible_v<E&, R>)
        return element;
    else
    {
        static_assert(Dereferenceable<E>, "the element neither is nor designates the view's value");
        return ValueOf<R>(*element);
    }
}

} // namespace ConverterDetail

// The element itself.
struct TIdentityConverter
{
    template <typename R, typename E>
    static R Convert(E& element)
    {
        return element;
    }
};

// The pointee of a pointer element, as a reference.
struct TPointerToRefConverter
{
    template <typename R, typename E>
    static R Convert(E& element)
    {
        return *element;
    }
};

// The value an element or iterator designates (the text of a CCharString in a
// set, the object behind a pointer).
struct TPointerToValueConverter
{
    template <typename R, typename E>
    static R Convert(E& element)
    {
        return ConverterDetail::ValueOf<R>(element);
    }
};

// The key of a map entry (as text when the key is a string object).
struct TStdPairFirstValueAccess
{
    template <typename R, typename E>
    static R Convert(E& element)
    {
        return ConverterDetail::ValueOf<R>(element.first);
    }
};

// The mapped value of a map entry, for iterators that walk a table's objects.
struct TStdPairSecondValueAccess
{
    template <typename R, typename E>
    static R Convert(E& element)
    {
        return ConverterDetail::ValueOf<R>(element.second);
    }
};

} // namespace Orrin::Containers
