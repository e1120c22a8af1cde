/*
 * Checks the values that wrap a curve, a surface or nothing, from creation by class GUID to
 * storing them as XML and reading them back. Cloned wrappers share one function, and two wrappers
 * of a kind are equal when they share it. Reading gives a wrapper a function of its own, so the
 * others sharing the old one see no change, and unreadable data leaves it empty. A small flat
 * function, registered with the runtime, serves as the wrapped curve.
 */
#include "datamodel/objects/dynamic_property_value.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/generic_property_value_wrapper.h"
#include "tests/math/math_test_support.h"

namespace Orrin::DataModel::Objects {
namespace {

using Math::Testing::PartialView;
using Math::Testing::Reload;
using Math::Testing::WriteUnknownMember;
using Math::Testing::WriteValueChange;
using CCurveValue = GenericPropertyValueWrapper<Math::IFunction>;
using CSurfaceValue = GenericPropertyValueWrapper<Math::IBinaryFunction>;

// The GUIDs are spelled out instead of read from the classes, so that a change to a class's GUID
// makes these tests fail.
constexpr const char* kCurveGUID = "{60E838D9-DCCA-411A-ACB4-8467D45379C0}";
constexpr const char* kSurfaceGUID = "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}";
constexpr const char* kEmptyGUID = "{161949FE-1A10-44e5-80F6-0B946CA65F5B}";
constexpr const char* kFunctionGUID = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
constexpr const char* kBinaryFunctionGUID = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";

// A flat curve stored as "value", registered here so that reading it back
// does not depend on which math classes the test binary links.
class CStoredLevel : public Math::IFunction
{
public:
    static constexpr const char* kClassGUID = "{E2A41C7B-36D8-4f09-A1B5-C8D93E7F6024}";

    explicit CStoredLevel(double value = 0.0) : m_value(value) {}
    double GetValue(double) const override { return m_value; }
    // The caller owns the new object, which has the same level but shares nothing with this one.
    IFunction* Clone() const override { return new CStoredLevel(m_value); }
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return stream.WriteDouble("value", m_value);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        // A missing "value" fails a full read, but partial data may leave it out.
        return stream.ReadDouble("value", m_value) || stream.IsPartialData();
    }

private:
    double m_value;
};

// The initialiser does the work: it registers the class before the tests run. The bool itself is
// not read, hence maybe_unused.
[[maybe_unused]] const bool s_levelRegistered = Runtime::RegisterObjectCreator<CStoredLevel, Math::IFunction>();

std::unique_ptr<IDynamicPropertyValue> Create(const char* classGUID)
{
    // Gives null for a GUID that is not registered, so the result has to be checked before use.
    return std::unique_ptr<IDynamicPropertyValue>(Runtime::CreateObject<IDynamicPropertyValue>(classGUID));
}

double CurveAt(const IDynamicPropertyValue& value, double x)
{
    // GetConstMember returns an untyped pointer; the cast is valid because kFunctionGUID asks for
    // this very interface.
    const auto* function = static_cast<const Math::IFunction*>(value.GetConstMember(kFunctionGUID));
    // No test stores -999, so an empty wrapper fails the comparison instead of dereferencing null.
    return function ? function->GetValue(x) : -999;
}

TEST(DynamicPropertyValue, EveryValueIsCreatedEmptyByItsClassGUID)
{
    for (const char* guid : {kEmptyGUID, kCurveGUID, kSurfaceGUID})
    {
        SCOPED_TRACE(guid);
        const std::unique_ptr<IDynamicPropertyValue> value = Create(guid);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->GetTypeGUID(), guid);
        // For its own class GUID a value hands out its address as IDynamicPropertyValue, so that
        // is the type to cast the untyped pointer back to.
        EXPECT_EQ(value->GetConstMember(guid), static_cast<const IDynamicPropertyValue*>(value.get()));
        // Even the curve wrapper gives null for the function GUID here, since it holds no function
        // yet.
        EXPECT_EQ(value->GetConstMember(kFunctionGUID), nullptr);
        EXPECT_EQ(value->GetConstMember(kBinaryFunctionGUID), nullptr);
        EXPECT_EQ(value->GetMember(nullptr), nullptr);
    }
    // GUIDs compare exactly, case included.
    EXPECT_EQ(Create("{161949FE-1A10-44E5-80F6-0B946CA65F5B}"), nullptr);
}

TEST(DynamicPropertyValue, WrappersAreEqualOnlyWhenTheyShareTheirFunction)
{
    const CCurveValue curve(new CStoredLevel(2.0));
    const std::unique_ptr<IDynamicPropertyValue> clone(curve.Clone());
    // Has the same level 2 but a function of its own, and so must not equal curve.
    const CCurveValue separate(curve.GetFunction()->Clone());
    const CCurveValue empty;
    const CSurfaceValue emptySurface;
    const CEmptyDynamicPropertyValue nothing;

    EXPECT_EQ(clone->GetConstMember(kFunctionGUID), curve.GetFunction());
    // The members are references, yet the temporaries in the list are no danger: brace
    // initialisation extends their lifetime to that of cases. Pairs such as nothing and empty
    // appear in both orders because the left value's class answers IsEqual. Two empty wrappers of
    // different kinds, empty and emptySurface, are not equal although neither holds a function.
    const struct
    {
        const IDynamicPropertyValue& a;
        const IDynamicPropertyValue& b;
        bool equal;
    } cases[] = {
        {curve, *clone, true},
        {*clone, curve, true},
        {curve, separate, false},
        {curve, empty, false},
        {empty, CCurveValue(), true},
        {empty, emptySurface, false},
        {nothing, CEmptyDynamicPropertyValue(), true},
        {nothing, empty, false},
        {empty, nothing, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a.IsEqual(cases[i].b), cases[i].equal);
    }
}

TEST(DynamicPropertyValue, AStoredWrapperIsReadBackWithANewFunction)
{
    const CCurveValue curve(new CStoredLevel(2.5));
    Serialization::CXmlDataObject document("Root");
    ASSERT_TRUE(curve.Serialize(document));
    const std::unique_ptr<Serialization::CXmlDataObject> stored = Reload(document);
    ASSERT_NE(stored, nullptr);

    // Starts at another level, so the 2.5 below can only come from the stored data.
    CCurveValue read(new CStoredLevel(1.0));
    EXPECT_TRUE(read.DeSerialize(*stored));
    EXPECT_DOUBLE_EQ(CurveAt(read, 0), 2.5);
    EXPECT_NE(read.GetFunction(), curve.GetFunction());

    const CCurveValue empty;
    Serialization::CXmlDataObject emptyDocument("Root");
    ASSERT_TRUE(empty.Serialize(emptyDocument));
    // A stored empty wrapper is valid data: reading it succeeds and removes the function that read
    // held.
    EXPECT_TRUE(read.DeSerialize(emptyDocument));
    EXPECT_EQ(read.GetFunction(), nullptr);
}

TEST(DynamicPropertyValue, PartialDataUpdatesAPrivateCopyNeverTheSharedFunction)
{
    CCurveValue curve(new CStoredLevel(2.0));
    // Shares curve's function and so reveals a partial read that writes through to it.
    const std::unique_ptr<IDynamicPropertyValue> before(curve.Clone());
    // Remains valid after curve lets go of the function, since before still holds it; its address
    // cannot be reused, which keeps the comparison below meaningful.
    const Math::IFunction* shared = curve.GetFunction();

    Serialization::CXmlDataObject document("Root");
    // The change goes to the member "object", the wrapped function, whose level moves from 2 to 7.
    ASSERT_TRUE(WriteValueChange(document, "object", 7.0));
    const std::unique_ptr<Serialization::CXmlBaseDataObject> partial = PartialView(document);
    EXPECT_TRUE(curve.DeSerialize(*partial));

    EXPECT_DOUBLE_EQ(CurveAt(curve, 0), 7.0);
    EXPECT_NE(curve.GetFunction(), shared);
    EXPECT_DOUBLE_EQ(CurveAt(*before, 0), 2.0);
    EXPECT_FALSE(curve.IsEqual(*before));
}

TEST(DynamicPropertyValue, UnreadableOrMissingDataLeavesTheWrapperEmpty)
{
    for (bool partialData : {false, true})
    {
        SCOPED_TRACE(partialData);
        Serialization::CXmlDataObject nothing("Root");
        Serialization::CXmlDataObject unknown("Root");
        ASSERT_TRUE(WriteUnknownMember(unknown, "object"));
        // One document has no "object" member at all, the other has one that cannot be read; both
        // must fail, as full and as partial data.
        for (Serialization::CXmlDataObject* document : {&nothing, &unknown})
        {
            CCurveValue curve(new CStoredLevel(2.0));
            const std::unique_ptr<Serialization::CXmlBaseDataObject> view =
                partialData ? PartialView(*document)
                            : std::make_unique<Serialization::CXmlBaseDataObject>(
                                  document->GetElement(), Serialization::CXmlBaseDataObject::kAttributes);
            EXPECT_FALSE(curve.DeSerialize(*view));
            // The level 2 function from before is dropped as well, not kept as a fallback.
            EXPECT_EQ(curve.GetFunction(), nullptr);
        }
    }
}

} // namespace
} // namespace Orrin::DataModel::Objects
