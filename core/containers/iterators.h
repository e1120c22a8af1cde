// Iterators over C arrays, standard containers and hash maps, and iterators
// that chain other iterators. A new iterator starts at its end: call First
// before reading. It must not outlive the container it walks, and the
// container must not change while it is in use.
#pragma once

#include <iterator>
#include <list>
#include <utility>

#include "core/containers/item_converters.h"
#include "core/containers/vector_views.h"

namespace Orrin::Containers {

// An iterator over a C array of `count` items; the index is -1 at the end.
template <typename V, typename Item, typename Converter = TPointerToValueConverter>
class TConstValueIteratorCArrayAdapter : public IConstValueIterator<V>
{
public:
    explicit TConstValueIteratorCArrayAdapter(const Item* array = nullptr, int count = 0)
        : m_array(array), m_index(-1), m_count(count)
    {
    }

    bool IsEnd() const override { return !m_array || m_index < 0 || m_index >= m_count; }
    void SetEnd() override { m_index = -1; }
    void First() override { m_index = 0; }
    void Next() override
    {
        if (m_index >= 0)
            ++m_index;
    }
    V GetValue() const override { return Converter::template Convert<V>(m_array[m_index]); }

private:
    const Item* m_array;
    int m_index;
    int m_count;
};

namespace IteratorDetail {

// The position type of a walk; hash maps have only forward positions.
template <typename Container, bool Reverse>
struct TStdPosition
{
    using Type = decltype(std::declval<Container&>().begin());
};
template <typename Container>
struct TStdPosition<Container, true>
{
    using Type = decltype(std::declval<Container&>().rbegin());
};

// A position in a standard container (or a hash map), walked forwards or
// backwards. `Container` is const-qualified for read-only walks.
template <typename Container, bool Reverse>
class TStdCursor
{
public:
    using Position = typename TStdPosition<Container, Reverse>::Type;

    explicit TStdCursor(Container& container) : m_container(&container), m_current(End()) {}

    Position Begin() const
    {
        if constexpr (Reverse)
            return m_container->rbegin();
        else
            return m_container->begin();
    }
    Position End() const
    {
        if constexpr (Reverse)
            return m_container->rend();
        else
            return m_container->end();
    }

    bool IsEnd() const { return m_current == End(); }
    void SetEnd() { m_current = End(); }
    void First() { m_current = Begin(); }
    void Next()
    {
        if (!IsEnd())
            ++m_current;
    }
    void Last() { m_current = Begin() == End() ? End() : std::prev(End()); }
    void Previous()
    {
        if (IsEnd())
            return;
        if (m_current == Begin())
            m_current = End();
        else
            --m_current;
    }
    decltype(auto) Current() const { return *m_current; }

private:
    Container* m_container;
    Position m_current;
};

} // namespace IteratorDetail

// Values of a standard container or hash map, converted (for example the keys
// of a map as texts, with TStdPairFirstValueAccess).
template <typename Container, typename V, typename Converter = TPointerToValueConverter>
class TStdConstValueIterator : public IConstValueIterator<V>
{
public:
    explicit TStdConstValueIterator(const Container& container) : m_cursor(container) {}

    bool IsEnd() const override { return m_cursor.IsEnd(); }
    void SetEnd() override { m_cursor.SetEnd(); }
    void First() override { m_cursor.First(); }
    void Next() override { m_cursor.Next(); }
    V GetValue() const override
    {
        const auto& element = m_cursor.Current();
        return Converter::template Convert<V>(element);
    }

private:
    IteratorDetail::TStdCursor<const Container, false> m_cursor;
};

// Read-only items of a standard container, seen as interface I.
template <typename Container, typename I, typename Converter = TIdentityConverter>
class TStdConstIterator : public IConstIterator<I>
{
public:
    explicit TStdConstIterator(const Container& container) : m_cursor(container) {}

    bool IsEnd() const override { return m_cursor.IsEnd(); }
    void SetEnd() override { m_cursor.SetEnd(); }
    void First() override { m_cursor.First(); }
    void Next() override { m_cursor.Next(); }
    const I& GetItem() const override
    {
        const auto& element = m_cursor.Current();
        return Converter::template Convert<const I&>(element);
    }

private:
    IteratorDetail::TStdCursor<const Container, false> m_cursor;
};

namespace IteratorDetail {

// Writable items of a standard container, seen as interface I; the base is
// the iterator interface the concrete class implements.
template <typename Base, typename Container, typename I, typename Converter, bool Reverse>
class TStdItemIterator : public Base
{
public:
    explicit TStdItemIterator(Container& container) : m_cursor(container) {}

    bool IsEnd() const override { return m_cursor.IsEnd(); }
    void SetEnd() override { m_cursor.SetEnd(); }
    void First() override { m_cursor.First(); }
    void Next() override { m_cursor.Next(); }
    const I& GetItem() const override
    {
        auto& element = m_cursor.Current();
        return Converter::template Convert<const I&>(element);
    }
    I& GetItem() override
    {
        auto& element = m_cursor.Current();
        return Converter::template Convert<I&>(element);
    }

protected:
    TStdCursor<Container, Reverse> m_cursor;
};

} // namespace IteratorDetail

template <typename Container, typename I, typename Converter = TIdentityConverter>
class TStdIterator : public IteratorDetail::TStdItemIterator<IIterator<I>, Container, I, Converter, false>
{
    using IteratorDetail::TStdItemIterator<IIterator<I>, Container, I, Converter, false>::TStdItemIterator;
};

// Walks from the last item to the first.
template <typename Container, typename I, typename Converter = TIdentityConverter>
class TStdReverseIterator : public IteratorDetail::TStdItemIterator<IIterator<I>, Container, I, Converter, true>
{
    using IteratorDetail::TStdItemIterator<IIterator<I>, Container, I, Converter, true>::TStdItemIterator;
};

// Forwards and backwards; Previous from the first item, like Next from the
// last, reaches the end.
template <typename Container, typename I, typename Converter = TIdentityConverter>
class TStd2WaysIterator : public IteratorDetail::TStdItemIterator<I2WaysIterator<I>, Container, I, Converter, false>
{
    using Base = IteratorDetail::TStdItemIterator<I2WaysIterator<I>, Container, I, Converter, false>;

public:
    using Base::Base;
    void Last() override { this->m_cursor.Last(); }
    void Previous() override { this->m_cursor.Previous(); }
};

// The concatenation of two owned iterators; a missing one counts as empty.
template <typename V, typename Interface = IConstValueIterator<V>>
class TConstValueIteratorMux : public IConstValueIterator<V>
{
public:
    TConstValueIteratorMux(Interface* first, Interface* second) : m_first(first), m_second(second) {}
    TConstValueIteratorMux(const TConstValueIteratorMux&) = delete;
    TConstValueIteratorMux& operator=(const TConstValueIteratorMux&) = delete;
    ~TConstValueIteratorMux() override
    {
        delete m_first;
        delete m_second;
    }

    bool IsEnd() const override { return !m_current || m_current->IsEnd(); }
    void SetEnd() override
    {
        if (m_first)
            m_first->SetEnd();
        if (m_second)
            m_second->SetEnd();
        m_current = m_second;
    }
    void First() override
    {
        m_current = m_first;
        if (m_first)
            m_first->First();
        SwitchWhenFirstIsDone();
    }
    void Next() override
    {
        if (IsEnd())
            return;
        m_current->Next();
        SwitchWhenFirstIsDone();
    }
    V GetValue() const override { return m_current->GetValue(); }

private:
    void SwitchWhenFirstIsDone()
    {
        if (m_current == m_first && (!m_first || m_first->IsEnd()))
        {
            m_current = m_second;
            if (m_second)
                m_second->First();
        }
    }

    Interface* m_first;
    Interface* m_second;
    Interface* m_current = nullptr;
};

// The concatenation of a list of owned iterators, walked in the order added.
template <typename V, typename Interface = IConstValueIterator<V>>
class TConstValueIteratorStdMux : public IConstValueIterator<V>
{
public:
    TConstValueIteratorStdMux() = default;
    TConstValueIteratorStdMux(const TConstValueIteratorStdMux&) = delete;
    TConstValueIteratorStdMux& operator=(const TConstValueIteratorStdMux&) = delete;
    ~TConstValueIteratorStdMux() override
    {
        for (Interface* iterator : m_iterators)
            delete iterator;
    }

    // Takes over `iterator`; null is ignored.
    void Add(Interface* iterator)
    {
        if (iterator)
            m_iterators.push_back(iterator);
    }

    bool IsEnd() const override { return m_current == m_iterators.end(); }
    void SetEnd() override { m_current = m_iterators.end(); }
    void First() override
    {
        m_current = m_iterators.begin();
        if (m_current != m_iterators.end())
        {
            (*m_current)->First();
            SkipFinished();
        }
    }
    void Next() override
    {
        if (IsEnd())
            return;
        (*m_current)->Next();
        SkipFinished();
    }
    V GetValue() const override { return (*m_current)->GetValue(); }

private:
    // Moves on, starting each next iterator, while the current one is at its end.
    void SkipFinished()
    {
        while (m_current != m_iterators.end() && (*m_current)->IsEnd())
        {
            if (++m_current != m_iterators.end())
                (*m_current)->First();
        }
    }

    std::list<Interface*> m_iterators;
    typename std::list<Interface*>::iterator m_current = m_iterators.end();
};

} // namespace Orrin::Containers
