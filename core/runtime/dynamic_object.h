// Objects that answer a name with one of their facets, so code can reach an
// interface without knowing the object's class. By convention a facet is
// registered under the GUID text (in braces) of the interface it implements,
// and the caller converts the untyped pointer to that interface.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "core/ownership.h"
#include "core/runtime/type_info.h"
#include "core/text/fnv_hash.h"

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
//
// The table chains its entries through indices in one array, with a power-of-
// two bucket count and at most one member per bucket on average; each entry
// keeps the FNV-1a hash of its name, so a name is hashed once, when it is
// added, and never again as the table grows. Objects are built by the
// thousand with a handful of members each: the table, and the holders of
// members added with AddInterfaceMember, live in one allocation sized for the
// expected members.
class CDynamicObject : public virtual IDynamicObject
{
public:
    using CNameHash = Core::CFnv1aNameHash;
    using CNameEqual = Core::CNameEqual;

    CDynamicObject();
    // Starts with the next power of two >= expectedMembers buckets (at least 4).
    explicit CDynamicObject(int expectedMembers);
    CDynamicObject(const CDynamicObject&) = delete;
    CDynamicObject& operator=(const CDynamicObject&) = delete;
    ~CDynamicObject() override;

    // new CDynamicObject(expectedMembers) with its first table and holder
    // rooms in the same allocation; deleted like any other.
    static CDynamicObject* New(int expectedMembers);
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) { ::operator delete(memory); }

    // Takes the holder in every case. A null or empty name, or one already in
    // use, deletes the holder (and the object it owns) and gives false; so
    // does a null holder, which has nothing to answer with.
    bool AddMember(Core::IVoid* holder, const char* name);
    // AddMember for a name of static storage (an interface GUID text), which
    // is kept as it is instead of copied.
    bool AddStaticMember(Core::IVoid* holder, const char* staticName);
    // AddStaticMember of `member` under the GUID of Interface, in a
    // TOwnership<Interface> (or <const Interface>). The GUID's hash is worked
    // out at compile time, and the holder is built in the object's own
    // storage while the room made for the expected members lasts. A taken
    // name deletes an owned member.
    template <typename Interface>
    bool AddInterfaceMember(Interface* member, bool owned)
    {
        return AddInterfaceHolder<Interface, Interface>(member, owned);
    }
    template <typename Interface>
    bool AddInterfaceMember(const Interface* member, bool owned)
    {
        return AddInterfaceHolder<Interface, const Interface>(member, owned);
    }

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;

    std::size_t GetMemberCount() const { return m_count; }
    std::size_t GetBucketCount() const { return m_buckets; }

private:
    struct SEntry
    {
        std::uint64_t hash;
        const char* name;
        Core::IVoid* holder;
        std::uint32_t next; // index + 1 of the next entry of the bucket, 0 at its end
        std::uint8_t flags;
    };
    enum : std::uint8_t { kOwnedName = 1, kHolderInPlace = 2 };

    // Room for one holder: every TOwnership<T> has the layout of this one.
    struct alignas(Core::TOwnership<IDynamicObject>) CHolderRoom
    {
        std::byte bytes[sizeof(Core::TOwnership<IDynamicObject>)];
    };

    // An entry found for a name buffer: its address and the entry.
    struct SRecent
    {
        std::atomic<const char*> name{nullptr};
        std::atomic<const SEntry*> entry{nullptr};
    };

    template <typename Interface, typename T>
    bool AddInterfaceHolder(T* member, bool owned);
    // The entry of a name, or null.
    const SEntry* Find(const char* name) const;
    const SEntry* FindHashed(const char* name, std::uint64_t hash) const;
    // Takes the holder (and, with kOwnedName, the name); false (and both
    // freed) for a taken name.
    bool Insert(Core::IVoid* holder, const char* key, std::uint64_t hash, std::uint8_t flags);
    void FreeRefused(Core::IVoid* holder, const char* key, std::uint8_t flags);
    // Room for a holder in the object's storage, or null when it is used up.
    void* TakeHolderRoom();
    CDynamicObject(int expectedMembers, std::byte* firstBlock);
    static std::size_t FirstBlockSize(std::uint32_t buckets);
    void AllocateFirstBlock();
    void PlaceFirstBlock(std::byte* block);
    void Grow();
    std::size_t BucketOf(std::uint64_t hash) const;
    // Empties the recent entries and counts as many as there are buckets.
    void ResetRecent();

    // The first block holds the holder rooms and the first table; a table
    // outgrowing it moves to m_grownTable (the rooms stay where they are).
    // New places it after the object; otherwise it comes with the first
    // member and is owned.
    std::byte* m_firstBlock = nullptr;
    bool m_ownsFirstBlock = false;
    std::unique_ptr<std::byte[]> m_grownTable;
    SEntry* m_entries = nullptr;
    std::uint32_t* m_heads = nullptr;
    CHolderRoom* m_holderRooms = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_buckets;
    std::uint32_t m_bucketShift;
    std::uint32_t m_holderRoomCount;
    std::uint32_t m_holderRoomsUsed = 0;

    // Callers ask with the same name constants over and over, and hashing a
    // GUID text costs several times what comparing it does. So the object
    // remembers, for the last name buffers it was asked with (as many as it
    // has buckets, at most kMaxRecent), the entry each one found; a lookup
    // with one of those buffers compares its text with the entry's name and
    // hashes only when that differs (the buffer now holds another name). A
    // slot's two halves may be written by two threads at once: the text
    // comparison throws out any mismatch, so lookups from several threads
    // stay safe. Entries move only when a member is added, which is not done
    // while others look up, and the table's growth forgets them all.
    static constexpr int kMaxRecent = 16;
    mutable std::array<SRecent, kMaxRecent> m_recent;
    int m_recentCount = 0;
    mutable std::atomic<unsigned> m_recentNext{0};
};

template <typename Interface, typename T>
bool CDynamicObject::AddInterfaceHolder(T* member, bool owned)
{
    using CHolder = Core::TOwnership<T>;
    static_assert(sizeof(CHolder) <= sizeof(CHolderRoom) && alignof(CHolder) <= alignof(CHolderRoom));
    static constexpr std::uint64_t kHash = Core::Fnv1a64(GetInterfaceGUID<Interface>());
    if (void* room = TakeHolderRoom())
        return Insert(new (room) CHolder(member, owned), GetInterfaceGUID<Interface>(), kHash, kHolderInPlace);
    return Insert(new CHolder(member, owned), GetInterfaceGUID<Interface>(), kHash, 0);
}

} // namespace Orrin::Runtime
