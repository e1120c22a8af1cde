// The abstract views through which objects hand collections to each other,
// never through the concrete containers. Views do not range-check: callers
// read GetCount first. Iterators are handed out newly allocated, deleted by the
// receiver, start at their end (call First before use) and must not outlive
// the container they walk.
//
// The count interfaces are virtual bases so that one class may implement
// several views of the same storage.
#pragma once

namespace Orrin::Containers {

class IConstCount
{
public:
    virtual int GetCount() const = 0;
    virtual ~IConstCount() = default;
};

class ICount : public virtual IConstCount
{
public:
    virtual void SetCount(int count) = 0;
};

template <typename I>
class IConstVector : public virtual IConstCount
{
public:
    virtual const I& GetItem(int index) const = 0;
};

template <typename I>
class IVector : public IConstVector<I>
{
public:
    using IConstVector<I>::GetItem;
    virtual I& GetItem(int index) = 0;
};

template <typename V>
class IConstValueVector : public virtual IConstCount
{
public:
    virtual V GetValue(int index) const = 0;
};

template <typename V>
class IValueVector : public IConstValueVector<V>, public virtual ICount
{
public:
    virtual void SetValue(int index, V value) = 0;
};

template <typename V>
class IConstValueIterator
{
public:
    virtual bool IsEnd() const = 0;
    virtual void SetEnd() = 0;
    virtual void First() = 0;
    // Not to be called at the end.
    virtual void Next() = 0;
    virtual V GetValue() const = 0;
    virtual ~IConstValueIterator() = default;
};

template <typename I>
class IConstIterator
{
public:
    virtual bool IsEnd() const = 0;
    virtual void SetEnd() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual const I& GetItem() const = 0;
    virtual ~IConstIterator() = default;
};

template <typename I>
class IIterator : public IConstIterator<I>
{
public:
    using IConstIterator<I>::GetItem;
    virtual I& GetItem() = 0;
};

template <typename I>
class I2WaysIterator : public IIterator<I>
{
public:
    virtual void Last() = 0;
    virtual void Previous() = 0;
};

// A named node of a tree of items: preset folders, skin file lists. T is the
// item type the folder stores, U the interface its items are seen through.
template <typename T, typename U = T>
class IFolder
{
public:
    virtual const char* GetName() const = 0;
    virtual IVector<U>& GetItems() = 0;
    virtual const IVector<U>& GetItems() const = 0;
    virtual IVector<IFolder>& GetSubFolders() = 0;
    virtual const IVector<IFolder>& GetSubFolders() const = 0;
    virtual ~IFolder() = default;
};

} // namespace Orrin::Containers
