// Holders that carry a pointer together with the knowledge of who deletes it.
// A pointer handed across an API travels with a bool ownership flag; the
// receiver keeps it in a TOwnership with that mode.
#pragma once

#include <type_traits>
#include <utility>

namespace Orrin::Core {

// Every object deleted through an interface pointer has this among its bases.
class IDestroy
{
public:
    virtual ~IDestroy() = default;
};

// Untyped handle to a holder, so holders of any type are kept and destroyed alike.
class IVoid : public IDestroy
{
public:
    virtual const void* GetVoid() const = 0;
    virtual void* GetVoid() = 0;
};

template <typename T>
class TOwnership : public IVoid
{
public:
    enum EMode : int { kNotOwned = 0, kOwned = 1 };

    TOwnership() = default;
    explicit TOwnership(T* object, bool owned = true) : m_object(object), m_mode(owned ? kOwned : kNotOwned) {}
    TOwnership(const TOwnership&) = delete;
    TOwnership& operator=(const TOwnership&) = delete;
    ~TOwnership() override { Reset(); }

    // Stores a new pointer and mode; the current object is deleted first when
    // owned and different from the new one.
    void Set(T* object, bool owned)
    {
        if (m_mode == kOwned && m_object && m_object != object)
            delete m_object;
        m_object = object;
        m_mode = owned ? kOwned : kNotOwned;
    }

    void Reset()
    {
        if (m_mode == kOwned && m_object)
            delete m_object;
        m_object = nullptr;
        m_mode = kOwned;
    }

    // Hands the object on without deleting it; the holder becomes null. The
    // caller takes over only what the holder owned (see IsOwned beforehand).
    T* Release()
    {
        T* object = m_object;
        m_object = nullptr;
        m_mode = kOwned;
        return object;
    }

    virtual const T* Get() const { return m_object; }
    virtual T* Get() { return m_object; }
    bool IsOwned() const { return m_mode == kOwned; }
    int GetMode() const { return m_mode; }

    const void* GetVoid() const override { return static_cast<const void*>(m_object); }
    void* GetVoid() override
    {
        return const_cast<void*>(static_cast<const void*>(m_object));
    }

protected:
    T* m_object = nullptr;
    int m_mode = kOwned;
};

// Holder of a clonable value (functions, property values). Written either as
// TOwnershipWithClone<const IFunction> or TOwnershipWithClone<IFunction>; both
// hold a const pointer. A value given by const reference is stored as its own
// clone, owned, and copying a holder clones its content.
template <typename T>
class TOwnershipWithClone : public TOwnership<const std::remove_const_t<T>>
{
    using Value = std::remove_const_t<T>;
    using Base = TOwnership<const Value>;

public:
    using Base::Base;
    TOwnershipWithClone() = default;
    explicit TOwnershipWithClone(const Value& value) { SetClone(value); }
    TOwnershipWithClone(const TOwnershipWithClone& other) : Base() { CopyFrom(other); }
    TOwnershipWithClone& operator=(const TOwnershipWithClone& other)
    {
        CopyFrom(other);
        return *this;
    }

    void SetClone(const Value& value) { this->Set(value.Clone(), true); }

    // Copies the content of another holder as a clone (null stays null).
    void CopyFrom(const TOwnershipWithClone& other)
    {
        if (&other == this)
            return;
        this->Set(other.Get() ? other.Get()->Clone() : nullptr, true);
    }
};

// A plain owning pointer, used inside reference-counted items.
template <typename T>
class OwnedPtr
{
public:
    explicit OwnedPtr(T* object = nullptr) : m_object(object) {}
    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;
    ~OwnedPtr() { delete m_object; }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    T* m_object;
};

// Gives an embedded object a virtual destructor and a stable address.
// Used as a first base so that a later base can be handed a reference to the
// held object, which is constructed before it.
template <typename T, int N = 0>
class THolder
{
public:
    template <typename... Args>
        requires(!(sizeof...(Args) == 1 && (std::is_same_v<std::remove_cvref_t<Args>, THolder> && ...)))
    explicit THolder(Args&&... args) : m_object(std::forward<Args>(args)...) {}

    virtual ~THolder() = default;

    T& Get() { return m_object; }
    const T& Get() const { return m_object; }

protected:
    T m_object;
};

} // namespace Orrin::Core

namespace Orrin::CoreUtilities {

// Wraps any object as an IDestroy: destroying the adapter deletes the object.
template <typename T>
class TDestroyAdapter : public Core::IDestroy
{
public:
    explicit TDestroyAdapter(T* object) : m_object(object) {}
    TDestroyAdapter(const TDestroyAdapter&) = delete;
    TDestroyAdapter& operator=(const TDestroyAdapter&) = delete;
    ~TDestroyAdapter() override { delete m_object; }

    T* Get() const { return m_object; }

private:
    T* m_object;
};

} // namespace Orrin::CoreUtilities
