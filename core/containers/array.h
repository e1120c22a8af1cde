// An explicitly sized array that may take its storage from an allocator object.
//
// Two construction modes: with "only used constructed" set, exactly the items in
// [0, count) are live objects; with it clear, every allocated slot is, and items
// past the count keep their values when the count shrinks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace Orrin::Core {

// Storage provider of an Array. The array calls Release once, when it lets go
// of the allocator (at destruction, after its storage has been returned).
class IArrayAllocator
{
public:
    virtual void* Allocate(std::size_t bytes) = 0;
    virtual void Free(void* pointer, std::size_t bytes) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IArrayAllocator() = default;
};

template <typename T>
class Array
{
public:
    // A null allocator means the global new[] and delete[].
    explicit Array(bool onlyUsedConstructed = true, IArrayAllocator* allocator = nullptr)
        : m_onlyUsedConstructed(onlyUsedConstructed), m_allocator(allocator)
    {
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    ~Array()
    {
        FreeBuffer();
        if (m_allocator)
            m_allocator->Release();
    }

    // Moves the constructed items into storage of `capacity` items and returns
    // how many items were constructed before. Items that do not fit are
    // destroyed and the count is cut to the new capacity.
    int SetCapacity(int capacity)
    {
        capacity = std::max(capacity, 0);
        const int constructedBefore = ConstructedCount();
        if (capacity == m_capacity)
            return constructedBefore;

        T* items = capacity > 0 ? AllocateItems(capacity) : nullptr;
        const int kept = std::min(capacity, constructedBefore);
        for (int i = 0; i < kept; ++i)
            ::new (static_cast<void*>(items + i)) T(m_items[i]);
        if (!m_onlyUsedConstructed)
            for (int i = kept; i < capacity; ++i)
                ::new (static_cast<void*>(items + i)) T();

        DestroyItems(0, constructedBefore);
        FreeItems(m_items, m_capacity);
        m_items = items;
        m_capacity = capacity;
        m_count = std::min(m_count, capacity);
        return constructedBefore;
    }

    // Changes the count; new slots become copies of `fill`. Growing past the
    // capacity at least doubles it, so that adding items one by one costs
    // amortised constant time and few allocations (callers append on the
    // audio thread); SetCapacity sizes exactly. `fill` may be an item of this
    // array.
    void SetCount(int count, const T& fill = T())
    {
        count = std::max(count, 0);
        if (count == m_count)
            return;
        if (count < m_count)
        {
            if (m_onlyUsedConstructed)
                DestroyItems(count, m_count);
            m_count = count;
            return;
        }
        if (count > m_capacity)
        {
            const T copy(fill); // the reallocation may free the original
            SetCapacity(GrownCapacity(count));
            Fill(m_count, count, copy);
        }
        else
            Fill(m_count, count, fill);
        m_count = count;
    }

    void Add(const T& item) { SetCount(m_count + 1, item); }

    // Destroys the constructed items and returns the storage; the array is then
    // empty, with no capacity.
    void FreeBuffer()
    {
        DestroyItems(0, ConstructedCount());
        FreeItems(m_items, m_capacity);
        m_items = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    bool IsOnlyUsedConstructed() const { return m_onlyUsedConstructed; }
    IArrayAllocator* GetAllocator() const { return m_allocator; }
    T* GetItems() { return m_items; }
    const T* GetItems() const { return m_items; }
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }

private:
    int ConstructedCount() const { return m_onlyUsedConstructed ? m_count : m_capacity; }

    int GrownCapacity(int count) const
    {
        constexpr int kLargest = std::numeric_limits<int>::max();
        const int doubled = m_capacity > kLargest / 2 ? kLargest : m_capacity * 2;
        return std::max(count, doubled);
    }

    static std::size_t ByteSize(int capacity) { return sizeof(T) * static_cast<std::size_t>(capacity); }

    T* AllocateItems(int capacity)
    {
        void* storage = m_allocator ? m_allocator->Allocate(ByteSize(capacity))
                                    : ::operator new[](ByteSize(capacity), std::align_val_t{alignof(T)});
        return static_cast<T*>(storage);
    }

    void FreeItems(T* items, int capacity)
    {
        if (!items)
            return;
        if (m_allocator)
            m_allocator->Free(items, ByteSize(capacity));
        else
            ::operator delete[](items, std::align_val_t{alignof(T)});
    }

    void DestroyItems(int from, int to)
    {
        for (int i = to - 1; i >= from; --i)
            std::destroy_at(m_items + i);
    }

    // Slots that are live objects are assigned (rebuilt for items that cannot
    // be assigned, such as stream views), the others constructed.
    void Fill(int from, int to, const T& fill)
    {
        for (int i = from; i < to; ++i)
        {
            if (m_onlyUsedConstructed)
                ::new (static_cast<void*>(m_items + i)) T(fill);
            else if constexpr (std::is_copy_assignable_v<T>)
                m_items[i] = fill;
            else if (m_items + i != &fill)
            {
                std::destroy_at(m_items + i);
                ::new (static_cast<void*>(m_items + i)) T(fill);
            }
        }
    }

    int m_capacity = 0;
    int m_count = 0;
    bool m_onlyUsedConstructed;
    T* m_items = nullptr;
    IArrayAllocator* m_allocator;
};

} // namespace Orrin::Core
