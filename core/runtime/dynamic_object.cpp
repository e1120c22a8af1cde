/*
 * Keeps a hash table from names to holders and answers a name with the pointer its holder gives.
 * Adding goes through Insert, which refuses a taken name, makes room and links the entry at the
 * head of its bucket's chain. Looking up goes through Find, which tries recently used name buffers
 * before it hashes the text. Entries, bucket heads and the first holders start out in one block;
 * Grow moves only the entries and heads out of it, so holder addresses stay valid.
 */
#include "core/runtime/dynamic_object.h"

#include <algorithm>
#include <cstring>

namespace Orrin::Runtime {

namespace {

// With at least 4 buckets the shift is 62 or less; a single bucket would make it 64, which is
// undefined for a 64-bit value.
constexpr std::uint32_t kMinimumBuckets = 4;

std::uint32_t InitialBuckets(int expectedMembers)
{
    // Doubling keeps the count a power of two: 5 expected members give 8 buckets, 0 or a negative
    // number gives 4.
    std::uint32_t buckets = kMinimumBuckets;
    while (buckets < static_cast<std::uint32_t>(expectedMembers > 0 ? expectedMembers : 0))
        buckets <<= 1;
    return buckets;
}

std::uint32_t Log2(std::uint32_t powerOfTwo)
{
    std::uint32_t log = 0;
    while ((1u << log) < powerOfTwo)
        ++log;
    return log;
}

} // namespace

CDynamicObject::CDynamicObject() : CDynamicObject(0) {}

CDynamicObject::CDynamicObject(int expectedMembers)
    : m_buckets(InitialBuckets(expectedMembers)), m_bucketShift(64 - Log2(m_buckets)), m_holderRoomCount(m_buckets)
{
    ResetRecent();
}

CDynamicObject::CDynamicObject(int expectedMembers, std::byte* firstBlock) : CDynamicObject(expectedMembers)
{
    PlaceFirstBlock(firstBlock);
}

CDynamicObject* CDynamicObject::New(int expectedMembers)
{
    const std::size_t block = FirstBlockSize(InitialBuckets(expectedMembers));
    // The block starts right behind the object, so the object's size has to end on a boundary that
    // suits the entries.
    static_assert(sizeof(CDynamicObject) % alignof(SEntry) == 0 && alignof(CHolderRoom) <= alignof(CDynamicObject));
    void* memory = ::operator new(sizeof(CDynamicObject) + block);
    return ::new (memory) CDynamicObject(expectedMembers, static_cast<std::byte*>(memory) + sizeof(CDynamicObject));
}

CDynamicObject::~CDynamicObject()
{
    for (std::uint32_t i = 0; i < m_count; ++i)
    {
        SEntry& entry = m_entries[i];
        // A holder in a room is only destructed, since its memory belongs to the first block.
        if (entry.flags & kHolderInPlace)
            entry.holder->~IVoid();
        else
            delete entry.holder;
        if (entry.flags & kOwnedName)
            delete[] entry.name;
    }
    if (m_ownsFirstBlock)
        delete[] m_firstBlock;
}

void CDynamicObject::ResetRecent()
{
    m_recentCount = static_cast<int>(std::min<std::uint32_t>(m_buckets, kMaxRecent));
    for (SRecent& recent : m_recent)
    {
        recent.name.store(nullptr, std::memory_order_relaxed);
        recent.entry.store(nullptr, std::memory_order_relaxed);
    }
}

std::size_t CDynamicObject::BucketOf(std::uint64_t hash) const
{
    // Fibonacci mixing: the top bits of the product depend on every bit of
    // the hash, which the low bits of FNV-1a alone do not spread as well.
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> m_bucketShift);
}

const CDynamicObject::SEntry* CDynamicObject::FindHashed(const char* name, std::uint64_t hash) const
{
    // Before the first member the block may not exist, and m_heads would be null.
    if (!m_count)
        return nullptr;
    // Links hold index + 1 so that 0 can end a chain: a head of 3 means m_entries[2].
    for (std::uint32_t i = m_heads[BucketOf(hash)]; i; i = m_entries[i - 1].next)
    {
        const SEntry& entry = m_entries[i - 1];
        if (entry.hash == hash && std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}

const CDynamicObject::SEntry* CDynamicObject::Find(const char* name) const
{
    if (!name)
        return nullptr;
    int slot = -1;
    for (int i = 0; i < m_recentCount; ++i)
    {
        if (m_recent[i].name.load(std::memory_order_relaxed) != name)
            continue;
        // Names are unique, so an entry whose name has the same text is the one.
        const SEntry* entry = m_recent[i].entry.load(std::memory_order_relaxed);
        if (entry && std::strcmp(entry->name, name) == 0)
            return entry;
        // The address is known but its text or entry no longer fits, so this slot is refilled
        // instead of spending a second one on the same buffer.
        slot = i;
        break;
    }
    const SEntry* entry = FindHashed(name, Core::Fnv1a64(name));
    if (!entry)
        return nullptr;
    if (slot < 0)
    {
        // Round robin; two threads that pick the same slot at once only cost
        // each other a later hash.
        const unsigned next = m_recentNext.load(std::memory_order_relaxed);
        m_recentNext.store(next + 1, std::memory_order_relaxed);
        slot = static_cast<int>(next % static_cast<unsigned>(m_recentCount));
    }
    m_recent[slot].entry.store(entry, std::memory_order_relaxed);
    m_recent[slot].name.store(name, std::memory_order_relaxed);
    return entry;
}

std::size_t CDynamicObject::FirstBlockSize(std::uint32_t buckets)
{
    // As many holder rooms as buckets, the entries, then the bucket heads.
    return (sizeof(CHolderRoom) + sizeof(SEntry) + sizeof(std::uint32_t)) * buckets;
}

void CDynamicObject::PlaceFirstBlock(std::byte* block)
{
    const std::size_t rooms = sizeof(CHolderRoom) * m_holderRoomCount;
    const std::size_t entries = sizeof(SEntry) * m_buckets;
    m_firstBlock = block;
    m_holderRooms = reinterpret_cast<CHolderRoom*>(block);
    m_entries = reinterpret_cast<SEntry*>(block + rooms);
    m_heads = reinterpret_cast<std::uint32_t*>(block + rooms + entries);
    // Only the heads need clearing: entries from m_count on are not read.
    std::fill_n(m_heads, m_buckets, 0u);
}

void CDynamicObject::AllocateFirstBlock()
{
    PlaceFirstBlock(new std::byte[FirstBlockSize(m_buckets)]);
    m_ownsFirstBlock = true;
}

void* CDynamicObject::TakeHolderRoom()
{
    if (!m_firstBlock)
        AllocateFirstBlock();
    // Rooms do not grow with the table; once they are used up the caller puts the holder on the
    // heap.
    return m_holderRoomsUsed < m_holderRoomCount ? &m_holderRooms[m_holderRoomsUsed++] : nullptr;
}

void CDynamicObject::Grow()
{
    const std::uint32_t buckets = m_buckets * 2;
    const std::size_t entries = sizeof(SEntry) * buckets;
    std::unique_ptr<std::byte[]> table(new std::byte[entries + sizeof(std::uint32_t) * buckets]);
    auto* newEntries = reinterpret_cast<SEntry*>(table.get());
    auto* newHeads = reinterpret_cast<std::uint32_t*>(table.get() + entries);
    std::copy_n(m_entries, m_count, newEntries);
    std::fill_n(newHeads, buckets, 0u);
    m_buckets = buckets;
    // One bit less of shift lets in one more hash bit: from 4 to 8 buckets it falls from 62 to 61.
    // BucketOf reads this field, so it has to change before the relinking.
    m_bucketShift -= 1;
    // Relinked with the kept hashes; the names are not read again.
    for (std::uint32_t i = 0; i < m_count; ++i)
    {
        std::uint32_t& head = newHeads[BucketOf(newEntries[i].hash)];
        newEntries[i].next = head;
        head = i + 1;
    }
    m_entries = newEntries;
    m_heads = newHeads;
    // Frees an earlier grown table, whose entries have been copied by now. The first block stays,
    // as holders may live in it.
    m_grownTable = std::move(table);
    ResetRecent();
}

void CDynamicObject::FreeRefused(Core::IVoid* holder, const char* key, std::uint8_t flags)
{
    if (flags & kHolderInPlace)
    {
        holder->~IVoid();
        // The room last taken is given back.
        if (reinterpret_cast<CHolderRoom*>(holder) == &m_holderRooms[m_holderRoomsUsed - 1])
            --m_holderRoomsUsed;
    }
    else
        delete holder;
    if (flags & kOwnedName)
        delete[] key;
}

bool CDynamicObject::Insert(Core::IVoid* holder, const char* key, std::uint64_t hash, std::uint8_t flags)
{
    if (FindHashed(key, hash))
    {
        FreeRefused(holder, key, flags);
        return false;
    }
    if (!m_firstBlock)
        AllocateFirstBlock();
    else if (m_count == m_buckets)
        Grow();
    // Taken after Grow, which replaces both the heads and the shift.
    std::uint32_t& head = m_heads[BucketOf(hash)];
    m_entries[m_count] = SEntry{hash, key, holder, head, flags};
    // The new count is the entry's index + 1, the form links use: the first member sits at index 0
    // and its head becomes 1.
    head = ++m_count;
    return true;
}

bool CDynamicObject::AddMember(Core::IVoid* holder, const char* name)
{
    if (!holder || !name || !*name)
    {
        delete holder;
        return false;
    }
    const std::size_t length = std::strlen(name) + 1;
    char* copy = new char[length];
    std::memcpy(copy, name, length);
    return Insert(holder, copy, Core::Fnv1a64(copy), kOwnedName);
}

bool CDynamicObject::AddStaticMember(Core::IVoid* holder, const char* staticName)
{
    if (!holder || !staticName || !*staticName)
    {
        delete holder;
        return false;
    }
    // Flags 0 mean the destructor deletes the holder as a heap object and leaves the name alone.
    return Insert(holder, staticName, Core::Fnv1a64(staticName), 0);
}

const void* CDynamicObject::GetConstMember(const char* name) const
{
    const SEntry* entry = Find(name);
    if (!entry)
        return nullptr;
    const Core::IVoid* holder = entry->holder;
    return holder->GetVoid();
}

void* CDynamicObject::GetMember(const char* name)
{
    const SEntry* entry = Find(name);
    return entry ? entry->holder->GetVoid() : nullptr;
}

} // namespace Orrin::Runtime
