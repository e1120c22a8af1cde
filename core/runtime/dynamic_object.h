// Objects that answer a name with one of their facets, so code can reach an
// interface without knowing the object's class. By convention a facet is
// registered under the GUID text (in braces) of the interface it implements,
// and the caller converts the untyped pointer to that interface.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include <boost/unordered_map.hpp>

#include "core/text/fnv_hash.h"
#include "core/ownership.h"

namespace Orrin::Runtime {

class IDynamicObject
{
public:
    // Both return a pointer owned by the object, or null for an unknown name.
    virtual const void* GetConstMember(const char* name) const = 0;
    virtual void* GetMember(const char* name) = 0;
    virtual ~IDynamicObject() = default;
};

// Members are added by the code that builds the object and stay until it is
// destroyed; each sits in a holder (a TOwnership of its interface) that the
// dynamic object owns, so owned members die with it and others survive.
class CDynamicObject : public virtual IDynamicObject
{
public:
    // Pointer keys on 64-bit targets make Boost pick power-of-two bucket
    // counts (at least 4), which the sizing below relies on.
    using CMemberTable = boost::unordered_map<const char*, Core::IVoid*, Core::CFnv1aNameHash, Core::CNameEqual>;

    CDynamicObject();
    // Starts with the next power of two >= expectedMembers buckets (at least 4).
    explicit CDynamicObject(int expectedMembers);
    CDynamicObject(const CDynamicObject&) = delete;
    CDynamicObject& operator=(const CDynamicObject&) = delete;
    ~CDynamicObject() override;

    // Takes the holder in every case. A null or empty name, or one already in
    // use, deletes the holder (and the object it owns) and gives false; so
    // does a null holder, which has nothing to answer with.
    bool AddMember(Core::IVoid* holder, const char* name);
    // AddMember for a name of static storage (an interface GUID text), which
    // is kept as it is: objects are built by the thousand with the same few
    // names, and a copy of each would cost an allocation.
    bool AddStaticMember(Core::IVoid* holder, const char* staticName);

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;

    std::size_t GetMemberCount() const { return m_members.size(); }
    std::size_t GetBucketCount() const { return m_members.bucket_count(); }

private:
    using CEntry = CMemberTable::value_type;

    // An entry found for a name buffer: its address and the entry.
    struct SRecent
    {
        std::atomic<const char*> name{nullptr};
        std::atomic<const CEntry*> entry{nullptr};
    };

    // The entry of a name, or null.
    const CEntry* Find(const char* name) const;
    // Takes the holder; false (and the holder deleted) for a taken name.
    bool Insert(Core::IVoid* holder, const char* key);
    // Empties the recent entries and counts as many as there are buckets.
    void ResetRecent();

    // Keys are static texts or the copies in m_ownedNames.
    CMemberTable m_members;
    std::vector<std::unique_ptr<char[]>> m_ownedNames;
    // Callers ask with the same name constants over and over, and hashing a
    // GUID text costs several times what comparing it does. So the object
    // remembers, for the last name buffers it was asked with (as many as it
    // has buckets, at most kMaxRecent), the entry each one found; a lookup
    // with one of those buffers compares its text with the entry's name and
    // hashes only when that differs (the buffer now holds another name). A
    // slot's two halves may be written by two threads at once: the text
    // comparison throws out any mismatch, so lookups from several threads
    // stay safe. Entries never move (the table's nodes survive rehashing).
    // Kept in the object: they are made by the thousand, and each would
    // otherwise cost one more allocation.
    static constexpr int kMaxRecent = 16;
    mutable std::array<SRecent, kMaxRecent> m_recent;
    int m_recentCount = 0;
    mutable std::atomic<unsigned> m_recentNext{0};
};

} // namespace Orrin::Runtime
