/*
 * Checks which ways of copying a custom property info carry its default value along. A new info
 * starts with the empty value. The typed copy, assignment and copy construction bring over an
 * equal default, while a copy through the plain object info interface brings the description and
 * leaves the default empty.
 */
#include "datamodel/objects/custom_property_info.h"

#include <gtest/gtest.h>

#include "datamodel/objects/generic_property_value_wrapper.h"
#include "math/constant.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

bool IsEmptyValue(const IDynamicPropertyValue& value)
{
    // A value answers with null for a class it does not belong to, so asking for the empty class's
    // GUID serves as a type test.
    return value.GetConstMember(CEmptyDynamicPropertyValue::kClassGUID) != nullptr;
}

TEST(CustomPropertyInfo, StartsWithAnEmptyDefault)
{
    CCustomPropertyInfo info("State");
    EXPECT_TRUE(IsEmptyValue(info.GetDefaultValue()));
    EXPECT_STREQ(info.GetName(), "State");
}

TEST(CustomPropertyInfo, TypedCopiesTakeTheDefaultValueAndTheObjectInfoCopyDoesNot)
{
    CCustomPropertyInfo source("Curve", "shared curve");
    // The wrapper is a temporary that dies with this statement, so the info has to keep a value of
    // its own.
    source.SetDefaultValue(GenericPropertyValueWrapper<Math::IFunction>(new Math::CConstantFunction(2.0)));

    CCustomPropertyInfo typed;
    CChangeCounter changed(typed.GetChangedEvent());
    typed.CopyFrom(static_cast<const IConstCustomPropertyInfo&>(source));
    EXPECT_EQ(changed.count, 1);
    EXPECT_STREQ(typed.GetName(), "Curve");
    EXPECT_NE(&typed.GetDefaultValue(), &source.GetDefaultValue());
    // Wrappers are equal only when they share one function, so the default was cloned as a wrapper
    // around the same function, not copied in depth.
    EXPECT_TRUE(typed.GetDefaultValue().IsEqual(source.GetDefaultValue()));

    CCustomPropertyInfo assigned;
    assigned = source;
    EXPECT_TRUE(assigned.GetDefaultValue().IsEqual(source.GetDefaultValue()));

    CCustomPropertyInfo plain;
    // The casts select the object info copy, which does not touch the default value.
    static_cast<IObjectInfo&>(plain).CopyFrom(static_cast<const IConstObjectInfo&>(source));
    EXPECT_STREQ(plain.GetDescription(), "shared curve");
    EXPECT_TRUE(IsEmptyValue(plain.GetDefaultValue()));

    const CCustomPropertyInfo constructed(source);
    EXPECT_STREQ(constructed.GetName(), "Curve");
    EXPECT_TRUE(constructed.GetDefaultValue().IsEqual(source.GetDefaultValue()));
}

} // namespace
} // namespace Orrin::DataModel::Objects
