// Growable arrays: the general-purpose storage of the whole system, used on the
// audio thread too. A vector never allocates unless its capacity changes, so one
// that has grown to its working size and is resized without shrinking stays
// allocation-free.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Orrin::Core {

// Grows by half, in multiples of four; shrinks below two thirds of the capacity.
// Used by character vectors (strings and text buffers).
struct CExpGrowthStrategy
{
    static int RoundUp4(int n) { return n <= 0 ? 0 : (n + 3) & ~3; }

    // New capacity for `count`, or `capacity` when nothing must change.
    int NewCapacity(int count, int capacity, bool shrink) const
    {
        if (count > capacity)
            return RoundUp4(std::max(count, capacity * 3 / 2));
        if (count >= capacity * 2 / 3 || !shrink)
            return capacity;
        return RoundUp4(count);
    }
};

// Grows to the larger of the count and the capacity plus a fixed step; shrinks to
// exactly the count once more than a step is free. Every vector that is not a
// character vector uses it with a step of 1.
struct CStepGrowthStrategy
{
    int step = 1;

    int NewCapacity(int count, int capacity, bool shrink) const
    {
        if (count > capacity)
            return std::max(count, capacity + step);
        if (count >= capacity - step || !shrink)
            return capacity;
        return count;
    }
};

// Copier policies: how TDynamicVector carries its items into a new array.
struct TMemoryCopier
{
    template <typename T>
    static void Copy(T* target, const T* source, int n)
    {
        static_assert(std::is_trivially_copyable_v<T>, "TMemoryCopier is for plain data");
        if (n > 0)
            std::memcpy(static_cast<void*>(target), source, sizeof(T) * static_cast<size_t>(n));
    }
};

struct TEqualOperatorCopier
{
    template <typename T>
    static void Copy(T* target, const T* source, int n)
    {
        for (int i = 0; i < n; ++i)
            target[i] = source[i];
    }
};

// A growable array that reallocates without keeping its items.
template <typename T, typename Growth = CStepGrowthStrategy>
class TNCDynamicVector
{
public:
    TNCDynamicVector() = default;
    explicit TNCDynamicVector(int step) requires std::is_same_v<Growth, CStepGrowthStrategy>
    {
        m_growth.step = step;
    }
    TNCDynamicVector(const TNCDynamicVector&) = delete;
    TNCDynamicVector& operator=(const TNCDynamicVector&) = delete;

    virtual ~TNCDynamicVector()
    {
        delete[] m_items;
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    // Sets the count; the capacity follows the growth strategy (growing always,
    // shrinking only when allowed). Items past the old count are not initialised
    // beyond what the array holds: callers write them.
    virtual void SetSize(int count, bool shrink)
    {
        if (count < 0)
            count = 0;
        const int oldCount = m_count;
        m_count = count;
        const int capacity = m_growth.NewCapacity(count, m_capacity, shrink);
        if (capacity != m_capacity)
            Reallocate(capacity, oldCount, false);
    }

    // Sets the count and copies `count` items from `source` (null only sizes the
    // vector). Old contents are not kept across a reallocation.
    void SetItems(int count, const T* source, bool shrink)
    {
        if (count < 0)
            count = 0;
        m_count = count;
        const int capacity = m_growth.NewCapacity(count, m_capacity, shrink);
        if (capacity != m_capacity)
            Reallocate(capacity, 0, false);
        if (source)
            for (int i = 0; i < count; ++i)
                m_items[i] = source[i];
    }

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    T* GetItems() { return m_items; }
    const T* GetItems() const { return m_items; }
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }

    // Appends one item, growing by the strategy.
    void Add(const T& item)
    {
        SetSize(m_count + 1, false);
        m_items[m_count - 1] = item;
    }

protected:
    // Replaces the array by one of `capacity` default-constructed items; with
    // `keep`, the first min(capacity, keepCount) items are carried over by the
    // copier of the derived vector.
    void Reallocate(int capacity, int keepCount, bool keep)
    {
        T* items = capacity > 0 ? new T[static_cast<size_t>(capacity)] : nullptr;
        if (keep && m_items && items)
            CopyItems(items, m_items, std::min(capacity, keepCount));
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
    }

    virtual void CopyItems(T*, const T*, int) {}

    // Takes over a new[] array without copying.
    void AdoptItems(T* items, int count, int capacity)
    {
        delete[] m_items;
        m_items = items;
        m_count = count;
        m_capacity = capacity;
    }

    T* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    Growth m_growth{};
};

// A growable array that keeps its items when it reallocates.
template <typename T, typename Growth = CStepGrowthStrategy, typename Copier = TEqualOperatorCopier>
class TDynamicVector : public TNCDynamicVector<T, Growth>
{
    using Base = TNCDynamicVector<T, Growth>;

public:
    using Base::Base;

    TDynamicVector(const TDynamicVector& other) : Base() { CopyFrom(other); }
    TDynamicVector& operator=(const TDynamicVector& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    void SetSize(int count, bool shrink) override
    {
        if (count < 0)
            count = 0;
        const int oldCount = this->m_count;
        this->m_count = count;
        const int capacity = this->m_growth.NewCapacity(count, this->m_capacity, shrink);
        if (capacity != this->m_capacity)
            this->Reallocate(capacity, oldCount, true);
    }

    void RemoveAt(int index)
    {
        for (int i = index; i + 1 < this->m_count; ++i)
            this->m_items[i] = this->m_items[i + 1];
        SetSize(this->m_count - 1, false);
    }

    void InsertAt(int index, const T& item)
    {
        SetSize(this->m_count + 1, false);
        for (int i = this->m_count - 1; i > index; --i)
            this->m_items[i] = this->m_items[i - 1];
        this->m_items[index] = item;
    }

protected:
    void CopyItems(T* target, const T* source, int n) override { Copier::Copy(target, source, n); }

private:
    void CopyFrom(const TDynamicVector& other)
    {
        this->m_growth = other.m_growth;
        SetSize(other.m_count, false);
        for (int i = 0; i < other.m_count; ++i)
            this->m_items[i] = other.m_items[i];
    }
};

} // namespace Orrin::Core
