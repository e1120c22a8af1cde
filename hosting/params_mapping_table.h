// Which parameters of which hosted plug-ins each mapped skin parameter
// drives, and over which part of each hosted parameter's range. A custom
// property value: the hosting actions copy it, edit the copy and set it back;
// a saved skin state holds it and recreates it by its class GUID. Slot i
// belongs to mapped parameter i; each entry names the plug-in it belongs to
// (the hosting action's mapping index), so several hosting actions can share
// one table. No lock: one thread edits it.
#pragma once

#include <cstdint>
#include <vector>

#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::PluginHost {

class CParamsMappingTable : public DataModel::Objects::IDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}";
    // Saved counts above this are refused, and so is a table whose slots
    // together hold more entries: a crafted preset must not make the reader
    // allocate without bound.
    static constexpr int32_t kMaxSavedCount = 65536;

    // What one read may still take, shared by the slots of a table.
    struct SReadLimit
    {
        int32_t entriesLeft = kMaxSavedCount;
        // A count was out of range: the read fails and changes nothing.
        bool refused = false;
    };

    // One hosted parameter and the part of its normalized range (min to max)
    // that the mapped parameter's full range covers. -1 marks an unset index.
    class PluginParamIndex : public Serialization::ISerializable
    {
    public:
        PluginParamIndex() = default;
        PluginParamIndex(int32_t pluginPropIndex, int32_t paramIndex) : pluginPropIndex(pluginPropIndex), paramIndex(paramIndex) {}
        PluginParamIndex(const PluginParamIndex&) = default;
        PluginParamIndex& operator=(const PluginParamIndex&) = default;

        bool operator==(const PluginParamIndex& other) const;

        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // True when both indexes were read, else the stream's partial flag.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;

        int32_t pluginPropIndex = -1;
        int32_t paramIndex = -1;
        double min = 0.0;
        double max = 1.0;
    };

    // One slot: its entries in the order they were added.
    class PluginParamIndexes : public Serialization::ISerializable
    {
    public:
        PluginParamIndexes() = default;
        PluginParamIndexes(const PluginParamIndexes&) = default;
        PluginParamIndexes& operator=(const PluginParamIndexes&) = default;

        // Appends {pluginPropIndex, paramIndex, 0.0, 1.0} unless the slot
        // holds the pair already.
        void AddMapping(int32_t pluginPropIndex, int32_t paramIndex);
        // Remove the matching entries, keeping the others in order; true when
        // any was removed.
        bool RemovePluginMappings(int32_t pluginPropIndex);
        bool RemoveMapping(int32_t pluginPropIndex, int32_t paramIndex);
        bool IsEmpty() const { return m_entries.empty(); }

        int GetCount() const { return static_cast<int>(m_entries.size()); }
        PluginParamIndex& GetItem(int index) { return m_entries[static_cast<size_t>(index)]; }
        const PluginParamIndex& GetItem(int index) const { return m_entries[static_cast<size_t>(index)]; }
        bool operator==(const PluginParamIndexes& other) const { return m_entries == other.m_entries; }

        // "pCount", then "p0", "p1", ...; true when every write succeeded.
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // Reads the list form, or in a complete stream the older form of one
        // entry with its keys in the slot itself. A count out of range fails
        // and leaves the slot as it was.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    private:
        friend class CParamsMappingTable;
        // Sets `limit.refused` when a saved count is out of range.
        bool Read(const Serialization::IReadDataStream& stream, SReadLimit& limit);

        std::vector<PluginParamIndex> m_entries;
    };

    // `slotCount` empty slots (none when 0 or less).
    explicit CParamsMappingTable(int slotCount = 0);
    CParamsMappingTable(const CParamsMappingTable&) = default;
    CParamsMappingTable& operator=(const CParamsMappingTable&) = default;

    // The table for its class GUID only; null for anything else.
    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CParamsMappingTable(*this); }
    // Another table with the same slots holding the same entries in order.
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    // "map" with "mCount" and "m0", "m1", ...; answers true whatever the
    // stream answers.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A count below 0 or above kMaxSavedCount anywhere, more entries in all
    // than kMaxSavedCount, or (in a complete stream) a missing item fails the
    // read and leaves the table unchanged.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    int GetCount() const { return static_cast<int>(m_slots.size()); }
    // Kept slots unchanged, new ones empty; a negative count empties.
    void SetCount(int count);
    PluginParamIndexes& GetItem(int index) { return m_slots[static_cast<size_t>(index)]; }
    const PluginParamIndexes& GetItem(int index) const { return m_slots[static_cast<size_t>(index)]; }

private:
    class CSlotList;

    std::vector<PluginParamIndexes> m_slots;
};

} // namespace Orrin::Audio::PluginHost
