/*
 * Maps names to objects in a chained hash table and tells listeners of additions and removals. An
 * entry is one allocation with the object's holder, the hash and the name's text. Add, Find,
 * Remove and Detach locate entries through FindLink, and the iterators walk the same chains.
 * Listeners run in the middle of these changes and may alter the table themselves, so a removal
 * checks the entry again after notifying.
 */
#include "core/runtime/dynamic_objects_dictionary.h"

#include <cstring>
#include <new>

namespace Orrin::Runtime {

namespace {

constexpr std::size_t kInitialBuckets = 16;
// Goes with the bucket count: 16 is 2^4, so the top 4 bits of the product are the index. Changing
// one means changing the other.
constexpr std::uint32_t kInitialShift = 64 - 4;

} // namespace

// The name's copy follows the entry in the same allocation.
struct CDynamicObjectsDictionary::SEntry
{
    SEntry(IDynamicObject* object, bool owned, std::uint64_t hash) : holder(object, owned), hash(hash) {}

    const char* Name() const { return reinterpret_cast<const char*>(this + 1); }

    // Entries are reached through const tables; their objects are not const.
    mutable CHolder holder;
    SEntry* next = nullptr;
    std::uint64_t hash;
};

// Walks the buckets in turn and each one's chain.
template <typename Base>
class CDynamicObjectsDictionary::TWalk : public Base
{
public:
    // A new walk stands at its end until First is called. It keeps a raw entry pointer and a
    // reference to the dictionary, so both must stay alive while it is used, and an addition that
    // grows the table can change what Next reaches.
    explicit TWalk(const CDynamicObjectsDictionary& dictionary) : m_dictionary(dictionary) {}

    bool IsEnd() const override { return !m_current; }
    void SetEnd() override { m_current = nullptr; }
    void First() override
    {
        m_bucket = 0;
        m_current = nullptr;
        SkipEmptyBuckets();
    }
    void Next() override
    {
        if (!m_current)
            return;
        m_current = m_current->next;
        if (!m_current)
        {
            ++m_bucket;
            SkipEmptyBuckets();
        }
    }

protected:
    const SEntry& Current() const { return *m_current; }

private:
    // Entered with m_current null, so running out of buckets leaves the walk at its end.
    void SkipEmptyBuckets()
    {
        for (; m_bucket < m_dictionary.m_bucketCount; ++m_bucket)
            if ((m_current = m_dictionary.m_buckets[m_bucket]))
                return;
    }

    const CDynamicObjectsDictionary& m_dictionary;
    std::size_t m_bucket = 0;
    const SEntry* m_current = nullptr;
};

namespace {

template <typename Walk>
class CObjectWalk final : public Walk
{
public:
    using Walk::Walk;
    const IDynamicObject& GetItem() const override { return *this->Current().holder.Get(); }
    IDynamicObject& GetItem() override { return *this->Current().holder.Get(); }
};

template <typename Walk>
class CConstObjectWalk final : public Walk
{
public:
    using Walk::Walk;
    const IDynamicObject& GetItem() const override { return *this->Current().holder.Get(); }
};

template <typename Walk>
class CNameWalk final : public Walk
{
public:
    using Walk::Walk;
    const char* GetValue() const override { return this->Current().Name(); }
};

} // namespace

CDynamicObjectsDictionary::CDynamicObjectsDictionary()
    : m_buckets(new SEntry*[kInitialBuckets]()), m_bucketCount(kInitialBuckets), m_bucketShift(kInitialShift)
{
}

CDynamicObjectsDictionary::~CDynamicObjectsDictionary()
{
    Clear();
}

// Answers the pointer that leads to the entry, a bucket head or the previous entry's next, or else
// the null one ending the chain. Add writes a new entry there and Unlink bypasses one, with no
// special case for the head.
CDynamicObjectsDictionary::SEntry** CDynamicObjectsDictionary::FindLink(const char* name, std::uint64_t hash) const
{
    // Fibonacci mixing spreads every bit of the hash over the bucket index.
    SEntry** link = &m_buckets[(hash * 0x9E3779B97F4A7C15ull) >> m_bucketShift];
    for (; *link; link = &(*link)->next)
        if ((*link)->hash == hash && std::strcmp((*link)->Name(), name) == 0)
            break;
    return link;
}

IDynamicObject* CDynamicObjectsDictionary::Find(const char* name) const
{
    if (!name)
        return nullptr;
    const SEntry* entry = *FindLink(name, Core::Fnv1a64(name));
    return entry ? entry->holder.Get() : nullptr;
}

Containers::IIterator<IDynamicObject>* CDynamicObjectsDictionary::NewIterator() const
{
    return new CObjectWalk<TWalk<Containers::IIterator<IDynamicObject>>>(*this);
}

Containers::IConstIterator<IDynamicObject>* CDynamicObjectsDictionary::NewConstIterator() const
{
    return new CConstObjectWalk<TWalk<Containers::IConstIterator<IDynamicObject>>>(*this);
}

Containers::IConstValueIterator<const char*>* CDynamicObjectsDictionary::NewNamesIterator() const
{
    return new CNameWalk<TWalk<Containers::IConstValueIterator<const char*>>>(*this);
}

void CDynamicObjectsDictionary::Destroy(SEntry* entry)
{
    // The memory came from raw operator new with the text behind the entry, so destruction and
    // release are separate steps.
    entry->~SEntry();
    ::operator delete(entry);
}

void CDynamicObjectsDictionary::Clear()
{
    // Listeners hear of an entry while it can still be found; those already
    // told of have left the table.
    for (std::size_t bucket = 0; bucket < m_bucketCount; ++bucket)
    {
        while (SEntry* entry = m_buckets[bucket])
        {
            NotifyRemoved(*entry);
            if (m_buckets[bucket] != entry)
                continue; // a listener removed it meanwhile
            // Unlinked before it is destroyed, so code run by the object's destructor no longer
            // finds it.
            m_buckets[bucket] = entry->next;
            --m_count;
            Destroy(entry);
        }
    }
}

void CDynamicObjectsDictionary::Grow()
{
    const std::size_t count = m_bucketCount * 2;
    // Allocated before any entry moves; if this throws, the table is still whole.
    std::unique_ptr<SEntry*[]> buckets(new SEntry*[count]());
    // One bit less of shift doubles the index range: from 16 to 32 buckets it falls from 60 to 59.
    const std::uint32_t shift = m_bucketShift - 1;
    for (std::size_t bucket = 0; bucket < m_bucketCount; ++bucket)
    {
        while (SEntry* entry = m_buckets[bucket])
        {
            m_buckets[bucket] = entry->next;
            SEntry*& head = buckets[(entry->hash * 0x9E3779B97F4A7C15ull) >> shift];
            entry->next = head;
            head = entry;
        }
    }
    m_buckets = std::move(buckets);
    m_bucketCount = count;
    m_bucketShift = shift;
}

bool CDynamicObjectsDictionary::Add(const char* name, IDynamicObject* object, bool owned)
{
    // A null name could never be found again, and an entry without an object
    // has nothing to iterate over: both are refused like a taken name.
    if (!name || !object)
    {
        if (owned)
            delete object;
        return false;
    }
    const std::uint64_t hash = Core::Fnv1a64(name);
    SEntry** link = FindLink(name, hash);
    if (*link)
    {
        if (owned)
            delete object;
        return false;
    }
    const std::size_t length = std::strlen(name) + 1;
    void* memory = ::operator new(sizeof(SEntry) + length);
    auto* entry = new (memory) SEntry(object, owned, hash);
    std::memcpy(reinterpret_cast<char*>(entry + 1), name, length);
    // Keeps at most one entry per bucket on average: the 17th entry turns 16 buckets into 32.
    if (m_count + 1 > m_bucketCount)
    {
        Grow();
        // Grow relinks the chains and frees the old bucket array, so the earlier link is no longer
        // valid.
        link = FindLink(name, hash);
    }
    *link = entry;
    ++m_count;
    Entry added{entry->Name(), object};
    // The entry is linked and counted by now, so listeners can find it. One may even remove it;
    // the result is still true.
    m_addedEvent.Notify(added);
    return true;
}

void CDynamicObjectsDictionary::Remove(const char* name)
{
    if (!name)
        return;
    const SEntry* entry = *FindLink(name, Core::Fnv1a64(name));
    if (!entry)
        return;
    NotifyRemoved(*entry);
    // Null when a listener removed the entry during the notification; it is then already
    // destroyed.
    if (SEntry* unlinked = Unlink(name))
        Destroy(unlinked);
}

IDynamicObject* CDynamicObjectsDictionary::Detach(const char* name, int& owned)
{
    if (!name)
        return nullptr;
    const SEntry* entry = *FindLink(name, Core::Fnv1a64(name));
    if (!entry)
        return nullptr;
    // Read before listeners run, since one may destroy the entry. A null or unknown name leaves
    // `owned` untouched.
    owned = entry->holder.GetMode();
    IDynamicObject* object = entry->holder.Get();
    NotifyRemoved(*entry);
    SEntry* unlinked = Unlink(name);
    if (!unlinked)
        return nullptr; // a listener removed it meanwhile
    // Makes the holder let go first, so that destroying the entry does not take an owned object
    // with it.
    unlinked->holder.Release();
    Destroy(unlinked);
    return object;
}

void CDynamicObjectsDictionary::NotifyRemoved(const SEntry& entry)
{
    // The name points into the entry, so a listener that needs it after the removal must copy it.
    Entry removed{entry.Name(), entry.holder.Get()};
    m_removedEvent.Notify(removed);
}

// Takes the entry out without destroying it; the caller has to pass it to Destroy.
CDynamicObjectsDictionary::SEntry* CDynamicObjectsDictionary::Unlink(const char* name)
{
    // Looked up again: a listener may have changed the table meanwhile.
    SEntry** link = FindLink(name, Core::Fnv1a64(name));
    SEntry* entry = *link;
    if (!entry)
        return nullptr;
    *link = entry->next;
    --m_count;
    return entry;
}

} // namespace Orrin::Runtime
