// Observable values: a value together with the provider that fires when it
// really changes. The equality policy decides what a real change is, so a value
// written many times with the same content fires once.
//
// Three storage kinds, chosen by T:
// - plain types (double, int, bool, enumerations): the value itself and a
//   has-value flag; the first SetValue always stores and notifies;
// - const char*: an owned new[] copy of the text, or null;
// - const I& for a clonable interface I (curves, surfaces, property values):
//   an owned clone of the object in a TOwnershipWithClone.
// Texts and objects may also be held without a copy (SetValueNotOwned), for
// an owner that publishes its own value and keeps it alive meanwhile.
//
// Provider is CEventProvider or any provider derived from IEventProvider that
// has Notify() (a locked one for values shared between threads); the value
// notifies it on the thread that changed the value.
#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/ownership.h"

namespace Orrin::Core {

// Plain comparison. For floating-point values a comparison that is unordered (a
// NaN on either side) counts as equal, so a NaN is never stored over a value.
template <typename T>
struct DefaultEqualFunctor
{
    bool operator()(const T& candidate, const T& held) const
    {
        if constexpr (std::is_floating_point_v<T>)
            return !(candidate < held) && !(candidate > held);
        else
            return candidate == held;
    }
};

// Texts compare by content: both null, or both non-null and strcmp-equal.
template <>
struct DefaultEqualFunctor<const char*>
{
    bool operator()(const char* candidate, const char* held) const
    {
        if (candidate == held)
            return true;
        return candidate && held && std::strcmp(candidate, held) == 0;
    }
};

// Objects compare by identity: the candidate is the very object held.
template <typename I>
struct DefaultEqualFunctor<const I&>
{
    bool operator()(const I& candidate, const I* held) const { return &candidate == held; }
};

template <typename T, typename Provider>
class TValueBase : public virtual TIValue<T>
{
public:
    IEventProvider& GetValueChangedEvent() const override { return m_event; }
    // The concrete provider, for what IEventProvider does not offer
    // (EnableNotifications, for one).
    Provider& GetEvent() const { return m_event; }

protected:
    void NotifyChanged() { m_event.Notify(); }

    mutable Provider m_event;
};

template <typename T, typename Provider = CEventProvider, typename Equal = DefaultEqualFunctor<T>>
class TValue : public TValueBase<T, Provider>
{
public:
    TValue() = default;
    // Starts holding `initial`, so setting it again raises nothing.
    explicit TValue(T initial) : m_value(initial), m_hasValue(true) {}

    T GetValue() const override { return m_value; }

    void SetValue(T value) override
    {
        if (m_hasValue && IsEqual(value) && !GivesWayTo(value))
            return;
        m_value = value;
        m_hasValue = true;
        this->NotifyChanged();
    }

    virtual bool IsEqual(T value) const { return Equal{}(value, m_value); }

    bool HasValue() const { return m_hasValue; }

protected:
    // A held NaN compares unordered with everything, so the policy alone would
    // keep it forever once it was the first value; any number replaces it.
    bool GivesWayTo([[maybe_unused]] T value) const
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::isnan(m_value) && !std::isnan(value);
        else
            return false;
    }

    T m_value{};
    bool m_hasValue = false;
};

template <typename Provider, typename Equal>
class TValue<const char*, Provider, Equal> : public TValueBase<const char*, Provider>
{
public:
    TValue() = default;
    explicit TValue(const char* initial) { Store(initial); }
    ~TValue() override { Free(); }
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;

    // The held copy (null allowed), valid until the next change.
    const char* GetValue() const override { return m_text; }

    // Equal texts (null on a new value included) change nothing.
    void SetValue(const char* text) override
    {
        if (Store(text))
            this->NotifyChanged();
    }

    virtual bool IsEqual(const char* text) const { return Equal{}(text, m_text); }

    // As SetValue, without notifying.
    virtual void SetValueSilently(const char* text) { Store(text); }

    // Holds `text` itself, which its owner keeps alive while it is held; the
    // copy held before is freed unless it is that very text. Notifies only
    // when the content differs.
    void SetValueNotOwned(const char* text)
    {
        const bool changed = !IsEqual(text);
        if (text != m_text)
            Free();
        m_text = text;
        m_owned = false;
        m_hasValue = true;
        if (changed)
            this->NotifyChanged();
    }

    bool HasValue() const { return m_hasValue; }
    bool IsOwned() const { return m_owned; }

protected:
    // Copies before freeing, so a text that is the held copy itself is safe.
    bool Store(const char* text)
    {
        if (IsEqual(text))
            return false;
        char* copy = nullptr;
        if (text) {
            const std::size_t size = std::strlen(text) + 1;
            copy = new char[size];
            std::memcpy(copy, text, size);
        }
        Free();
        m_text = copy;
        m_owned = true;
        m_hasValue = true;
        return true;
    }

    void Free()
    {
        if (m_owned)
            delete[] m_text;
        m_text = nullptr;
        m_owned = true;
    }

    const char* m_text = nullptr;
    bool m_owned = true;
    bool m_hasValue = false;
};

template <typename I, typename Provider, typename Equal>
class TValue<const I&, Provider, Equal> : public TValueBase<const I&, Provider>
{
public:
    TValue() = default;
    explicit TValue(const I& initial) { m_held.SetClone(initial); }

    // The held object. Holds one only after a value was set; check Get() when
    // that is not certain.
    const I& GetValue() const override { return *m_held.Get(); }
    const I* Get() const { return m_held.Get(); }

    // Holds a clone of the object unless the policy finds it equal to the held
    // one; the clone is taken before the previous object is deleted.
    void SetValue(const I& value) override
    {
        if (IsEqual(value))
            return;
        m_held.SetClone(value);
        this->NotifyChanged();
    }

    virtual bool IsEqual(const I& value) const { return Equal{}(value, m_held.Get()); }

    // Holds `value` itself, which its owner keeps alive while it is held; the
    // clone held before is deleted unless it is that very object. Notifies
    // only when the policy finds the two unequal.
    void SetValueNotOwned(const I& value)
    {
        const bool changed = !IsEqual(value);
        m_held.Set(&value, false);
        if (changed)
            this->NotifyChanged();
    }

    bool IsOwned() const { return m_held.IsOwned(); }

protected:
    TOwnershipWithClone<I> m_held;
};

} // namespace Orrin::Core

namespace Orrin::DataModel::Objects {

// Parameter values: equal unless one is less than or greater than the other.
struct ParamFloatEquals
{
    bool operator()(double candidate, double held) const
    {
        return Core::DefaultEqualFunctor<double>{}(candidate, held);
    }
};

// Texts: both null, or both non-null and strcmp-equal.
struct StringEquals
{
    bool operator()(const char* candidate, const char* held) const
    {
        return Core::DefaultEqualFunctor<const char*>{}(candidate, held);
    }
};

// Curves and surfaces compare by identity, never by content: a curve that is
// set is always a new object unless it is the very one held.
struct MathFunctionEquals
{
    template <typename F>
    bool operator()(const F& candidate, const F* held) const
    {
        return &candidate == held;
    }
};

struct MathBinaryFunctionEquals
{
    template <typename F>
    bool operator()(const F& candidate, const F* held) const
    {
        return &candidate == held;
    }
};

// Custom property values compare by their own rules; while nothing is held,
// every candidate is a change.
struct DynamicPropertyValueEquals
{
    template <typename V>
    bool operator()(const V& candidate, const V* held) const
    {
        return held && held->IsEqual(candidate);
    }
};

} // namespace Orrin::DataModel::Objects
