/*
 * Drives an objects group through members that are capture objects published as dynamic objects,
 * and checks what happens on both sides: gestures and value changes going up to the group, and
 * gestures, loading and resetting going down to the members. Members are handed over as raw
 * pointers and stay the caller's, so each test must let the group go, or disconnect it, before the
 * published objects are destroyed. The fixture shares two params, one group and a counter for each
 * of three group events. Tests that need another lifetime or more kinds of member build their own
 * set, and one template helper runs the same save and restore for XML and for memory data.
 */
#include "datamodel/objects/objects_group.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/events/event_provider.h"
#include "core/serialization/empty_data_object.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/value_serializable.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/objects_group_content_serializer.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/object_metadata.h"
#include "math/constant.h"

namespace Orrin::DataModel {
namespace {

using Runtime::CDynamicObject;

// Counts the notifications of one event.
class CCounter : public Core::INotify
{
public:
    // The event is given the address of this object, so a counter must stay where it was built,
    // and only notifications sent after this point are counted.
    explicit CCounter(Core::IEventProvider& event) : m_event(event) { m_event.AttachListener(this); }
    ~CCounter() override { m_event.RemoveListener(this); }
    void Notify() override { ++count; }

    int count = 0;

private:
    // Kept for the detach in the destructor, so the event has to outlive the counter.
    Core::IEventProvider& m_event;
};

// Puts the raw pointer from the factory under a unique_ptr; the param itself stays with the
// caller.
std::unique_ptr<CDynamicObject> Publish(Objects::CCaptureParam& param)
{
    return std::unique_ptr<CDynamicObject>(MakeParamObject(CModelObjectContext(), param, false));
}

std::unique_ptr<CDynamicObject> Publish(CObjectsGroup& group)
{
    return std::unique_ptr<CDynamicObject>(MakeObjectsGroupObject(CModelObjectContext(), group, false));
}

// The order of the fields matters. Each param exists before the object published from it, and the
// group exists before the counters that attach to its events. Destruction runs backwards: the
// counters detach from a living group, then the group goes while aObject and bObject still exist.
class ObjectsGroupTest : public ::testing::Test
{
protected:
    Objects::CCaptureParam a;
    Objects::CCaptureParam b;
    std::unique_ptr<CDynamicObject> aObject = Publish(a);
    std::unique_ptr<CDynamicObject> bObject = Publish(b);
    CObjectsGroup group;
    CCounter begins{group.GetBeginCaptureEvent()};
    CCounter ends{group.GetEndCaptureEvent()};
    CCounter changes{group.GetValueChangedEvent()};
};

// A gesture can already be running when its member joins. The begin event then has to come from
// AddMember, because a.BeginCapture ran before the group knew of a.
TEST_F(ObjectsGroupTest, AMemberAddedWhileCapturingOpensTheGroupsGestureAndItsRemovalClosesIt)
{
    a.BeginCapture();
    ASSERT_TRUE(group.AddMember("a", aObject.get()));
    EXPECT_TRUE(group.IsCapturing());
    EXPECT_EQ(begins.count, 1);
    // The param is still capturing here, so the one end event comes from the removal and not from
    // a.EndCapture.
    group.RemoveMember("a");
    EXPECT_FALSE(group.IsCapturing());
    EXPECT_EQ(ends.count, 1);
    // The member is the caller's and no longer followed.
    a.SetValue(0.0);
    a.EndCapture();
    EXPECT_EQ(ends.count, 1);
}

// The group is capturing as long as at least one member is. The second begin therefore leaves
// begins at 1, and the first end leaves ends at 0; only the last member to finish closes the
// gesture.
TEST_F(ObjectsGroupTest, TwoMembersGesturesMakeOneGroupGesture)
{
    ASSERT_TRUE(group.AddMember("a", aObject.get()));
    ASSERT_TRUE(group.AddMember("b", bObject.get()));
    a.BeginCapture();
    b.BeginCapture();
    EXPECT_EQ(begins.count, 1);
    a.EndCapture();
    EXPECT_TRUE(group.IsCapturing());
    EXPECT_EQ(ends.count, 0);
    b.EndCapture();
    EXPECT_FALSE(group.IsCapturing());
    EXPECT_EQ(ends.count, 1);

    // The group's own gesture reaches every member.
    group.BeginCapture();
    EXPECT_TRUE(a.IsCapturing());
    EXPECT_TRUE(b.IsCapturing());
    // The gesture passed down starts two members, yet the group reports one begin: the count goes
    // from 1 to 2, not to 3.
    EXPECT_EQ(begins.count, 2);
    group.EndCapture();
    EXPECT_FALSE(a.IsCapturing());
    EXPECT_EQ(ends.count, 2);

    // The maximum is set before the value so that 1.0 lies within the range. The counter has run
    // since the start of the test, so a total of 2 leaves room for the two SetValue calls and for
    // nothing from the gestures or the range changes.
    a.GetWritableInfo().SetMax(1.0);
    a.SetValue(1.0);
    b.GetWritableInfo().SetMax(1.0);
    b.SetValue(1.0);
    EXPECT_EQ(changes.count, 2);
}

TEST_F(ObjectsGroupTest, BeginCaptureIgnoresMembersThatCannotCapture)
{
    // These two members are locals of the test body and die before the fixture's group, which is
    // why the test has to end with Disconnect.
    const std::unique_ptr<CDynamicObject> readOnly(MakeConstParamObject(CModelObjectContext(), a, false));
    CDynamicObject bare;
    ASSERT_TRUE(group.AddMember("a", readOnly.get()));
    ASSERT_TRUE(group.AddMember("bare", &bare));
    // With no member able to start, the group itself does not enter a gesture and sends no begin
    // event.
    group.BeginCapture();
    EXPECT_FALSE(a.IsCapturing());
    EXPECT_FALSE(group.IsCapturing());
    EXPECT_EQ(begins.count, 0);
    group.Disconnect(); // before the members go
}

TEST_F(ObjectsGroupTest, ADuplicateNameIsRefused)
{
    ASSERT_TRUE(group.AddMember("a", aObject.get()));
    EXPECT_FALSE(group.AddMember("a", bObject.get()));
    // The refused call must not replace the first entry, so the name still leads to aObject.
    EXPECT_EQ(group.GetConstMembers().Find("a"), aObject.get());
    // The name "c" is unused, so this refusal is due to the null object and not to a duplicate.
    EXPECT_FALSE(group.AddMember("c", nullptr));
}

TEST(ObjectsGroup, DestroyingACapturingGroupEndsItsGesture)
{
    Objects::CCaptureParam a;
    const std::unique_ptr<CDynamicObject> aObject = Publish(a);
    auto group = std::make_unique<CObjectsGroup>();
    // Relays the group's end event to the counter. The counter detaches from its event when it is
    // destroyed, and by then the group is gone, so it listens to this provider, which outlives the
    // group.
    Core::CEventProvider ends;
    CCounter counter(ends);
    group->GetEndCaptureEvent().AttachListener(&ends);
    ASSERT_TRUE(group->AddMember("a", aObject.get()));
    a.BeginCapture();
    // The param is still capturing, so the counted end event is sent by the group's destruction.
    group.reset();
    EXPECT_EQ(counter.count, 1);
    // The member no longer reaches the group.
    a.EndCapture();
    a.SetValue(1.0);
}

// The only member is a const view of the param and nothing was written to the stream, yet the read
// of the group as a whole must count as done.
TEST(ObjectsGroup, AMemberThatFailsToReadStillGivesSuccess)
{
    Objects::CCaptureParam a;
    const std::unique_ptr<CDynamicObject> readOnly(MakeConstParamObject(CModelObjectContext(), a, false));
    CObjectsGroup group;
    ASSERT_TRUE(group.AddMember("a", readOnly.get()));
    Serialization::CMemDataObject stream;
    CObjectsGroupContentDeSerializer reader(group, nullptr);
    EXPECT_TRUE(reader.DeSerialize(stream));
    EXPECT_TRUE(reader.WasRead());
}

TEST(ObjectsGroup, AGroupNeverHoldsItself)
{
    // Declared so that each group goes before the objects it holds.
    CObjectsGroup inner;
    const std::unique_ptr<CDynamicObject> innerObject = Publish(inner);
    CObjectsGroup outer;
    const std::unique_ptr<CDynamicObject> outerObject = Publish(outer);
    // Holding itself directly is refused, and so is the longer loop below: outer already holds
    // inner, so adding outer to inner would close a circle.
    EXPECT_FALSE(outer.AddMember("self", outerObject.get()));
    ASSERT_TRUE(outer.AddMember("inner", innerObject.get()));
    EXPECT_FALSE(inner.AddMember("outer", outerObject.get()));
    EXPECT_EQ(inner.GetConstMembers().Find("outer"), nullptr);
}

// Groups that hold each other through their dictionaries, which AddMember
// cannot stop: every walk over members visits each group once.
TEST(ObjectsGroup, WalksStopAtAGroupTheyAreAlreadyIn)
{
    Objects::CCaptureParam a;
    // Three distinct values tell the steps apart: 1.0 is saved, 0.0 overwrites it, loading brings
    // back 1.0 and the reset gives the default 0.5.
    a.GetWritableInfo().SetMax(1.0);
    a.GetWritableInfo().SetDefault(0.5);
    a.SetValue(1.0);
    const std::unique_ptr<CDynamicObject> aObject = Publish(a);
    CObjectsGroup outer;
    CObjectsGroup inner;
    const std::unique_ptr<CDynamicObject> outerObject = Publish(outer);
    const std::unique_ptr<CDynamicObject> innerObject = Publish(inner);
    ASSERT_TRUE(outer.AddMember("inner", innerObject.get()));
    ASSERT_TRUE(inner.AddMember("a", aObject.get()));
    // Writing to the dictionary goes past the check in AddMember. The result is two loops: outer
    // to inner and back to outer, and outer straight to itself.
    ASSERT_TRUE(inner.GetMembers().Add("outer", outerObject.get(), false));
    ASSERT_TRUE(outer.GetMembers().Add("self", outerObject.get(), false));

    // A walk without a stop would go from outer to inner to outer without end; the param must
    // still be reached through inner.
    outer.BeginCapture();
    EXPECT_TRUE(a.IsCapturing());
    EXPECT_TRUE(outer.IsCapturing());
    outer.EndCapture();
    EXPECT_FALSE(a.IsCapturing());

    Serialization::CMemDataObject stream;
    EXPECT_TRUE(SerializeModelObject(stream, "outer", *outerObject, nullptr));
    a.SetValue(0.0);
    EXPECT_TRUE(DeSerializeModelObject(stream, "outer", *outerObject, nullptr));
    EXPECT_EQ(a.GetValue(), 1.0);

    EXPECT_TRUE(ResetObjectToDefault(*outerObject));
    EXPECT_EQ(a.GetValue(), 0.5);

    // The published objects are declared after the groups and so die first. Both groups have to
    // let go of them by now.
    inner.Disconnect();
    outer.Disconnect();
}

// A group of a parameter, a string and a curve saved into a data object and
// restored from what `reload` makes of it; a missing group in complete data
// resets its members.
template <typename Reload>
void ExpectRoundTrip(Serialization::IReadWriteDataStream& stream, Reload reload)
{
    const CModelObjectContext context(CDataModelPersistencyPolicy::GetInstance());
    Objects::CCaptureParam param;
    // The range must hold the saved 7.5. The defaults, 1.0 and "none", differ from both the saved
    // and the overwriting values, so each later check can be met by one step alone.
    param.GetWritableInfo().SetMax(10.0);
    param.GetWritableInfo().SetDefault(1.0);
    Objects::CCaptureString text;
    text.GetWritableInfo().SetDefaultValue("none");
    Objects::CCaptureCurve curve;
    const std::unique_ptr<CDynamicObject> paramObject(MakeParamObject(context, param, false));
    const std::unique_ptr<CDynamicObject> textObject(MakeStringObject(context, text, false));
    const std::unique_ptr<CDynamicObject> curveObject(MakeCurveObject(context, curve, false));
    CObjectsGroup group;
    const std::unique_ptr<CDynamicObject> groupObject(MakeObjectsGroupObject(context, group, false));
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_TRUE(group.AddMember("gain", paramObject.get()));
    ASSERT_TRUE(group.AddMember("label", textObject.get()));
    ASSERT_TRUE(group.AddMember("shape", curveObject.get()));

    param.SetValue(7.5);
    text.SetValue("seven");
    curve.SetValue(Math::CConstantFunction(3.0));
    ASSERT_TRUE(SerializeModelObject(stream, "group", *groupObject, context.GetPersistencyPolicy()));

    param.SetValue(2.0);
    text.SetValue("two");
    curve.SetValue(Math::CConstantFunction(0.0));
    // Called after the members were overwritten, so the saved values can come back only from the
    // data. The stream it returns by reference must outlive the read.
    const Serialization::IReadDataStream& saved = reload();
    EXPECT_TRUE(DeSerializeModelObject(saved, "group", *groupObject, context.GetPersistencyPolicy()));
    EXPECT_EQ(param.GetValue(), 7.5);
    EXPECT_STREQ(text.GetValue(), "seven");
    EXPECT_EQ(curve.GetValue().GetValue(0.5), 3.0);

    // The static_cast checks nothing, so the GUID asked for and the type cast to must name the
    // same interface.
    auto* reader = static_cast<Serialization::IValueDeSerialize*>(
        groupObject->GetMember(Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>()));
    // Both reads return false because the group is absent. In partial data that means unchanged,
    // so 7.5 stays; in complete data it means default, so the param goes to 1.0 and the text to
    // "none".
    const Serialization::CEmptyDataObject partial(true);
    EXPECT_FALSE(reader->DeSerialize(Serialization::CReadDataStreamAttribute(partial, "group")));
    EXPECT_EQ(param.GetValue(), 7.5);
    const Serialization::CEmptyDataObject complete(false);
    EXPECT_FALSE(reader->DeSerialize(Serialization::CReadDataStreamAttribute(complete, "group")));
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_STREQ(text.GetValue(), "none");
}

TEST(ObjectsGroup, RoundTripsThroughXmlAndMemoryData)
{
    {
        SCOPED_TRACE("xml");
        Serialization::CXmlDataObject xml("Preset");
        // A second object takes in the text, so the restored values have passed through real XML
        // and not through the state left in the first object.
        Serialization::CXmlDataObject reloaded("Preset");
        ExpectRoundTrip(xml, [&]() -> const Serialization::IReadDataStream& {
            char* text = nullptr;
            EXPECT_TRUE(xml.SaveToString(text));
            EXPECT_TRUE(reloaded.LoadFromString(text));
            delete[] text;
            return reloaded;
        });
    }
    {
        SCOPED_TRACE("memory");
        Serialization::CMemDataObject memory;
        // Memory data has no text step: the stream that was written is read back as it is.
        ExpectRoundTrip(memory, [&]() -> const Serialization::IReadDataStream& { return memory; });
    }
}

} // namespace
} // namespace Orrin::DataModel
