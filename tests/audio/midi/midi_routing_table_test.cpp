/*
 * Exercises a table of MIDI connections, each naming a source, a destination and a channel, kept
 * sorted and free of duplicates. One test drives a single table through a list of steps and
 * compares its whole contents after each. The others create the table by GUID, clone and compare
 * it, and store and read it through memory and XML documents. WriteConnections builds stored lists
 * by hand, so that reading can also be tried on lists with gaps.
 */
#include "audio/midi/midi_routing_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"

namespace Orrin::Audio::MIDI {

// Found by the test framework next to the connection's class.
void PrintTo(const CMIDIRoutingTable::MIDIConnection& c, std::ostream* os)
{
    *os << "(" << c.sourceType << ", " << c.sourceIndex << ", " << c.destinationType << ", " << c.destinationIndex
        << ", ch " << c.channel << ")";
}

namespace {

using Connection = CMIDIRoutingTable::MIDIConnection;
using Connections = std::vector<Connection>;
using DataModel::Objects::IDynamicPropertyValue;
using Serialization::CMemDataObject;

Connections List(const CMIDIRoutingTable& table)
{
    return Connections(table.GetConnections().begin(), table.GetConnections().end());
}

TEST(MIDIRoutingTable, AddsAndRemovesConnectionsInOrder)
{
    enum EOperation { kAdd, kRemove };
    // The steps build on one another: each row's `after` is the state the next row starts from, so
    // a row added in the middle changes what the later ones expect.
    const struct
    {
        EOperation operation;
        Connection connection;
        // False means the table stayed as it was: a duplicate, a negative index or channel, or a
        // pattern that matched nothing.
        bool result;
        // Sorted by source type, then source index, and by channel within a pair: {0, 1, 1, 0, 2}
        // goes between {0, 0, 1, 2, 0} and {0, 4, 1, 0, 0}. In a remove pattern -1 matches any
        // value, so {-1, -1, 1, 2, 0} takes out the connection to destination 1, 2 whatever its
        // source.
        Connections after;
    } steps[] = {
        {kAdd, {0, 0, 1, 2, 0}, true, {{0, 0, 1, 2, 0}}},
        // A single channel replaces the pair's all-channels connection.
        {kAdd, {0, 0, 1, 2, 5}, true, {{0, 0, 1, 2, 5}}},
        {kAdd, {0, 0, 1, 2, 3}, true, {{0, 0, 1, 2, 3}, {0, 0, 1, 2, 5}}},
        {kAdd, {0, 0, 1, 2, 3}, false, {{0, 0, 1, 2, 3}, {0, 0, 1, 2, 5}}},
        {kAdd, {0, 0, 1, 2, 4}, true, {{0, 0, 1, 2, 3}, {0, 0, 1, 2, 4}, {0, 0, 1, 2, 5}}},
        // All channels replace every channel of the pair.
        {kAdd, {0, 0, 1, 2, 0}, true, {{0, 0, 1, 2, 0}}},
        {kAdd, {0, 0, 1, 2, 0}, false, {{0, 0, 1, 2, 0}}},
        {kAdd, {0, -1, 1, 2, 0}, false, {{0, 0, 1, 2, 0}}},
        {kAdd, {0, 0, 1, 2, -1}, false, {{0, 0, 1, 2, 0}}},
        {kAdd, {1, 0, 0, 3, 0}, true, {{0, 0, 1, 2, 0}, {1, 0, 0, 3, 0}}},
        {kAdd, {0, 4, 1, 0, 0}, true, {{0, 0, 1, 2, 0}, {0, 4, 1, 0, 0}, {1, 0, 0, 3, 0}}},
        {kAdd, {0, 1, 1, 0, 2}, true, {{0, 0, 1, 2, 0}, {0, 1, 1, 0, 2}, {0, 4, 1, 0, 0}, {1, 0, 0, 3, 0}}},
        {kRemove, {-1, -1, 1, 2, 0}, true, {{0, 1, 1, 0, 2}, {0, 4, 1, 0, 0}, {1, 0, 0, 3, 0}}},
        {kRemove, {-1, -1, 1, 2, 0}, false, {{0, 1, 1, 0, 2}, {0, 4, 1, 0, 0}, {1, 0, 0, 3, 0}}},
        // A channel in the pattern matches that channel only.
        {kRemove, {-1, -1, -1, -1, 2}, true, {{0, 4, 1, 0, 0}, {1, 0, 0, 3, 0}}},
        {kRemove, {-1, -1, -1, -1, 0}, true, {}},
    };
    CMIDIRoutingTable table;
    int index = 0;
    for (const auto& step : steps)
    {
        const bool result = step.operation == kAdd ? table.AddConnection(step.connection)
                                                   : table.RemoveConnections(step.connection);
        EXPECT_EQ(result, step.result) << "step " << index;
        EXPECT_EQ(List(table), step.after) << "step " << index;
        ++index;
    }
}

TEST(MIDIRoutingTable, IsRecreatedComparedAndClonedAsAPropertyValue)
{
    // The factory finds the class by its GUID alone, so it has to be registered under exactly this
    // string. The caller owns the new object.
    std::unique_ptr<IDynamicPropertyValue> created(
        Runtime::CreateObject<IDynamicPropertyValue>("{8AEA2701-2745-4DF5-A676-A38410DC2723}"));
    ASSERT_TRUE(created);
    EXPECT_STREQ(created->GetTypeGUID(), "{8AEA2701-2745-4DF5-A676-A38410DC2723}");
    // The static_cast makes no check, so the pointer is right only if GetMember hands out the same
    // base that is named here; the next line confirms it.
    auto* table = static_cast<IDynamicPropertyValue*>(created->GetMember(CMIDIRoutingTable::kClassGUID));
    ASSERT_EQ(table, created.get());
    EXPECT_EQ(created->GetConstMember(nullptr), nullptr);
    EXPECT_EQ(created->GetMember("{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"), nullptr);
    auto& routing = dynamic_cast<CMIDIRoutingTable&>(*created);
    EXPECT_TRUE(routing.GetConnections().empty());

    routing.AddConnection({0, 1, 1, 0, 2});
    std::unique_ptr<IDynamicPropertyValue> clone(routing.Clone());
    EXPECT_TRUE(clone->IsEqual(routing));
    // Filled separately with the same connection: equality goes by contents, and a value of
    // another type does not compare equal.
    CMIDIRoutingTable other;
    EXPECT_FALSE(other.IsEqual(routing));
    other.AddConnection({0, 1, 1, 0, 2});
    EXPECT_TRUE(other.IsEqual(routing));
    EXPECT_FALSE(routing.IsEqual(DataModel::Objects::CEmptyDynamicPropertyValue()));
}

TEST(MIDIRoutingTable, WritesEachConnectionAsAnObjectAndReadsThemBackSorted)
{
    CMIDIRoutingTable table;
    // Added in reverse of the sorted order, so the expected numbers below also show that the table
    // is stored sorted.
    table.AddConnection({1, 0, 0, 3, 0});
    table.AddConnection({0, 4, 1, 0, 7});
    CMemDataObject document;
    EXPECT_TRUE(table.Serialize(document));

    // The stored form, read key by key.
    struct CKeys : Serialization::IDeSerialize
    {
        // One flat list: the count first, then five numbers for each connection, so two
        // connections give 1 + 2 * 5 = 11 numbers.
        std::vector<int32_t> values;
        bool DeSerialize(const Serialization::IReadDataStream& stream) override
        {
            int32_t count = 0;
            if (!stream.ReadInt32("cCount", count))
                return false;
            values.push_back(count);
            struct CFields : Serialization::IDeSerialize
            {
                std::vector<int32_t>& values;
                explicit CFields(std::vector<int32_t>& values) : values(values) {}
                bool DeSerialize(const Serialization::IReadDataStream& stream) override
                {
                    for (const char* key : {"sourceType", "sourceIndex", "destinationType", "destinationIndex", "channel"})
                    {
                        // No connection here holds -9, so a key that leaves the value untouched
                        // shows up in the comparison instead of passing for a 0.
                        int32_t value = -9;
                        stream.ReadInt32(key, value);
                        values.push_back(value);
                    }
                    return true;
                }
            } fields(values);
            for (int i = 0; i < count; ++i)
                if (!stream.ReadObject(("c" + std::to_string(i)).c_str(), fields))
                    return false;
            return true;
        }
    } keys;
    ASSERT_TRUE(document.ReadObject("connections", keys));
    EXPECT_EQ(keys.values, (std::vector<int32_t>{2, 0, 4, 1, 0, 7, 1, 0, 0, 3, 0}));

    CMIDIRoutingTable read;
    // Must be gone after reading: the stored list replaces the contents and is not merged into
    // them.
    read.AddConnection({5, 5, 5, 5, 5});
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_TRUE(read.IsEqual(table));
}

TEST(MIDIRoutingTable, SerializeReportsARefusedWrite)
{
    // A stream that takes nested objects but refuses every value.
    class CRefusingStream : public Serialization::IWriteDataStream
    {
    public:
        bool WriteBool(const char*, const bool&) override { return false; }
        bool WriteInt32(const char*, const int32_t&) override { return false; }
        bool WriteInt64(const char*, const int64_t&) override { return false; }
        bool WriteFloat(const char*, const float&) override { return false; }
        bool WriteDouble(const char*, const double&) override { return false; }
        bool WriteString(const char*, const char*) override { return false; }
        bool WriteData(const char*, const void*, size_t) override { return false; }
        bool WriteObject(const char*, const Serialization::ISerialize& object) override
        {
            // The nested object writes to this same stream, so the refusal comes from inside it
            // and has to be passed up through each level.
            return object.Serialize(*this);
        }
        const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }
    } refusing;
    CMIDIRoutingTable table;
    // Even an empty table has its count to write, so it cannot report success here.
    EXPECT_FALSE(table.Serialize(refusing));
    table.AddConnection({0, 0, 1, 0, 0});
    EXPECT_FALSE(table.Serialize(refusing));
}

// Stored connections c0 .. as given (null: left out) under a count.
void WriteConnections(Serialization::IWriteDataStream& document, int32_t count,
                      std::vector<const Connection*> connections)
{
    CMemDataObject list;
    list.WriteInt32("cCount", count);
    // The count and the keys are independent: with count 3 and a null at index 1 the list holds c0
    // and c2 but no c1.
    for (size_t i = 0; i < connections.size(); ++i)
        if (connections[i])
            list.WriteObject(("c" + std::to_string(i)).c_str(), *connections[i]);
    document.WriteObject("connections", Serialization::CMemDataObjectWriter(&list));
}

TEST(MIDIRoutingTable, ReadsOnlyTheConnectionsTheStreamHolds)
{
    const Connection first(0, 0, 1, 0, 0);
    const Connection third(0, 2, 1, 0, 0);
    for (const bool partial : {false, true})
    {
        Serialization::CXmlDataObject full("Root", 0);
        WriteConnections(full, 3, {&first, nullptr, &third});
        // The same XML element seen as a partial stream, so the two runs differ only in how a
        // missing entry is judged.
        Serialization::CXmlBaseDataObject partialView(full.GetElement(), 0, nullptr, true);
        const Serialization::IReadDataStream& stream =
            partial ? static_cast<const Serialization::IReadDataStream&>(partialView) : full;

        CMIDIRoutingTable table;
        EXPECT_EQ(table.DeSerialize(stream), partial);
        // Reading stops at the gap in both runs: c1 is missing, so c2 is not picked up although it
        // is stored. Only the return value differs, since a partial stream may leave entries out.
        EXPECT_EQ(List(table), (Connections{first})) << partial;
    }

    // A shorter count drops the connections past it.
    CMemDataObject shorter;
    WriteConnections(shorter, 1, {&third});
    CMIDIRoutingTable table;
    table.AddConnection({0, 0, 1, 0, 0});
    table.AddConnection({0, 1, 1, 0, 0});
    table.AddConnection({0, 3, 1, 0, 0});
    EXPECT_TRUE(table.DeSerialize(shorter));
    EXPECT_EQ(List(table), (Connections{third}));

    // Without the list a complete stream fails and changes nothing.
    CMemDataObject empty;
    EXPECT_FALSE(table.DeSerialize(empty));
    EXPECT_EQ(List(table), (Connections{third}));
}

} // namespace
} // namespace Orrin::Audio::MIDI
