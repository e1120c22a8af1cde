/*
 * Exercises how published model objects write and read their values through their serializer
 * interfaces, with an XML document in memory as the medium. Write and Read wrap a document in an
 * attribute named "value" and fetch the serializer from the object by interface GUID, so
 * parameters, strings, curves and custom properties take the same path. Whether data counts as
 * complete or partial is chosen for each read, not for the document. The later tests let a load
 * finish after the read, in places on another thread, and check when its result reaches the
 * property and what ends the registration.
 */
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/type_serializer.h"
#include "core/serialization/value_serializable.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/named_objects_factory_aggregate.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/model_value_serializers.h"
#include "datamodel/values/object_metadata.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/model_test_support.h"

namespace Orrin::DataModel {
namespace {

using Serialization::CReadDataStreamAttribute;
using Serialization::CWriteDataStreamAttribute;
using Serialization::CXmlBaseDataObject;
using Serialization::CXmlDataObject;
using Serialization::IValueDeSerialize;
using Serialization::IValueSerialize;
using Testing::CTestLoad;
using Testing::CTestMetadata;
using Testing::CTestPropertyValue;
using Testing::NumberOf;

// Curves that store only their slope: an object read in place keeps its
// offset, a new one starts at offset 0.
template <int Class>
class CTestCurve : public Math::IFunction
{
public:
    // The instantiations share all their code and differ only in this GUID, by which a test tells
    // what class a read has produced. Class 0 takes the first string, any other number the second.
    static constexpr const char* kClassGUID =
        Class == 0 ? "{0B7F5E21-3C4D-4a5b-8E6F-7A8B9C0D1E2F}" : "{1C8A6F32-4D5E-4b6c-9F70-8B9CAD1E2F30}";

    explicit CTestCurve(double slope = 0.0, double offset = 0.0) : m_slope(slope), m_offset(offset) {}

    double GetValue(double x) const override { return m_slope * x + m_offset; }
    IFunction* Clone() const override { return new CTestCurve(*this); }
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return stream.WriteDouble("slope", m_slope);
    }
    // Succeeds without a slope only if the stream declares its data partial. m_offset is never
    // touched, so GetValue(1.0) tells the cases apart: the slope alone means a new object, slope
    // plus offset an old one or its clone.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        return stream.ReadDouble("slope", m_slope) || stream.IsPartialData();
    }

    double m_slope;
    double m_offset;
};

using CCurveA = CTestCurve<0>;
using CCurveB = CTestCurve<1>;

// Runs during static initialisation, so the creators are registered before a test asks for them.
// The && chain stops at the first registration that returns false, which leaves the later classes
// unregistered.
[[maybe_unused]] const bool s_registered = Runtime::RegisterObjectCreator<CCurveA, Math::IFunction>() &&
                          Runtime::RegisterObjectCreator<CCurveB, Math::IFunction>() &&
                          Runtime::RegisterObjectCreator<CTestPropertyValue, Objects::IDynamicPropertyValue>();

template <typename I>
I* Member(Runtime::IDynamicObject& object)
{
    return static_cast<I*>(object.GetMember(Runtime::GetInterfaceGUID<I>()));
}

// Writes the value of a published object under "value" of a fresh document.
void Write(Runtime::IDynamicObject& object, CXmlDataObject& document)
{
    CWriteDataStreamAttribute holder(document, "value");
    // A failed assertion leaves only this helper; the calling test carries on with whatever the
    // document then holds.
    ASSERT_TRUE(Member<IValueSerialize>(object)->Serialize(holder));
}

// Hands back the deserializer's result instead of asserting it, because false is the expected
// answer for a missing value in complete data.
bool Read(Runtime::IDynamicObject& object, CXmlDataObject& document, bool partial)
{
    // The document's element is wrapped anew with the partial flag, so the same document could be
    // read either way.
    const CXmlBaseDataObject stream(document.GetElement(), 0, nullptr, partial);
    return Member<IValueDeSerialize>(object)->DeSerialize(CReadDataStreamAttribute(stream, "value"));
}

template <typename TObject>
void SetInfoMetadata(TObject& object, const CTestMetadata& metadata)
{
    object.GetWritableInfo().SetObjectsFactory(&metadata);
}

TEST(ModelValueSerializers, ParametersAndStringsFollowTheMissingDataRule)
{
    struct SCase
    {
        const char* name;
        bool present;
        bool partial;
        bool result;
        double paramAfter;
        const char* textAfter;
    };
    // The rows cross present with partial. Only missing data in a complete stream gives false, and
    // even then the value changes: 7.0 becomes the default 3.0.
    const SCase cases[] = {
        {"stored, complete", true, false, true, 5.0, "stored"},
        {"stored, partial", true, true, true, 5.0, "stored"},
        {"missing, complete: default", false, false, false, 3.0, "def"},
        {"missing, partial: unchanged", false, true, true, 7.0, "cur"},
    };
    const CModelObjectContext context;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Objects::CCaptureParam param;
        // Keeps 3.0, 5.0 and 7.0 below the maximum, so that clipping does not decide what the rows
        // compare.
        param.GetWritableInfo().SetMax(10.0);
        param.GetWritableInfo().SetDefault(3.0);
        Objects::CCaptureString text;
        text.GetWritableInfo().SetDefaultValue("def");
        const std::unique_ptr<Runtime::CDynamicObject> paramObject(MakeParamObject(context, param, false));
        const std::unique_ptr<Runtime::CDynamicObject> textObject(MakeStringObject(context, text, false));

        CXmlDataObject paramDocument("Root");
        CXmlDataObject textDocument("Root");
        // When this is skipped, the document holds nothing but its root element, which is the
        // missing case.
        if (c.present)
        {
            param.SetValue(5.0);
            text.SetValue("stored");
            Write(*paramObject, paramDocument);
            Write(*textObject, textDocument);
        }
        // Set after the write, so the current value differs from both the stored one and the
        // default. Each outcome has its own number: 5.0 stored, 3.0 default, 7.0 untouched.
        param.SetValue(7.0);
        text.SetValue("cur");

        EXPECT_EQ(Read(*paramObject, paramDocument, c.partial), c.result);
        EXPECT_EQ(param.GetValue(), c.paramAfter);
        EXPECT_EQ(Read(*textObject, textDocument, c.partial), c.result);
        EXPECT_STREQ(text.GetValue(), c.textAfter);
    }
}

TEST(ModelValueSerializers, ACurveStoredAsAnotherClassBecomesAnObjectOfThatClass)
{
    Objects::CCaptureCurve curve(new CCurveA(2.0, 9.0));
    const std::unique_ptr<Runtime::CDynamicObject> object(MakeCurveObject(CModelObjectContext(), curve, false));

    CXmlDataObject document("Root");
    const CCurveB stored(4.0);
    // CTypeSerializer puts the class into the data along with the content. Calling
    // stored.Serialize directly would write only the slope, and the reader could not know that the
    // class has changed.
    const Serialization::CTypeSerializer writer(&stored);
    ASSERT_TRUE(document.WriteObject("value", writer));

    EXPECT_TRUE(Read(*object, document, false));
    EXPECT_STREQ(curve.GetValue().GetTypeGUID(), CCurveB::kClassGUID);
    // The new curve gives 4 * 1 + 0 = 4. Had the offset of the replaced curve been carried over,
    // the result would be 13.
    EXPECT_EQ(curve.GetValue().GetValue(1.0), 4.0);
}

TEST(ModelValueSerializers, PartialDataWithoutTypeUpdatesAClone)
{
    Objects::CCaptureCurve curve(new CCurveA(2.0, 9.0));
    const std::unique_ptr<Runtime::CDynamicObject> object(MakeCurveObject(CModelObjectContext(), curve, false));
    // Only the address is compared later. The curve behind it may be gone after the read, so it
    // must not be dereferenced then.
    const Math::IFunction* before = &curve.GetValue();

    // Only the changed content: no "isNull", no "type".
    CXmlDataObject document("Root");
    // Builds the nesting value, content, slope by hand, because CTypeSerializer would add the
    // entries this test has to leave out.
    struct CContent : Serialization::ISerialize
    {
        bool Serialize(Serialization::IWriteDataStream& stream) const override
        {
            struct CSlope : Serialization::ISerialize
            {
                bool Serialize(Serialization::IWriteDataStream& s) const override { return s.WriteDouble("slope", 5.0); }
            };
            return stream.WriteObject("content", CSlope());
        }
    };
    ASSERT_TRUE(document.WriteObject("value", CContent()));

    EXPECT_TRUE(Read(*object, document, true));
    // With no type in the data the class comes from the current curve. The new address shows that
    // the property received another object and was not changed under its readers.
    EXPECT_NE(&curve.GetValue(), before);
    EXPECT_STREQ(curve.GetValue().GetTypeGUID(), CCurveA::kClassGUID);
    EXPECT_EQ(curve.GetValue().GetValue(1.0), 5.0 + 9.0); // offset kept: the clone was updated

    // Complete data of the same class starts from nothing: the offset is lost.
    CXmlDataObject complete("Root");
    // The offset of 1.0 never reaches the document, since Serialize writes the slope alone. A
    // result of 15 instead of 6 would mean that the current curve had been reused.
    const CCurveA stored(6.0, 1.0);
    ASSERT_TRUE(complete.WriteObject("value", Serialization::CTypeSerializer(&stored)));
    EXPECT_TRUE(Read(*object, complete, false));
    EXPECT_EQ(curve.GetValue().GetValue(1.0), 6.0);
}

TEST(ModelValueSerializers, AReferenceIsUpdatedInPlaceAlsoFromCompleteData)
{
    CTestMetadata metadata;
    metadata.Add<IConstCaptureParam>("is_reference", [] {
        auto* item = new Objects::CCaptureParam();
        // The maximum is set before the value, so that 1.0 lies within the range when it is
        // assigned.
        item->GetWritableInfo().SetMax(1.0);
        item->SetValue(1.0);
        return item;
    });
    Objects::CCaptureCurve curve(new CCurveA(2.0, 9.0));
    SetInfoMetadata(curve, metadata);
    // This call accounts for one of the two releases counted at the end; the other falls to the
    // steps between here and the end of the read.
    EXPECT_TRUE(IsObjectReference(curve.GetObjectInfo()));

    const std::unique_ptr<Runtime::CDynamicObject> object(MakeCurveObject(CModelObjectContext(), curve, false));
    CXmlDataObject complete("Root");
    const CCurveA stored(6.0, 1.0);
    ASSERT_TRUE(complete.WriteObject("value", Serialization::CTypeSerializer(&stored)));
    EXPECT_TRUE(Read(*object, complete, false));
    // The data is complete and names the same class, which gives 6 for an ordinary curve. With
    // is_reference above zero the slope is read over the present curve and its offset of 9 stays,
    // so the result is 15.
    EXPECT_EQ(curve.GetValue().GetValue(1.0), 6.0 + 9.0);
    EXPECT_EQ(metadata.Shared().released, 2); // each item asked for went back
}

TEST(ModelValueSerializers, IsObjectReferenceReadsTheItemAboveZero)
{
    Objects::CCaptureParam plain;
    EXPECT_FALSE(IsObjectReference(plain.GetObjectInfo())); // no metadata

    CTestMetadata withoutItem;
    SetInfoMetadata(plain, withoutItem);
    EXPECT_FALSE(IsObjectReference(plain.GetObjectInfo()));
    // The log joins the item's name and the interface GUID with a bar, so this pins the interface
    // asked for as well as the name.
    EXPECT_EQ(withoutItem.Shared().requests.front(), "is_reference|{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}");

    // 0.5 shows that anything above zero counts, not just 1. Zero and negative values mean no
    // reference.
    for (const double value : {0.0, -1.0, 0.5})
    {
        CTestMetadata metadata;
        metadata.Add<IConstCaptureParam>("is_reference", [value] {
            auto* item = new Objects::CCaptureParam();
            // With clipping on, -1.0 could be moved into the range before the function under test
            // sees it.
            item->SetClipValue(false);
            item->SetValue(value);
            return item;
        });
        SetInfoMetadata(plain, metadata);
        EXPECT_EQ(IsObjectReference(plain.GetObjectInfo()), value > 0.0) << value;
        // The item is given back when the answer is false too.
        EXPECT_EQ(metadata.Shared().released, 1);
    }
}

TEST(ModelValueSerializers, AMissingCurveInCompleteDataTakesTheDefault)
{
    Objects::CCaptureCurve curve(new CCurveA(2.0));
    const std::unique_ptr<Runtime::CDynamicObject> object(MakeCurveObject(CModelObjectContext(), curve, false));
    CXmlDataObject empty("Root");
    // The partial read has to come first, as it leaves the curve alone, while the complete one
    // replaces it and still returns false. The test fixes only that the default curve is not a
    // CCurveA.
    EXPECT_TRUE(Read(*object, empty, true));
    EXPECT_EQ(curve.GetValue().GetValue(1.0), 2.0);
    EXPECT_FALSE(Read(*object, empty, false));
    EXPECT_STRNE(curve.GetValue().GetTypeGUID(), CCurveA::kClassGUID);
}

// Records what the context's value hooks are asked to do.
struct SHookLog
{
    std::vector<std::string> calls;
};

class CRecordingHook : public Objects::ICustomPropertyInit
{
public:
    explicit CRecordingHook(SHookLog* log) : m_log(log) {}
    void Connect(const Objects::IConstCustomPropertyInfo& info) override
    {
        m_log->calls.push_back(std::string("connect ") + info.GetName());
    }
    void Execute(Objects::IDynamicPropertyValue* value) override
    {
        // -2 stands for a null value, so a hook run without one shows up in the log instead of
        // dereferencing null.
        m_log->calls.push_back("init " + std::to_string(value ? NumberOf(*value) : -2));
    }

private:
    SHookLog* m_log;
};

class CRecordingHookFactory : public Objects::ICustomPropertyInitFactory
{
public:
    // All hooks of this factory write into its one log and keep only the address, so the factory
    // has to outlive them.
    Objects::ICustomPropertyInit* CreateInit() override { return new CRecordingHook(&log); }
    SHookLog log;
};

TEST(CustomPropertyDeSerializer, PreparesAndInitialisesEveryValueItCreates)
{
    CRecordingHookFactory hooks;
    const CModelObjectContext context(nullptr, &hooks, nullptr);
    Objects::CCaptureCustomProperty property;
    property.GetWritableInfo().SetName("prop");
    const std::unique_ptr<Runtime::CDynamicObject> object(MakeCustomPropertyObject(context, property, false));

    CXmlDataObject document("Root");
    const CTestPropertyValue stored(4);
    ASSERT_TRUE(document.WriteObject("value", Serialization::CTypeSerializer(&stored)));
    // Drops anything logged while the object was set up, so that the counts below belong to the
    // read alone.
    hooks.log.calls.clear();
    EXPECT_TRUE(Read(*object, document, false));
    // Prepared with the info, then run on the new value while it is read.
    ASSERT_EQ(hooks.log.calls.size(), 2u);
    EXPECT_EQ(hooks.log.calls[0], "connect prop");
    // The hook sees number 0 although 4 is stored, so it runs before the stored number is applied.
    EXPECT_EQ(hooks.log.calls[1], "init 0");
    EXPECT_EQ(NumberOf(property.GetValue()), 4);
}

class DelayedLoadTest : public ::testing::Test
{
protected:
    // The load is put into StreamLoad, which lives outside the fixture, and into the stored value
    // as well. TearDown has to reset it, or later tests would run with this test's load.
    void SetUp() override
    {
        CTestPropertyValue::StreamLoad() = load;
        const CTestPropertyValue stored(4, load);
        ASSERT_TRUE(document.WriteObject("value", Serialization::CTypeSerializer(&stored)));
    }
    void TearDown() override { CTestPropertyValue::StreamLoad().reset(); }

    std::shared_ptr<CTestLoad> load = std::make_shared<CTestLoad>();
    CXmlDataObject document{"Root"};
};

TEST_F(DelayedLoadTest, AValueStillLoadingGetsTheHandlerAndItsCompletionRunsOnTheInvokersThread)
{
    Testing::CQueuedInvoker invoker;
    const CModelObjectContext context(nullptr, nullptr, &invoker);
    Objects::CCaptureCustomProperty property;
    const std::unique_ptr<Runtime::CDynamicObject> object(MakeCustomPropertyObject(context, property, false));
    // The handler is reachable only through the concrete class. The cast is unchecked and relies
    // on a custom property object publishing this deserializer.
    auto* reader = static_cast<CCustomPropertyDeSerializer*>(
        Member<Serialization::IValueSerializable>(*object));

    ASSERT_TRUE(Read(*object, document, false));
    EXPECT_EQ(NumberOf(property.GetValue()), 4);
    EXPECT_TRUE(load->IsConnected());

    // A default-constructed id matches no running thread, so the comparison below also fails if
    // the event never fires.
    std::thread::id notifiedOn;
    int valueChangedOn = 0;
    Testing::CActionListener completed([&] { notifiedOn = std::this_thread::get_id(); });
    Testing::CActionListener changed([&] { ++valueChangedOn; });
    // The listeners are added after the read, so the change made by the read itself is not
    // counted.
    reader->GetDelayLoadHandler().GetLoadCompletedEvent().AddListener(&completed);
    property.GetValueChangedEvent().AddListener(&changed);

    std::thread loader([&] { load->Finish(new CTestPropertyValue(9)); });
    loader.join();
    EXPECT_EQ(NumberOf(property.GetValue()), 4); // not applied on the loading thread
    EXPECT_EQ(invoker.GetQueuedCount(), 1);

    // Runs the queued completion on this thread: the number goes from 4 to 9 with a single change
    // notification.
    EXPECT_EQ(invoker.RunPending(), 1);
    EXPECT_EQ(NumberOf(property.GetValue()), 9);
    EXPECT_EQ(valueChangedOn, 1);
    EXPECT_EQ(notifiedOn, std::this_thread::get_id());
    EXPECT_TRUE(reader->GetDelayLoadHandler().HasSucceeded());
    EXPECT_FALSE(load->IsConnected()); // the completion ends the registration
    // The listeners are locals declared after the property and the object, so they are destroyed
    // first and have to be taken off before that.
    property.GetValueChangedEvent().RemoveListener(&changed);
    reader->GetDelayLoadHandler().GetLoadCompletedEvent().RemoveListener(&completed);
}

TEST_F(DelayedLoadTest, WithoutAnInvokerTheCompletionAppliesAtOnce)
{
    Objects::CCaptureCustomProperty property;
    const std::unique_ptr<Runtime::CDynamicObject> object(
        MakeCustomPropertyObject(CModelObjectContext(), property, false));
    ASSERT_TRUE(Read(*object, document, false));
    // With no invoker in the context the new value is in place when Finish returns, without
    // anything to run afterwards.
    load->Finish(new CTestPropertyValue(11));
    EXPECT_EQ(NumberOf(property.GetValue()), 11);
}

TEST_F(DelayedLoadTest, ACompletionArrivingAfterTheObjectDiedOnlyDeletesItsValue)
{
    const int aliveBefore = CTestPropertyValue::Alive();
    // Declared outside the block, so that the queued completion outlives the property and the
    // object it was meant for.
    Testing::CQueuedInvoker invoker;
    {
        Objects::CCaptureCustomProperty property;
        const std::unique_ptr<Runtime::CDynamicObject> object(
            MakeCustomPropertyObject(CModelObjectContext(nullptr, nullptr, &invoker), property, false));
        ASSERT_TRUE(Read(*object, document, false));
        std::thread loader([&] { load->Finish(new CTestPropertyValue(9)); });
        loader.join();
        ASSERT_EQ(invoker.GetQueuedCount(), 1);
    }
    EXPECT_EQ(load->releases, load->connections); // the dead handler let go of the load
    // The queued call still runs although its target is gone. The alive count returning to its
    // starting figure shows that the value 9 did not leak.
    EXPECT_EQ(invoker.RunPending(), 1);
    EXPECT_EQ(CTestPropertyValue::Alive(), aliveBefore);
}

TEST_F(DelayedLoadTest, ReadingAnotherValueDropsThePreviousRegistration)
{
    Objects::CCaptureCustomProperty property;
    const std::unique_ptr<Runtime::CDynamicObject> object(
        MakeCustomPropertyObject(CModelObjectContext(), property, false));
    ASSERT_TRUE(Read(*object, document, false));
    ASSERT_TRUE(load->IsConnected());

    CXmlDataObject plain("Root");
    // Unlike the fixture's value this one carries no load, so nothing may stay connected once it
    // is read. The old load finishing later with 9 must not overwrite the newer 5.
    const CTestPropertyValue stored(5);
    ASSERT_TRUE(plain.WriteObject("value", Serialization::CTypeSerializer(&stored)));
    ASSERT_TRUE(Read(*object, plain, false));
    EXPECT_FALSE(load->IsConnected());
    load->Finish(new CTestPropertyValue(9));
    EXPECT_EQ(NumberOf(property.GetValue()), 5);
}

} // namespace
} // namespace Orrin::DataModel
