/*
 * Keeps a sorted list of connections and settles conflicts between all-channels and single-channel
 * entries as they are added. Removal takes a pattern with wildcards, and both adding and loading
 * sort the list again. Because of that common order, IsEqual can compare two lists element by
 * element, whatever order their connections were added in. A static initialiser at the end
 * registers the class with the object factory.
 */
#include "audio/midi/midi_routing_table.h"

#include <tuple>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/container_serializers.h"
#include "core/text/fnv_hash.h"

namespace Orrin::Audio::MIDI {

namespace {

using Connection = CMIDIRoutingTable::MIDIConnection;

// A tuple of references, so no field is copied, but it must not outlive the connection. Tuples
// compare lexicographically, so the order given here is the sort order of the table, and a field
// added here affects equality, the duplicate check and sorting at once.
auto Fields(const Connection& connection)
{
    return std::tie(connection.sourceType, connection.sourceIndex, connection.destinationType,
                    connection.destinationIndex, connection.channel);
}

bool Matches(int32_t pattern, int32_t value, int32_t any)
{
    return pattern == any || pattern == value;
}

constexpr const char* kConnections = "connections";
constexpr const char* kElement = "c";

} // namespace

bool Connection::operator==(const MIDIConnection& other) const
{
    return Fields(*this) == Fields(other);
}

bool Connection::operator<(const MIDIConnection& other) const
{
    return Fields(*this) < Fields(other);
}

bool Connection::SameEndpoints(const MIDIConnection& other) const
{
    return sourceType == other.sourceType && sourceIndex == other.sourceIndex &&
           destinationType == other.destinationType && destinationIndex == other.destinationIndex;
}

// Wildcards count only on this side, the pattern: a pattern with channel 3 does not match a stored
// channel 0, although that connection covers all channels. The MIDI:: prefix is needed because
// this member hides the helper of the same name.
bool Connection::Matches(const MIDIConnection& connection) const
{
    return MIDI::Matches(sourceType, connection.sourceType, -1) &&
           MIDI::Matches(sourceIndex, connection.sourceIndex, -1) &&
           MIDI::Matches(destinationType, connection.destinationType, -1) &&
           MIDI::Matches(destinationIndex, connection.destinationIndex, -1) &&
           MIDI::Matches(channel, connection.channel, 0);
}

bool Connection::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32("sourceType", sourceType);
    // The call stands left of && so that an earlier failure does not skip the remaining values;
    // the reads below do the same.
    all = stream.WriteInt32("sourceIndex", sourceIndex) && all;
    all = stream.WriteInt32("destinationType", destinationType) && all;
    all = stream.WriteInt32("destinationIndex", destinationIndex) && all;
    all = stream.WriteInt32("channel", channel) && all;
    return all;
}

bool Connection::DeSerialize(const Serialization::IReadDataStream& stream)
{
    bool all = stream.ReadInt32("sourceType", sourceType);
    all = stream.ReadInt32("sourceIndex", sourceIndex) && all;
    all = stream.ReadInt32("destinationType", destinationType) && all;
    all = stream.ReadInt32("destinationIndex", destinationIndex) && all;
    all = stream.ReadInt32("channel", channel) && all;
    return all || stream.IsPartialData();
}

const void* CMIDIRoutingTable::GetConstMember(const char* name) const
{
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<const IDynamicPropertyValue*>(this);
    // The cast above to the interface comes before the conversion to a void pointer, because
    // IsEqual casts the pointer back to exactly that type.
    return nullptr;
}

void* CMIDIRoutingTable::GetMember(const char* name)
{
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<IDynamicPropertyValue*>(this);
    return nullptr;
}

bool CMIDIRoutingTable::IsEqual(const IDynamicPropertyValue& other) const
{
    const auto* value = static_cast<const IDynamicPropertyValue*>(other.GetConstMember(kClassGUID));
    // A null value stays null through dynamic_cast, so a value without this class GUID compares as
    // unequal.
    const auto* table = dynamic_cast<const CMIDIRoutingTable*>(value);
    return table && table->m_connections == m_connections;
}

bool CMIDIRoutingTable::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteObject(kConnections, Serialization::TStdContainerSerializer<Connections>(m_connections, kElement));
}

bool CMIDIRoutingTable::DeSerialize(const Serialization::IReadDataStream& stream)
{
    Serialization::TStdContainerDeSerializer<Connections> reader(m_connections, kElement);
    const bool read = stream.ReadObject(kConnections, reader);
    // Sorts whatever the list holds, even after a failed read, so the order GetConnections
    // promises does not depend on the stored order.
    m_connections.sort();
    return read || stream.IsPartialData();
}

bool CMIDIRoutingTable::AddConnection(const MIDIConnection& connection)
{
    if (connection.sourceType < 0 || connection.sourceIndex < 0 || connection.destinationType < 0 ||
        connection.destinationIndex < 0 || connection.channel < 0)
        return false;
    for (const MIDIConnection& existing : m_connections)
        if (existing == connection)
            return false;

    // All channels and single channels exclude each other for a pair. Adding channel 3 to a pair
    // joined on 0 leaves only 3; adding 0 to a pair joined on 3 and 5 leaves only 0.
    if (connection.channel != 0)
    {
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
            if (it->channel == 0 && it->SameEndpoints(connection))
            {
                // Erasing invalidates the iterator, so the loop must end here.
                m_connections.erase(it);
                break;
            }
    }
    else
        m_connections.remove_if([&](const MIDIConnection& existing) { return existing.SameEndpoints(connection); });

    m_connections.push_back(connection);
    m_connections.sort();
    return true;
}

bool CMIDIRoutingTable::RemoveConnections(const MIDIConnection& pattern)
{
    const auto before = m_connections.size();
    // A default-constructed pattern, four times -1 and channel 0, matches every connection and
    // empties the table.
    m_connections.remove_if([&](const MIDIConnection& connection) { return pattern.Matches(connection); });
    return m_connections.size() != before;
}

namespace {
// The constant exists for its initialiser, which performs the registration during static
// initialisation; its value is not read here.
[[maybe_unused]] const bool s_routingTableRegistered =
    Runtime::RegisterObjectCreator<CMIDIRoutingTable, DataModel::Objects::IDynamicPropertyValue>();
} // namespace

} // namespace Orrin::Audio::MIDI
