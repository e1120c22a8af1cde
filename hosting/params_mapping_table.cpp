/*
 * Edits, compares and serializes the slots of a mapping table. Saved data nests: the table writes
 * one object holding a counted list of slots, each slot holds a counted list of entries, and both
 * levels share the same two list helpers. Reading hands one SReadLimit from the table's list down
 * to each slot, so the entry budget spans the whole table and a refusal inside a slot also stops
 * the outer loop. The public slot and table reads work on copies and swap them in at the end, so a
 * rejected read leaves the old content.
 */
#include "hosting/params_mapping_table.h"

#include <algorithm>
#include <string>

#include "core/runtime/objects_factory_registry.h"
#include "core/text/fnv_hash.h"

namespace Orrin::Audio::PluginHost {

namespace {

// Saved data is looked up by these exact strings; after a change, values written under the old key
// would no longer be found.
constexpr const char* kMapKey = "map";
constexpr const char* kPluginPropIndexKey = "pluginPropIndex";
constexpr const char* kParamIndexKey = "paramIndex";
constexpr const char* kMinKey = "min";
constexpr const char* kMaxKey = "max";

std::string ItemName(const char* prefix, int index)
{
    // Prefix "m" and index 3 give "m3".
    return prefix + std::to_string(index);
}

// Reads a counted list (prefix + "Count", then prefix + index) into `items`
// through `readItem(stream, name, item)`. A present count reads the items in
// turn, each over the current item at its place or a new one, and the list
// becomes what was read. Without a count a partial stream has the current
// items read in place (false), a complete one changes nothing (false). A
// count out of range, or above what `entriesLeft` (when given) still allows,
// sets `limit.refused`; in a complete stream the first missing item ends the
// read (false): either way the caller drops what was read.
template <typename T, typename ReadItem>
bool ReadCountedList(const Serialization::IReadDataStream& stream, const char* prefix, std::vector<T>& items,
                     CParamsMappingTable::SReadLimit& limit, int32_t* entriesLeft, ReadItem readItem)
{
    const bool partial = stream.IsPartialData();
    int32_t count = 0;
    if (!stream.ReadInt32((std::string(prefix) + "Count").c_str(), count))
    {
        if (!partial)
            return false;
        // Results are ignored here: an item absent from a partial stream is no failure.
        for (size_t i = 0; i < items.size(); ++i)
            readItem(stream, ItemName(prefix, static_cast<int>(i)).c_str(), items[i]);
        return false;
    }
    // The budget shrinks from list to list: after slots with 65000 entries in all, 536 are left,
    // so a slot announcing 600 is refused although 600 alone is within kMaxSavedCount.
    if (count < 0 || count > CParamsMappingTable::kMaxSavedCount || (entriesLeft && count > *entriesLeft))
    {
        limit.refused = true;
        return false;
    }
    if (entriesLeft)
        *entriesLeft -= count;
    // Grown item by item: the count alone allocates nothing.
    std::vector<T> read;
    bool all = true;
    // Testing the flag each turn ends the loop once a nested list was refused, even in a partial
    // stream, where a failed item alone does not stop it.
    for (int32_t i = 0; i < count && !limit.refused; ++i)
    {
        // Starting from the current item lets a partial stream change single fields. With 3
        // current items and a count of 5, items 0 to 2 start as copies, and 3 and 4 as defaults.
        T item = static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : T();
        if (!readItem(stream, ItemName(prefix, i).c_str(), item))
        {
            // A partial stream still appends the item below, so the ones after it keep their
            // index.
            all = false;
            if (!partial)
                return false;
        }
        read.push_back(std::move(item));
    }
    items.swap(read);
    return all || partial;
}

template <typename T>
bool WriteCountedList(Serialization::IWriteDataStream& stream, const char* prefix, const std::vector<T>& items)
{
    const int32_t count = static_cast<int32_t>(items.size());
    bool all = stream.WriteInt32((std::string(prefix) + "Count").c_str(), count);
    // The write stands left of the &&, so the remaining items are still written after one fails.
    for (int32_t i = 0; i < count; ++i)
        all = stream.WriteObject(ItemName(prefix, i).c_str(), items[static_cast<size_t>(i)]) && all;
    return all;
}

// Initializing this constant performs the registration at static initialization; its value is not
// read, hence maybe_unused.
[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CParamsMappingTable, DataModel::Objects::IDynamicPropertyValue>();

} // namespace

// The slot list as the nested "map" object.
class CParamsMappingTable::CSlotList : public Serialization::ISerializable
{
public:
    // Keeps a reference, so reads change the caller's vector directly and it must outlive this
    // object.
    explicit CSlotList(std::vector<PluginParamIndexes>& slots) : m_slots(slots) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return WriteCountedList(stream, "m", m_slots);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        // Null for the budget: the number of slots is capped by kMaxSavedCount alone and does not
        // use up entries.
        return ReadCountedList(stream, "m", m_slots, limit, nullptr,
                               [this](const Serialization::IReadDataStream& s, const char* name,
                                      PluginParamIndexes& slot) {
                                   // The wrapper carries the shared limit into the slot. Reading
                                   // the slot through its own DeSerialize would start a new limit
                                   // each time, and the total over all slots would go unchecked.
                                   CSlotReader reader(slot, limit);
                                   return s.ReadObject(name, reader);
                               });
    }

    SReadLimit limit;

private:
    // A slot read as a nested object, sharing its list's limit.
    class CSlotReader : public Serialization::IDeSerialize
    {
    public:
        CSlotReader(PluginParamIndexes& slot, SReadLimit& limit) : m_slot(slot), m_limit(limit) {}
        bool DeSerialize(const Serialization::IReadDataStream& stream) override
        {
            return m_slot.Read(stream, m_limit);
        }

    private:
        PluginParamIndexes& m_slot;
        SReadLimit& m_limit;
    };

    std::vector<PluginParamIndexes>& m_slots;
};


bool CParamsMappingTable::PluginParamIndex::operator==(const PluginParamIndex& other) const
{
    // The bounds compare exactly, without a tolerance.
    return pluginPropIndex == other.pluginPropIndex && paramIndex == other.paramIndex && min == other.min &&
           max == other.max;
}

bool CParamsMappingTable::PluginParamIndex::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32(kPluginPropIndexKey, pluginPropIndex);
    all = stream.WriteInt32(kParamIndexKey, paramIndex) && all;
    all = stream.WriteDouble(kMinKey, min) && all;
    all = stream.WriteDouble(kMaxKey, max) && all;
    return all;
}

bool CParamsMappingTable::PluginParamIndex::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool indexes = stream.ReadInt32(kPluginPropIndexKey, pluginPropIndex);
    indexes = stream.ReadInt32(kParamIndexKey, paramIndex) && indexes;
    // In a complete stream a missing bound is reset, since the entry may have begun as a copy of
    // the current one at its place: a former min of 0.25 becomes 0.0 instead of surviving.
    if (!stream.ReadDouble(kMinKey, min) && !partial)
        min = 0.0;
    if (!stream.ReadDouble(kMaxKey, max) && !partial)
        max = 1.0;
    return indexes || partial;
}

void CParamsMappingTable::PluginParamIndexes::AddMapping(int32_t pluginPropIndex, int32_t paramIndex)
{
    // The range plays no part in the match, so adding a known pair again keeps its edited min and
    // max.
    for (const PluginParamIndex& entry : m_entries)
        if (entry.pluginPropIndex == pluginPropIndex && entry.paramIndex == paramIndex)
            return;
    m_entries.emplace_back(pluginPropIndex, paramIndex);
}

bool CParamsMappingTable::PluginParamIndexes::RemovePluginMappings(int32_t pluginPropIndex)
{
    const size_t before = m_entries.size();
    std::erase_if(m_entries, [&](const PluginParamIndex& e) { return e.pluginPropIndex == pluginPropIndex; });
    return m_entries.size() != before;
}

bool CParamsMappingTable::PluginParamIndexes::RemoveMapping(int32_t pluginPropIndex, int32_t paramIndex)
{
    const size_t before = m_entries.size();
    // Reading does not filter duplicates as AddMapping does, so a pair can occur more than once;
    // all its matches go.
    std::erase_if(m_entries, [&](const PluginParamIndex& e) {
        return e.pluginPropIndex == pluginPropIndex && e.paramIndex == paramIndex;
    });
    return m_entries.size() != before;
}

bool CParamsMappingTable::PluginParamIndexes::Serialize(Serialization::IWriteDataStream& stream) const
{
    return WriteCountedList(stream, "p", m_entries);
}

bool CParamsMappingTable::PluginParamIndexes::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // A slot read on its own gets a fresh limit with the full entry budget.
    SReadLimit limit;
    PluginParamIndexes read(*this);
    const bool result = read.Read(stream, limit);
    if (limit.refused || !result)
        return false;
    m_entries.swap(read.m_entries);
    return result;
}

bool CParamsMappingTable::PluginParamIndexes::Read(const Serialization::IReadDataStream& stream, SReadLimit& limit)
{
    const bool partial = stream.IsPartialData();
    if (!partial)
    {
        // The older form: one entry whose keys sit in the slot itself.
        PluginParamIndex entry;
        // Both indexes must be present for this form; otherwise reading goes on with the counted
        // list.
        bool indexes = stream.ReadInt32(kPluginPropIndexKey, entry.pluginPropIndex);
        indexes = stream.ReadInt32(kParamIndexKey, entry.paramIndex) && indexes;
        stream.ReadDouble(kMinKey, entry.min);
        stream.ReadDouble(kMaxKey, entry.max);
        if (indexes)
        {
            m_entries.clear();
            // An unset index stands for an empty slot: saved indexes -1 and 3 clear the entries
            // and still count as a successful read.
            if (entry.pluginPropIndex != -1 && entry.paramIndex != -1)
                m_entries.push_back(entry);
            return true;
        }
    }
    const bool listRead = ReadCountedList(stream, "p", m_entries, limit, &limit.entriesLeft,
                                          [](const Serialization::IReadDataStream& s, const char* name,
                                             PluginParamIndex& entry) { return s.ReadObject(name, entry); });
    // The list form can also express an empty slot as one unset entry. This holds only for a lone
    // entry; among several, an unset one stays.
    if (m_entries.size() == 1 && (m_entries[0].pluginPropIndex == -1 || m_entries[0].paramIndex == -1))
        m_entries.clear();
    // In a partial stream this is true even after a refused count, so callers must test
    // limit.refused as well.
    return listRead || partial;
}

CParamsMappingTable::CParamsMappingTable(int slotCount)
{
    SetCount(slotCount);
}

void CParamsMappingTable::SetCount(int count)
{
    // Clamped before the cast, because -1 as size_t would be the largest possible size.
    m_slots.resize(static_cast<size_t>(std::max(count, 0)));
}

const void* CParamsMappingTable::GetConstMember(const char* name) const
{
    return name && Core::CNameEqual{}(name, kClassGUID) ? this : nullptr;
}

void* CParamsMappingTable::GetMember(const char* name)
{
    return name && Core::CNameEqual{}(name, kClassGUID) ? this : nullptr;
}

bool CParamsMappingTable::IsEqual(const DataModel::Objects::IDynamicPropertyValue& other) const
{
    // The GUID lookup serves as the type check: a null answer makes the tables unequal. This class
    // returns its own `this` as the void pointer, so the cast back is exact.
    const auto* table = static_cast<const CParamsMappingTable*>(other.GetConstMember(kClassGUID));
    return table && table->m_slots == m_slots;
}

bool CParamsMappingTable::Serialize(Serialization::IWriteDataStream& stream) const
{
    // CSlotList takes a mutable reference because it also reads; its Serialize leaves the slots
    // unchanged, so the cast does not break constness here.
    CSlotList list(const_cast<std::vector<PluginParamIndexes>&>(m_slots));
    stream.WriteObject(kMapKey, list);
    return true;
}

bool CParamsMappingTable::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // Read into a copy so that a refused or failed read leaves the table whole.
    std::vector<PluginParamIndexes> slots(m_slots);
    CSlotList list(slots);
    const bool read = stream.ReadObject(kMapKey, list);
    // The refusal is tested apart from the result, since a partial stream otherwise succeeds even
    // when ReadObject answers false.
    if (list.limit.refused || !(read || stream.IsPartialData()))
        return false;
    m_slots.swap(slots);
    return true;
}

} // namespace Orrin::Audio::PluginHost
