// Sets of name and value texts: the attributes of a skin element, the options
// of an action, the serialization context of a data stream. Names are unique;
// a value may be null. Iteration follows the table's order, which is
// unspecified and changes as the set grows: output that must be stable sorts.
#pragma once

#include <boost/unordered_map.hpp>

#include "core/text/fnv_hash.h"
#include "core/containers/vector_views.h"

namespace Orrin::Containers {

class IConstNamedAttributes
{
public:
    // Null for a null or absent name (a present name may hold null too).
    virtual const char* GetValue(const char* name) const = 0;
    // New iterators, deleted by the caller, that visit names and values in the
    // same order. The set must not change while one is in use.
    virtual IConstValueIterator<const char*>* CreateNamesIterator() const = 0;
    virtual IConstValueIterator<const char*>* CreateValuesIterator() const = 0;
    virtual ~IConstNamedAttributes() = default;
};

class INamedAttributes : public virtual IConstNamedAttributes
{
public:
    // A null name is ignored; the value is copied (null allowed).
    virtual void SetValue(const char* name, const char* value) = 0;
    virtual void RemoveValue(const char* name) = 0;
    virtual void Clear() = 0;
    virtual int GetCount() const = 0;
};

class CNamedAttributes : public INamedAttributes
{
public:
    CNamedAttributes();
    CNamedAttributes(const CNamedAttributes& other);
    explicit CNamedAttributes(const IConstNamedAttributes& other);
    CNamedAttributes& operator=(const CNamedAttributes& other);
    CNamedAttributes& operator=(const IConstNamedAttributes& other);
    ~CNamedAttributes() override;

    const char* GetValue(const char* name) const override;
    IConstValueIterator<const char*>* CreateNamesIterator() const override;
    IConstValueIterator<const char*>* CreateValuesIterator() const override;

    void SetValue(const char* name, const char* value) override;
    void RemoveValue(const char* name) override;
    void Clear() override;
    int GetCount() const override;

    // Sets every pair of `source` here (existing names get the source's value).
    void CopyFrom(const IConstNamedAttributes& source);

protected:
    // Names and values are new[] texts owned by the table.
    using CTable = boost::unordered_map<const char*, char*, Core::CFnv1aNameHash, Core::CNameEqual>;

    // Stores `value` (a new[] text or null, taken over) under `name`.
    void SetOwnedValue(const char* name, char* value);

    CTable m_table;
};

} // namespace Orrin::Containers
