// Reference-counted items: several owners share one immutable value (a text, a
// function, a property value). Only MTRefCountItem may be shared across threads.
//
// An item is written RefCountItem<V, Holder>: V is what GetValue answers
// (const char*, T* or T&), Holder is what keeps the value alive (a CCharString
// for texts, an OwnedPtr for objects). The count starts at the number of
// references the creator hands out, and the Release that leaves 0 deletes the
// item, whose holder deletes the value.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/text/char_string.h"
#include "core/ownership.h"

namespace Orrin::Core {

template <typename V>
class IRefCountItem
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual int GetRefCount() const = 0;
    virtual V GetValue() const = 0;
    virtual V GetValue() = 0;
    virtual ~IRefCountItem() = default;
};

namespace RefCountDetail {

// The holder an item uses when none is named: a text copy for C texts, an
// owning pointer for objects designated by pointer or reference.
template <typename V>
struct DefaultHolder
{
    using Type = OwnedPtr<std::remove_reference_t<V>>;
};
template <typename T>
struct DefaultHolder<T*>
{
    using Type = OwnedPtr<T>;
};
template <>
struct DefaultHolder<const char*>
{
    using Type = CCharString;
};

// Reads the value V out of a holder.
template <typename V, typename Holder>
V ValueOf(const Holder& holder)
{
    if constexpr (std::is_same_v<Holder, CCharString>)
        return holder.GetString();
    else if constexpr (std::is_reference_v<V>)
        return *holder.Get(); // reference items are never made over null
    else
        return holder.Get();
}

} // namespace RefCountDetail

// Single-thread count: a plain integer.
template <typename V, typename Holder = typename RefCountDetail::DefaultHolder<V>::Type>
class RefCountItem : public IRefCountItem<V>
{
public:
    // `value` is what the holder is made from (a text, or a new object it
    // takes over); `references` is what the creator hands out: 1, or 2 when
    // it keeps one itself.
    // An item over nothing (an empty owning pointer), count 1.
    RefCountItem() requires std::is_default_constructible_v<Holder> : m_holder(), m_count(1) {}
    template <typename Arg>
    explicit RefCountItem(Arg&& value, int references = 1) : m_holder(std::forward<Arg>(value)), m_count(references)
    {
    }
    RefCountItem(const RefCountItem&) = delete;
    RefCountItem& operator=(const RefCountItem&) = delete;

    void AddRef() override { ++m_count; }
    void Release() override
    {
        if (--m_count == 0)
            delete this;
    }
    int GetRefCount() const override { return m_count; }
    V GetValue() const override { return RefCountDetail::ValueOf<V>(m_holder); }
    V GetValue() override { return RefCountDetail::ValueOf<V>(m_holder); }

private:
    Holder m_holder;
    int32_t m_count;
};

// Atomic count with full barriers; the thread whose release reaches zero
// deletes the item.
template <typename V, typename Holder = typename RefCountDetail::DefaultHolder<V>::Type>
class MTRefCountItem : public IRefCountItem<V>
{
public:
    MTRefCountItem() requires std::is_default_constructible_v<Holder> : m_holder(), m_count(1) {}
    template <typename Arg>
    explicit MTRefCountItem(Arg&& value, int references = 1)
        : m_holder(std::forward<Arg>(value)), m_count(references)
    {
    }
    MTRefCountItem(const MTRefCountItem&) = delete;
    MTRefCountItem& operator=(const MTRefCountItem&) = delete;

    void AddRef() override { m_count.fetch_add(1, std::memory_order_seq_cst); }
    void Release() override
    {
        if (m_count.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int GetRefCount() const override { return m_count.load(std::memory_order_seq_cst); }
    V GetValue() const override { return RefCountDetail::ValueOf<V>(m_holder); }
    V GetValue() override { return RefCountDetail::ValueOf<V>(m_holder); }

private:
    Holder m_holder;
    std::atomic<int32_t> m_count;
};

// Smart pointer over an item: copying adds a reference, assignment and
// destruction release one. Constructing from a raw item adopts the reference
// the caller holds; Set shares an item, adding a reference of its own.
template <typename V>
class RefCountItemPtr
{
public:
    RefCountItemPtr() = default;
    explicit RefCountItemPtr(IRefCountItem<V>* item) : m_item(item) {}
    RefCountItemPtr(const RefCountItemPtr& other) : m_item(other.m_item)
    {
        if (m_item)
            m_item->AddRef();
    }
    RefCountItemPtr(RefCountItemPtr&& other) noexcept : m_item(other.m_item) { other.m_item = nullptr; }
    RefCountItemPtr& operator=(const RefCountItemPtr& other)
    {
        Set(other.m_item);
        return *this;
    }
    RefCountItemPtr& operator=(RefCountItemPtr&& other) noexcept
    {
        if (this != &other)
        {
            IRefCountItem<V>* old = m_item;
            m_item = other.m_item;
            other.m_item = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    ~RefCountItemPtr()
    {
        if (m_item)
            m_item->Release();
    }

    // Adds a reference to `item` before releasing the current one, so setting
    // the item already held never lets it die.
    void Set(IRefCountItem<V>* item)
    {
        if (item)
            item->AddRef();
        IRefCountItem<V>* old = m_item;
        m_item = item;
        if (old)
            old->Release();
    }

    IRefCountItem<V>* Get() const { return m_item; }
    IRefCountItem<V>* operator->() const { return m_item; }
    IRefCountItem<V>& operator*() const { return *m_item; }
    explicit operator bool() const { return m_item != nullptr; }

private:
    IRefCountItem<V>* m_item = nullptr;
};

} // namespace Orrin::Core
