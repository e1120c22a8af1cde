/*
 * Checks how a filter's internal state travels as a property value. The value holds one document,
 * filled through a write stream, read back through a read stream and serialized as a single
 * string. The property sits between that value and a filter: reading it captures the filter's
 * state, setting it restores the state. A fake state holding one number counts both directions,
 * which lets the tests tell a real capture or restore from mere storage.
 */
#include "audio/plugin/dsp_state_property.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/objects_factory_registry.h"
#include "core/system/critical_section.h"
#include "tests/audio/dsp/filter_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::IDynamicPropertyValue;

// A filter state of one number: captures write it, restores read it back.
class CFakeState : public Serialization::ISerializable
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        ++captures;
        return stream.WriteInt32("gain", gain);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        ++restores;
        // Success is reported even when the number is absent, so foundGain is what tells an empty
        // document from a filled one.
        foundGain = stream.ReadInt32("gain", gain);
        return true;
    }

    int32_t gain = 0;
    // Mutable because Serialize is const yet has to count.
    mutable int captures = 0;
    int restores = 0;
    bool foundGain = false;
};

class CStatefulFilter : public DSP::Testing::CTestFilter
{
public:
    // Null stands for a filter that has no state to capture or restore.
    Serialization::ISerializable* GetInternalDSPState() override { return withState ? &state : nullptr; }

    bool withState = true;
    CFakeState state;
};

// Reduces a value to its stored string so that two documents can be compared as text. ReadString
// hands over an array, which the unique_ptr frees; a null result becomes an empty string.
std::string Text(const IDynamicPropertyValue& value)
{
    Serialization::CXmlDataObject out("Out");
    value.Serialize(out);
    char* text = nullptr;
    out.ReadString("data", text);
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string();
}

TEST(CDSPStatePropertyValueTest, IsRegisteredAndAnswersOnlyItsTwoStreams)
{
    std::unique_ptr<IDynamicPropertyValue> value(Runtime::CreateObject<IDynamicPropertyValue>(
        "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}"));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetTypeGUID(), "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}");
    EXPECT_EQ(Runtime::CreateObject("{05F50BE1-02C8-48A6-9340-CF3D48BBF570}", "{00000000-0000-0000-0000-000000000000}"),
              nullptr);

    // Each stream is reachable through one accessor only: the id that GetConstMember answers gives
    // null from GetMember, and the other way round.
    EXPECT_NE(value->GetConstMember("{CD005E7F-EAE4-446C-9C58-0792258FEE3A}"), nullptr);
    EXPECT_NE(value->GetMember("{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}"), nullptr);
    EXPECT_EQ(value->GetConstMember("{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}"), nullptr);
    EXPECT_EQ(value->GetMember("{CD005E7F-EAE4-446C-9C58-0792258FEE3A}"), nullptr);
    EXPECT_EQ(value->GetMember(nullptr), nullptr);
    // A value does not even equal itself. This fits the later test in which setting the same
    // snapshot twice notifies twice.
    EXPECT_FALSE(value->IsEqual(*value));
}

TEST(CDSPStatePropertyValueTest, TheDocumentTravelsAsOneStringAndClones)
{
    CDSPStatePropertyValue value;
    // The write stream comes out of the const accessor, so the const has to be cast away before
    // writing.
    auto* write = static_cast<Serialization::IWriteDataStream*>(
        const_cast<void*>(value.GetConstMember(CDSPStatePropertyValue::kWriteStreamId)));
    ASSERT_TRUE(write->WriteInt32("gain", 7));

    Serialization::CXmlDataObject stored("Preset");
    ASSERT_TRUE(value.Serialize(stored));
    CDSPStatePropertyValue restored;
    EXPECT_TRUE(restored.DeSerialize(stored));
    EXPECT_EQ(Text(restored), Text(value));
    std::unique_ptr<IDynamicPropertyValue> copy(value.Clone());
    EXPECT_EQ(Text(*copy), Text(value));
    int32_t gain = 0;
    // Reading the number from the restored value, not the source, shows that the document is
    // usable after its trip through the string.
    auto* read = static_cast<Serialization::IReadDataStream*>(restored.GetMember(CDSPStatePropertyValue::kReadStreamId));
    EXPECT_TRUE(read->ReadInt32("gain", gain));
    EXPECT_EQ(gain, 7);
}

TEST(CDSPStatePropertyValueTest, ACompleteStreamWithoutDataClearsTheDocument)
{
    CDSPStatePropertyValue value;
    static_cast<Serialization::IWriteDataStream*>(
        const_cast<void*>(value.GetConstMember(CDSPStatePropertyValue::kWriteStreamId)))
        ->WriteInt32("gain", 7);
    const std::string empty = Text(CDSPStatePropertyValue());
    // Without this check the comparisons below would also pass if the write had done nothing.
    ASSERT_NE(Text(value), empty);

    Serialization::CXmlDataObject complete("Preset");
    // False is returned, yet the old document with gain 7 is gone: a failed read does not keep the
    // previous content.
    EXPECT_FALSE(value.DeSerialize(complete));
    EXPECT_EQ(Text(value), empty);

    // Unparsable text also leaves an empty document that later captures can fill.
    Serialization::CXmlDataObject broken("Preset");
    broken.WriteString("data", "<unclosed");
    EXPECT_FALSE(value.DeSerialize(broken));
    EXPECT_EQ(Text(value), empty);
}

TEST(CDSPStatePropertyTest, AStatefulFilterReceivesTheEmptyDocumentAtConstruction)
{
    CStatefulFilter filter;
    filter.state.gain = 3;
    // The lock is optional; null is accepted. Construction alone causes the one restore, and since
    // the empty document has no gain, the filter keeps its 3.
    CDSPStateProperty property(&filter, nullptr);
    EXPECT_EQ(filter.state.restores, 1);
    EXPECT_FALSE(filter.state.foundGain);
    EXPECT_EQ(filter.state.gain, 3);
}

TEST(CDSPStatePropertyTest, ReadsCaptureTheStateAndSetsRestoreIt)
{
    CStatefulFilter filter;
    System::CCriticalSection lock;
    CDSPStateProperty property(&filter, &lock);

    filter.state.gain = 11;
    const std::string captured = Text(property.GetValue());
    EXPECT_EQ(filter.state.captures, 1);
    // Cloned because GetValue returns the property's own value, while the snapshot has to stay as
    // it is when the filter changes.
    std::unique_ptr<IDynamicPropertyValue> snapshot(property.GetValue().Clone());

    // Moved away from 11 so that only a restore can bring it back.
    filter.state.gain = 0;
    // Attached after the reads, so the count of 2 comes from the two sets alone.
    Orrin::Testing::CChangeCounter changes(property.GetValueChangedEvent());
    property.SetValue(*snapshot);
    property.SetValue(*snapshot);
    EXPECT_EQ(filter.state.gain, 11);
    EXPECT_EQ(changes.count, 2);
    EXPECT_NE(captured, Text(CDSPStatePropertyValue()));
}

TEST(CDSPStatePropertyTest, AFilterWithoutStateOnlyStores)
{
    CStatefulFilter filter;
    filter.withState = false;
    CDSPStateProperty property(&filter, nullptr);
    CDSPStatePropertyValue value;
    static_cast<Serialization::IWriteDataStream*>(
        const_cast<void*>(value.GetConstMember(CDSPStatePropertyValue::kWriteStreamId)))
        ->WriteInt32("gain", 5);
    property.SetValue(value);
    // With no state to capture, a read gives back the document that was last set.
    EXPECT_EQ(Text(property.GetValue()), Text(value));
    EXPECT_EQ(filter.state.captures + filter.state.restores, 0);
}

} // namespace
} // namespace Orrin::Audio::Plugin
