// Growable arrays: the general-purpose storage of the whole system, used on the
// audio thread too. A vector never allocates unless its capacity changes, so one
// that has grown to its working size and is resized without shrinking stays
// allocation-free.
//
// Each vector has exactly three virtual slots (destructor, deleting destructor,
// SetSize); the copier of TDynamicVector is a static policy, not a virtual hook.
#pragma once

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

namespace Orrin::Core {

// Grows by half, in multiples of four; shrinks below two thirds of the capacity.
// Used by character vectors (strings and text buffers).
struct CExpGrowthStrategy
{
    static int RoundUp4(long long n)
    {
        if (n <= 0)
            return 0;
        // Near INT_MAX the rounding would overflow; the largest multiple of
        // four still representable is as far as the array can go.
        constexpr long long kLargest = INT_MAX & ~3;
        return static_cast<int>(std::min((n + 3) & ~3LL, kLargest));
    }

    // New capacity for `count`, or `capacity` when nothing must change. Static:
    // the strategy has no state (which also spares callers a `this` that some
    // compilers take for an uninitialized read).
    static int NewCapacity(int count, int capacity, bool shrink)
    {
        if (count > capacity)
            return std::max(count, RoundUp4(std::max<long long>(count, capacity * 3LL / 2)));
        // Two thirds taken in 64 bits: doubling a capacity near INT_MAX overflows.
        if (!shrink || count >= capacity * 2LL / 3)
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
            return static_cast<int>(std::max<long long>(count, std::min<long long>(INT_MAX, 1LL * capacity + step)));
        if (!shrink || count >= capacity - step)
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
    // shrinking only when allowed). A reallocation leaves default-constructed
    // items only. Items past the old count hold whatever the array holds:
    // callers write them.
    virtual void SetSize(int count, bool shrink)
    {
        if (count < 0)
            count = 0;
        m_count = count;
        const int capacity = m_growth.NewCapacity(count, m_capacity, shrink);
        if (capacity != m_capacity)
            delete[] ReplaceItems(capacity);
    }

    // Sets the count and copies `count` items from `source` (null only sizes the
    // vector). Old contents are not kept across a reallocation. `source` may
    // point into this vector's own items.
    void SetItems(int count, const T* source, bool shrink)
    {
        if (count < 0)
            count = 0;
        m_count = count;
        const int capacity = m_growth.NewCapacity(count, m_capacity, shrink);
        // The old array stays alive until the copy is done, since the source
        // may lie inside it.
        T* old = capacity != m_capacity ? ReplaceItems(capacity) : nullptr;
        // Forward copy is safe when source and target overlap: the target is
        // the array start, so it never lies after the source.
        if (source && source != m_items)
            for (int i = 0; i < count; ++i)
                m_items[i] = source[i];
        delete[] old;
    }

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetStep() const requires std::is_same_v<Growth, CStepGrowthStrategy> { return m_growth.step; }
    T* GetItems() { return m_items; }
    const T* GetItems() const { return m_items; }
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }

protected:
    // Installs a fresh array of `capacity` default-constructed items (none for
    // 0) and returns the old one, which the caller copies from and frees.
    T* ReplaceItems(int capacity)
    {
        T* old = m_items;
        m_items = capacity > 0 ? new T[static_cast<size_t>(capacity)] : nullptr;
        m_capacity = capacity;
        return old;
    }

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

    // As the base, but a reallocation carries the first min(old count, new
    // capacity) items over through the copier.
    void SetSize(int count, bool shrink) override
    {
        if (count < 0)
            count = 0;
        const int oldCount = this->m_count;
        this->m_count = count;
        const int capacity = this->m_growth.NewCapacity(count, this->m_capacity, shrink);
        if (capacity != this->m_capacity)
            Reallocate(capacity, oldCount, true);
    }

    // Appends one item, growing by the strategy. `item` may be one of this
    // vector's own items.
    void Add(const T& item)
    {
        T copy = item;
        SetSize(this->m_count + 1, false);
        this->m_items[this->m_count - 1] = copy;
    }

    void RemoveAt(int index)
    {
        for (int i = index; i + 1 < this->m_count; ++i)
            this->m_items[i] = this->m_items[i + 1];
        SetSize(this->m_count - 1, false);
    }

    // `item` may be one of this vector's own items.
    void InsertAt(int index, const T& item)
    {
        T copy = item;
        SetSize(this->m_count + 1, false);
        for (int i = this->m_count - 1; i > index; --i)
            this->m_items[i] = this->m_items[i - 1];
        this->m_items[index] = copy;
    }

protected:
    // Replaces the array by one of `capacity` default-constructed items; with
    // `keep`, the first min(capacity, keepCount) old items are carried over.
    void Reallocate(int capacity, int keepCount, bool keep)
    {
        T* old = this->ReplaceItems(capacity);
        if (keep && old && this->m_items)
            Copier::Copy(this->m_items, old, std::min(capacity, keepCount));
        delete[] old;
    }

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
