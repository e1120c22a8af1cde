/*
 * Stores name and value texts in a hash table that owns a private copy of both. Writes end in
 * SetOwnedValue, which either swaps the value under an existing key or adds a new pair;
 * RemoveValue and Clear free the texts, since the map itself only drops pointers. Copying from
 * another set goes through its two iterators in step, so any implementation of the interface can
 * be a source. A pointer from GetValue lasts until that name is set again or removed, or the set
 * is cleared.
 */
#include "core/containers/named_attributes.h"

#include "core/text/string_functions.h"

namespace Orrin::Containers {

namespace {

constexpr std::size_t kInitialBuckets = 16;

// Names and values iterators differ only in which half of the pair they return. Both walk the same
// table, so after equal numbers of steps they stand on the same pair.
template <bool Names>
class CTableIterator : public IConstValueIterator<const char*>
{
    using CTable = boost::unordered_map<const char*, char*, Core::CFnv1aNameHash, Core::CNameEqual>;

public:
    explicit CTableIterator(const CTable& table) : m_table(table), m_current(table.end()) {}

    bool IsEnd() const override { return m_current == m_table.end(); }
    void SetEnd() override { m_current = m_table.end(); }
    void First() override { m_current = m_table.begin(); }
    void Next() override
    {
        if (m_current != m_table.end())
            ++m_current;
    }
    const char* GetValue() const override
    {
        // Null here can also be a stored null value, so loops must test IsEnd.
        if (IsEnd())
            return nullptr;
        if constexpr (Names)
            return m_current->first;
        else
            return m_current->second;
    }

private:
    const CTable& m_table;
    CTable::const_iterator m_current;
};

} // namespace

CNamedAttributes::CNamedAttributes()
{
    // With one entry per bucket allowed, the first 16 names go in without a rehash.
    m_table.max_load_factor(1.0f);
    m_table.rehash(kInitialBuckets);
}

CNamedAttributes::CNamedAttributes(const CNamedAttributes& other) : CNamedAttributes()
{
    CopyFrom(other);
}

CNamedAttributes::CNamedAttributes(const IConstNamedAttributes& other) : CNamedAttributes()
{
    CopyFrom(other);
}

CNamedAttributes& CNamedAttributes::operator=(const CNamedAttributes& other)
{
    if (this != &other)
    {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CNamedAttributes& CNamedAttributes::operator=(const IConstNamedAttributes& other)
{
    // Clearing first would empty the source if it were this same set.
    if (this != &other)
    {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CNamedAttributes::~CNamedAttributes()
{
    Clear();
}

const char* CNamedAttributes::GetValue(const char* name) const
{
    if (!name)
        return nullptr;
    const auto it = m_table.find(name);
    return it == m_table.end() ? nullptr : it->second;
}

IConstValueIterator<const char*>* CNamedAttributes::CreateNamesIterator() const
{
    return new CTableIterator<true>(m_table);
}

IConstValueIterator<const char*>* CNamedAttributes::CreateValuesIterator() const
{
    return new CTableIterator<false>(m_table);
}

void CNamedAttributes::SetValue(const char* name, const char* value)
{
    // The copy is made before the old value is freed, so passing a value obtained from this same
    // set works.
    if (name)
        SetOwnedValue(name, Core::DuplicateString(value));
}

// The name must not be null; callers check it. An existing entry keeps its key, and only the value
// changes.
void CNamedAttributes::SetOwnedValue(const char* name, char* value)
{
    const auto it = m_table.find(name);
    if (it != m_table.end())
    {
        delete[] it->second;
        it->second = value;
        return;
    }
    m_table.emplace(Core::DuplicateString(name), value);
}

void CNamedAttributes::RemoveValue(const char* name)
{
    if (!name)
        return;
    const auto it = m_table.find(name);
    if (it == m_table.end())
        return;
    // Both pointers are saved because erasing invalidates the iterator, and the key is freed only
    // once no entry refers to it.
    const char* key = it->first;
    char* value = it->second;
    m_table.erase(it);
    delete[] key;
    delete[] value;
}

void CNamedAttributes::Clear()
{
    for (auto& [name, value] : m_table)
    {
        delete[] name;
        delete[] value;
    }
    m_table.clear();
}

int CNamedAttributes::GetCount() const
{
    return static_cast<int>(m_table.size());
}

void CNamedAttributes::CopyFrom(const IConstNamedAttributes& source)
{
    if (&source == static_cast<const IConstNamedAttributes*>(this))
        return;
    IConstValueIterator<const char*>* names = source.CreateNamesIterator();
    IConstValueIterator<const char*>* values = source.CreateValuesIterator();
    if (names && values)
    {
        names->First();
        values->First();
        // A source lacking either iterator adds nothing.
        while (!names->IsEnd() && !values->IsEnd())
        {
            SetValue(names->GetValue(), values->GetValue());
            names->Next();
            values->Next();
        }
    }
    delete names;
    delete values;
}

} // namespace Orrin::Containers
