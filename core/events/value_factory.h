// Value factories: observable values whose reader gets a new copy of the
// current value to keep (a new[] text, a clone), so the copy stays valid
// whatever later happens to the factory's value. Used by the thread-safe
// capture objects with a locked provider.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "core/events/notify.h"
#include "core/events/value.h"

namespace Orrin::Core {

// What CreateValue hands out for a value type: the value itself for plain
// types, a new[] text (freed with delete[]) for texts, a new object (deleted by
// the caller) for clonable objects.
template <typename V>
struct TValueCopy
{
    using Type = V;
};

template <>
struct TValueCopy<const char*>
{
    using Type = char*;
};

template <typename I>
struct TValueCopy<const I&>
{
    using Type = decltype(std::declval<const I&>().Clone());
};

template <typename V>
class TIConstValueFactory : public virtual IValueChangedEventProvider
{
public:
    // A new copy of the current value; the caller owns it.
    virtual typename TValueCopy<V>::Type CreateValue() const = 0;
};

template <typename V>
class TIValueFactory : public virtual TIConstValueFactory<V>
{
public:
    // The factory keeps its own copy; the caller keeps the given value.
    virtual void SetValue(V value) = 0;
};

template <typename V, typename Provider = CEventProvider, typename Equal = DefaultEqualFunctor<V>>
class TValueFactory : public virtual TIValueFactory<V>
{
public:
    using Copy = typename TValueCopy<V>::Type;

    IEventProvider& GetValueChangedEvent() const override { return m_value.GetValueChangedEvent(); }

    Copy CreateValue() const override
    {
        if constexpr (std::is_same_v<V, const char*>) {
            const char* text = m_value.GetValue();
            if (!text)
                return nullptr;
            const std::size_t size = std::strlen(text) + 1;
            char* copy = new char[size];
            std::memcpy(copy, text, size);
            return copy;
        } else if constexpr (std::is_reference_v<V>) {
            const auto* held = m_value.Get();
            return held ? held->Clone() : nullptr;
        } else {
            return m_value.GetValue();
        }
    }

    void SetValue(V value) override { m_value.SetValue(value); }

    const TValue<V, Provider, Equal>& GetHeldValue() const { return m_value; }
    TValue<V, Provider, Equal>& GetHeldValue() { return m_value; }

protected:
    TValue<V, Provider, Equal> m_value;
};

} // namespace Orrin::Core
