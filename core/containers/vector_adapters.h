// Adapters that present concrete storage (dynamic vectors, arrays of objects or
// pointers, other views) through the abstract vector views. They add one
// virtual call per access, copy nothing and, like the views, do not check
// indexes.
#pragma once

#include <algorithm>
#include <type_traits>

#include "core/containers/array.h"
#include "core/containers/dynamic_vector.h"
#include "core/containers/item_converters.h"
#include "core/containers/vector_views.h"

namespace Orrin::CoreUtilities {

// An IVector (or IConstVector) of interface I over an owned dynamic vector of
// Impl objects. The owner reaches the vector itself through GetVector.
template <typename Impl, typename I, typename Interface = Containers::IVector<I>,
          typename Vector = Core::TDynamicVector<Impl, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>>
class TDynamicCollection : public Interface
{
public:
    TDynamicCollection() = default;
    explicit TDynamicCollection(int count) { m_vector.SetSize(count, false); }

    int GetCount() const override { return m_vector.GetCount(); }
    const I& GetItem(int index) const override { return m_vector[index]; }
    I& GetItem(int index) { return m_vector[index]; }

    void SetSize(int count, bool shrink = false) { m_vector.SetSize(count, shrink); }
    // Sets the count so that every item past the old count is a default one:
    // the storage may still hold items left there by an earlier shrink.
    void Resize(int count)
    {
        const int kept = m_vector.GetCount();
        m_vector.SetSize(count, false);
        for (int i = kept; i < m_vector.GetCount(); ++i)
            m_vector[i] = Impl();
    }
    Vector& GetVector() { return m_vector; }
    const Vector& GetVector() const { return m_vector; }

protected:
    Vector m_vector;
};

// An IVector (or IConstVector) of interface I over an owned array of owned
// Impl objects. An empty collection has no array.
template <typename Impl, typename I, typename Interface = Containers::IVector<I>>
class TCollection : public Interface
{
public:
    TCollection() = default;
    // Takes over a new[] array of `count` new objects.
    TCollection(Impl** items, int count) : m_items(items), m_count(items ? std::max(count, 0) : 0) {}
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;
    ~TCollection() override { Clear(); }

    int GetCount() const override { return m_count; }
    const I& GetItem(int index) const override { return *m_items[index]; }
    I& GetItem(int index) { return *m_items[index]; }

    // Takes over a new object and appends it.
    void Add(Impl* item)
    {
        Impl** items = new Impl*[static_cast<size_t>(m_count) + 1];
        std::copy(m_items, m_items + m_count, items);
        items[m_count] = item;
        delete[] m_items;
        m_items = items;
        ++m_count;
    }

    // Deletes every object and the array.
    void Clear()
    {
        for (int i = m_count - 1; i >= 0; --i)
            delete m_items[i];
        delete[] m_items;
        m_items = nullptr;
        m_count = 0;
    }

private:
    Impl** m_items = nullptr;
    int m_count = 0;
};

} // namespace Orrin::CoreUtilities

namespace Orrin::Containers {

namespace AdapterDetail {

// Element `index` of an array-like container: an Array or dynamic vector
// (indexed directly) or another view (through GetItem).
template <typename Storage>
decltype(auto) ElementAt(Storage& storage, int index)
{
    if constexpr (requires { storage[index]; })
        return storage[index];
    else
        return storage.GetItem(index);
}

// A window on an array-like container: offset and count, -1 meaning up to
// the container's own count, so the window follows the container as it grows.
template <typename Storage>
class TWindow
{
public:
    TWindow(Storage* storage, int offset, int count) : m_storage(storage), m_offset(offset), m_count(count) {}

    int Count() const
    {
        if (!m_storage)
            return 0;
        if (m_count >= 0)
            return m_count;
        return std::max(m_storage->GetCount() - m_offset, 0);
    }

    Storage* m_storage;
    int m_offset;
    int m_count;
};

} // namespace AdapterDetail

// An IVector of I over a window of an Array of Impl pointers (or of objects,
// with TIdentityConverter). Item i is element offset + i of the array.
template <typename Impl, typename I, typename Storage = Core::Array<Impl*>,
          typename Converter = TPointerToRefConverter>
class TVectorAdapter : public IVector<I>
{
public:
    explicit TVectorAdapter(Storage* storage = nullptr, int offset = 0, int count = -1)
        : m_window(storage, offset, count)
    {
    }

    void Set(Storage* storage, int offset = 0, int count = -1) { m_window = {storage, offset, count}; }

    int GetCount() const override { return m_window.Count(); }
    const I& GetItem(int index) const override
    {
        const Storage& storage = *m_window.m_storage;
        return Converter::template Convert<const I&>(AdapterDetail::ElementAt(storage, m_window.m_offset + index));
    }
    I& GetItem(int index) override
    {
        return Converter::template Convert<I&>(AdapterDetail::ElementAt(*m_window.m_storage, m_window.m_offset + index));
    }

private:
    AdapterDetail::TWindow<Storage> m_window;
};

// The read-only form of TVectorAdapter, over a const container.
template <typename Impl, typename I, typename Storage = Core::Array<Impl*>,
          typename Converter = TPointerToRefConverter>
class TConstVectorAdapter : public IConstVector<I>
{
public:
    explicit TConstVectorAdapter(const Storage* storage = nullptr, int offset = 0, int count = -1)
        : m_window(storage, offset, count)
    {
    }

    void Set(const Storage* storage, int offset = 0, int count = -1) { m_window = {storage, offset, count}; }

    int GetCount() const override { return m_window.Count(); }
    const I& GetItem(int index) const override
    {
        return Converter::template Convert<const I&>(AdapterDetail::ElementAt(*m_window.m_storage, m_window.m_offset + index));
    }

private:
    AdapterDetail::TWindow<const Storage> m_window;
};

// An IVector of I whose item i is item `index` of the vector named by map
// item i. Every map item must name a vector before its item is read.
template <typename I, typename Interface = IVector<I>>
class TVectorMapper : public Interface
{
public:
    struct CDataMapItem
    {
        Interface* vector = nullptr;
        int index = 0;
    };
    using Map = Core::TDynamicVector<CDataMapItem, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

    int GetCount() const override { return m_map.GetCount(); }
    const I& GetItem(int index) const override
    {
        const CDataMapItem& item = m_map[index];
        return static_cast<const Interface*>(item.vector)->GetItem(item.index);
    }
    I& GetItem(int index)
    {
        const CDataMapItem& item = m_map[index];
        return item.vector->GetItem(item.index);
    }

    // New map items name no vector until SetItem.
    void SetSize(int count, bool shrink = false)
    {
        const int oldCount = m_map.GetCount();
        m_map.SetSize(count, shrink);
        for (int i = oldCount; i < m_map.GetCount(); ++i)
            m_map[i] = CDataMapItem{};
    }
    void SetItem(int index, Interface* vector, int sourceIndex) { m_map[index] = CDataMapItem{vector, sourceIndex}; }
    const CDataMapItem& GetMapItem(int index) const { return m_map[index]; }
    Map& GetMap() { return m_map; }

private:
    Map m_map;
};

// The concatenation of two vectors: indexes below the first's count go to the
// first, the rest to the second. A missing vector counts as empty.
template <typename I, typename Source = IConstVector<I>>
class TConstVectorMux : public IConstVector<I>
{
public:
    explicit TConstVectorMux(const Source* first = nullptr, const Source* second = nullptr)
        : m_first(first), m_second(second)
    {
    }

    void Set(const Source* first, const Source* second)
    {
        m_first = first;
        m_second = second;
    }
    void Swap() { std::swap(m_first, m_second); }

    int GetCount() const override { return CountOf(m_first) + CountOf(m_second); }
    const I& GetItem(int index) const override
    {
        const int firstCount = CountOf(m_first);
        if (index < firstCount)
            return m_first->GetItem(index);
        return m_second->GetItem(index - firstCount);
    }

    const Source* GetFirst() const { return m_first; }
    const Source* GetSecond() const { return m_second; }

private:
    static int CountOf(const Source* vector) { return vector ? vector->GetCount() : 0; }

    const Source* m_first;
    const Source* m_second;
};

// A read-only value vector over a dynamic vector of pointers: value i is the
// pointee of pointer i. The pointees are not owned.
template <typename T, typename V = const T&>
class TPointersValueVector : public IConstValueVector<V>
{
public:
    using Pointers = Core::TDynamicVector<T*, Core::CStepGrowthStrategy, Core::TMemoryCopier>;

    int GetCount() const override { return m_pointers.GetCount(); }
    V GetValue(int index) const override { return *m_pointers[index]; }

    Pointers& GetVector() { return m_pointers; }
    const Pointers& GetVector() const { return m_pointers; }

private:
    Pointers m_pointers;
};

// A value vector of shared items held through counting pointers, written
// ValueVector<IRefCountItem<X>&, RefCountItemPtr<X>>. SetValue adds a
// reference to the new item and releases the old one; destruction releases
// every item. Slots added by SetCount hold nothing until they are set.
template <typename V, typename Holder>
class ValueVector : public IValueVector<V>
{
    static_assert(std::is_reference_v<V>, "items are handed out by reference");

public:
    ValueVector() = default;
    explicit ValueVector(int count) { SetCount(count); }

    int GetCount() const override { return m_items.GetCount(); }
    V GetValue(int index) const override { return *m_items[index]; }
    void SetValue(int index, V value) override { m_items[index].Set(&value); }

    // Keeps the first items; memory may shrink. Dropped slots let go of their
    // items at once rather than when the array is next reallocated.
    void SetCount(int count) override
    {
        for (int i = std::max(count, 0); i < m_items.GetCount(); ++i)
            m_items[i] = Holder();
        const int oldCount = m_items.GetCount();
        m_items.SetSize(count, true);
        for (int i = oldCount; i < m_items.GetCount(); ++i)
            m_items[i] = Holder();
    }

    const Holder& GetHolder(int index) const { return m_items[index]; }
    // Shares another holder's item (adding a reference), or empties the slot
    // when the holder is empty, which SetValue cannot do.
    void SetHolder(int index, const Holder& holder) { m_items[index] = holder; }

private:
    Core::TDynamicVector<Holder, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier> m_items;
};

} // namespace Orrin::Containers
