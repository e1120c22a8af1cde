// The registry of named run-time objects: a name maps to a dynamic object,
// held with or without ownership, and listeners hear of every addition and
// removal. Models keep their objects in one, and scripts and skins look the
// objects up by name through it.
//
// Names are compared case-sensitively. A taken name is never replaced: the
// newcomer is refused (and deleted when it was handed over owned). Added
// listeners run after the insertion, removed listeners before the erasure, so
// a removed listener can still Find the object. Not synchronized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/containers/vector_views.h"
#include "core/events/arg_event_provider.h"
#include "core/ownership.h"
#include "core/runtime/dynamic_object.h"
#include "core/text/fnv_hash.h"

namespace Orrin::Runtime {

class IConstDynamicObjectsDictionary
{
public:
    // What listeners are told; both pointers are valid only during the call.
    struct Entry
    {
        const char* name;
        IDynamicObject* object;
    };

    // The object registered under the name, or null (also for a null name).
    virtual IDynamicObject* Find(const char* name) const = 0;
    // New iterators that the caller deletes, at their end until First(). All
    // three walk the entries in the same order, which is neither that of the
    // insertions nor that of the names. The dictionary must not change while
    // one is in use.
    virtual Containers::IIterator<IDynamicObject>* NewIterator() const = 0;
    virtual Containers::IConstIterator<IDynamicObject>* NewConstIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* NewNamesIterator() const = 0;
    virtual Core::TIArgEventProvider<Entry&>& GetAddedEventProvider() const = 0;
    virtual Core::TIArgEventProvider<Entry&>& GetRemovedEventProvider() const = 0;
    virtual ~IConstDynamicObjectsDictionary() = default;
};

class IDynamicObjectsDictionary : public virtual IConstDynamicObjectsDictionary
{
public:
    // Removes every entry, telling the removed listeners of each; owned
    // objects are deleted. Its listeners must not look names up or change
    // the dictionary.
    virtual void Clear() = 0;
    // True when the object now answers to the name. A taken name, a null name
    // or a null object gives false, and an owned object is deleted at once.
    virtual bool Add(const char* name, IDynamicObject* object, bool owned) = 0;
    // Unregisters the name and deletes the object when it was owned; an
    // unknown or null name does nothing.
    virtual void Remove(const char* name) = 0;
    // Unregisters the name without deleting the object and hands it back with
    // its ownership flag (1 owned, 0 not); the caller now decides about it.
    // Null, with `owned` untouched, for an unknown or null name.
    virtual IDynamicObject* Detach(const char* name, int& owned) = 0;
};

// Each entry is one allocation holding its holder, the FNV-1a hash of its
// name and the copy of the name; buckets chain the entries, their count a
// power of two (16 to begin with) that doubles when the entries would
// outnumber it. Growing relinks the entries by their kept hashes.
class CDynamicObjectsDictionary : public virtual IDynamicObjectsDictionary
{
public:
    using CHolder = Core::TOwnership<IDynamicObject>;

    CDynamicObjectsDictionary();
    CDynamicObjectsDictionary(const CDynamicObjectsDictionary&) = delete;
    CDynamicObjectsDictionary& operator=(const CDynamicObjectsDictionary&) = delete;
    // Clears, with notifications.
    ~CDynamicObjectsDictionary() override;

    IDynamicObject* Find(const char* name) const override;
    Containers::IIterator<IDynamicObject>* NewIterator() const override;
    Containers::IConstIterator<IDynamicObject>* NewConstIterator() const override;
    Containers::IConstValueIterator<const char*>* NewNamesIterator() const override;
    Core::TIArgEventProvider<Entry&>& GetAddedEventProvider() const override { return m_addedEvent; }
    Core::TIArgEventProvider<Entry&>& GetRemovedEventProvider() const override { return m_removedEvent; }

    void Clear() override;
    bool Add(const char* name, IDynamicObject* object, bool owned) override;
    void Remove(const char* name) override;
    IDynamicObject* Detach(const char* name, int& owned) override;

    int GetCount() const { return static_cast<int>(m_count); }
    std::size_t GetBucketCount() const { return m_bucketCount; }

private:
    struct SEntry;
    template <typename Base>
    class TWalk;

    SEntry** FindLink(const char* name, std::uint64_t hash) const;
    void Grow();
    void NotifyRemoved(const SEntry& entry);
    // Unlinks the entry of the name (after its listeners ran) and hands it
    // back, or null when the name went meanwhile.
    SEntry* Unlink(const char* name);
    static void Destroy(SEntry* entry);

    std::unique_ptr<SEntry*[]> m_buckets;
    std::size_t m_bucketCount;
    std::uint32_t m_bucketShift;
    std::size_t m_count = 0;
    // Listening does not change the dictionary: handed out from const ones.
    mutable Core::TArgEventProvider<Entry&> m_addedEvent;
    mutable Core::TArgEventProvider<Entry&> m_removedEvent;
};

} // namespace Orrin::Runtime
