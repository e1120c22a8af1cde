// Reference-counted items: several owners share one immutable value (a text, a
// function, a property value). Only MTRefCountItem may be shared across threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/char_string.h"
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
    virtual ~IRefCountItem() = default;
};

// How an item holds its value: a text is kept in a CCharString, an object in an
// owning pointer.
template <typename V>
struct TRefCountHolder;

template <>
struct TRefCountHolder<const char*>
{
    explicit TRefCountHolder(const char* text) : text(text) {}
    const char* Get() const { return text.GetString(); }
    CCharString text;
};

template <typename T>
struct TRefCountHolder<T*>
{
    explicit TRefCountHolder(T* object) : object(object) {}
    T* Get() const { return object.Get(); }
    OwnedPtr<T> object;
};

// Single-thread count.
template <typename V, typename Holder = TRefCountHolder<V>>
class RefCountItem : public IRefCountItem<V>
{
public:
    // `references` is what the creator hands out: 1, or 2 when it keeps one.
    template <typename Arg>
    RefCountItem(Arg&& value, int references = 1) : m_holder(value), m_count(references) {}

    void AddRef() override { ++m_count; }
    void Release() override
    {
        if (--m_count == 0)
            delete this;
    }
    int GetRefCount() const override { return m_count; }
    V GetValue() const override { return m_holder.Get(); }

private:
    Holder m_holder;
    int32_t m_count;
};

// Atomic count; the thread whose release reaches zero deletes the item.
template <typename V, typename Holder = TRefCountHolder<V>>
class MTRefCountItem : public IRefCountItem<V>
{
public:
    template <typename Arg>
    MTRefCountItem(Arg&& value, int references = 1) : m_holder(value), m_count(references) {}

    void AddRef() override { m_count.fetch_add(1, std::memory_order_seq_cst); }
    void Release() override
    {
        if (m_count.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int GetRefCount() const override { return m_count.load(std::memory_order_seq_cst); }
    V GetValue() const override { return m_holder.Get(); }

private:
    Holder m_holder;
    std::atomic<int32_t> m_count;
};

// Smart pointer over an item: copying adds a reference, assignment and
// destruction release one. Constructing from a raw item adopts one reference.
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
    RefCountItemPtr& operator=(const RefCountItemPtr& other)
    {
        if (other.m_item)
            other.m_item->AddRef();
        if (m_item)
            m_item->Release();
        m_item = other.m_item;
        return *this;
    }
    ~RefCountItemPtr()
    {
        if (m_item)
            m_item->Release();
    }

    IRefCountItem<V>* Get() const { return m_item; }
    IRefCountItem<V>* operator->() const { return m_item; }
    explicit operator bool() const { return m_item != nullptr; }

private:
    IRefCountItem<V>* m_item = nullptr;
};

} // namespace Orrin::Core
