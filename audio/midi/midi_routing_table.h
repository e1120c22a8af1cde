// A set of MIDI connections, each from a source endpoint to a destination
// endpoint on all channels (0) or on one (1-16). A custom-property value:
// stored, compared, cloned and recreated by class GUID like any other.
// Plug-in hosting edits it from its MIDI menus (kind 0 for the plug-in's own
// inputs and outputs, kind 1 for a hosted plug-in) by changing a clone and
// setting the clone only when the change succeeded; the table itself routes
// nothing, its users read the connections. No lock: one thread changes it.
#pragma once

#include <cstdint>
#include <list>

#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::MIDI {

class CMIDIRoutingTable : public DataModel::Objects::IDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{8AEA2701-2745-4DF5-A676-A38410DC2723}";

    class MIDIConnection : public Serialization::ISerializable
    {
    public:
        MIDIConnection() = default;
        MIDIConnection(int32_t sourceType, int32_t sourceIndex, int32_t destinationType, int32_t destinationIndex,
                       int32_t channel)
            : sourceType(sourceType),
              sourceIndex(sourceIndex),
              destinationType(destinationType),
              destinationIndex(destinationIndex),
              channel(channel)
        {
        }
        MIDIConnection(const MIDIConnection& other) = default;
        MIDIConnection& operator=(const MIDIConnection& other) = default;

        // Field by field in declaration order.
        bool operator==(const MIDIConnection& other) const;
        bool operator<(const MIDIConnection& other) const;
        bool SameEndpoints(const MIDIConnection& other) const;
        // As a pattern: -1 in a kind or index and 0 in the channel match anything.
        bool Matches(const MIDIConnection& connection) const;

        // True when all five values were written.
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // A missing value leaves its field; true when all five were read,
        // else the stream's partial flag.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;

        int32_t sourceType = -1;
        int32_t sourceIndex = -1;
        int32_t destinationType = -1;
        int32_t destinationIndex = -1;
        int32_t channel = 0;
    };

    using Connections = std::list<MIDIConnection>;

    CMIDIRoutingTable() = default;
    CMIDIRoutingTable(const CMIDIRoutingTable& other) = default;
    CMIDIRoutingTable& operator=(const CMIDIRoutingTable&) = delete;

    // This table for the class GUID, else null.
    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    IDynamicPropertyValue* Clone() const override { return new CMIDIRoutingTable(*this); }
    // The same connections in the same order, in another routing table.
    bool IsEqual(const IDynamicPropertyValue& other) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    // "connections": the count "cCount", then one object per connection,
    // "c0", "c1"..., in list order. True when every write succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // False, and nothing changes, for a negative field or a connection that
    // exists. A single channel replaces the pair's all-channels connection;
    // all channels replace every connection of the pair.
    bool AddConnection(const MIDIConnection& connection);
    // Removes every connection the pattern matches; true when any was.
    bool RemoveConnections(const MIDIConnection& pattern);

    // In ascending order of source kind, source index, destination kind,
    // destination index and channel.
    const Connections& GetConnections() const { return m_connections; }

private:
    Connections m_connections;
};

} // namespace Orrin::Audio::MIDI
