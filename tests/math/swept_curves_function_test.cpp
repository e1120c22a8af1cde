/*
 * Checks a surface built from a history of curves: the first argument looks back in time from the
 * newest curve, the second goes to the curves themselves, and the two curves around the requested
 * time are blended linearly. A ring has to be sized with SetPointsCount before curves are
 * accepted, and a default curve answers for times before the oldest one. The later tests store
 * such surfaces, read them back into new or used objects, and damage single stored fields to see
 * that a failed read leaves an empty surface.
 */
#include "math/swept_curves_function.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/serialization/mem_data_object.h"
#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Serialization::CMemDataObject;

TEST(SweptCurvesFunctionTest, StoredCurvesAreInterpolatedAtTheSurfacesSecondArgument)
{
    CSweptCurvesFunction swept;
    swept.SetPointsCount(3);
    EXPECT_EQ(swept.GetRingSize(), 4);
    const CConstantFunction flat(2.0);
    swept.SetCurve(&flat);
    EXPECT_EQ(swept.GetValue(0.0, 5.0), 2.0);

    CConstantFunction a(1.0);
    ASSERT_TRUE(swept.AddCurve(0.0, &a));
    ASSERT_TRUE(swept.AddCurve(1.0, GetSquareFunction()));
    // The surface keeps clones: the caller's curve may change afterwards.
    a.SetValue(100.0);
    for (double y : {-2.0, 0.5, 3.0})
    {
        EXPECT_DOUBLE_EQ(swept.GetValue(0.0, y), y * y) << y;
        EXPECT_DOUBLE_EQ(swept.GetValue(0.3, y), y * y) << y;
        // The looked-up time is 1 - 0.25 = 0.75, between the constant 1 at time 0 and the square
        // at time 1. For y = 3 that gives 1 + (9 - 1) * 0.75 = 7.
        EXPECT_DOUBLE_EQ(swept.GetValue(-0.25, y), 1.0 + (y * y - 1.0) * 0.75) << y;
        EXPECT_DOUBLE_EQ(swept.GetValue(-1.0, y), 1.0) << y;
        EXPECT_DOUBLE_EQ(swept.GetValue(-1.5, y), 2.0) << y;
    }

    EXPECT_FALSE(swept.AddCurve(1.0, &a));
    EXPECT_FALSE(swept.AddCurve(2.0, nullptr));
    EXPECT_EQ(swept.GetPointsCount(), 2);
    swept.SetCurve(nullptr);
    EXPECT_EQ(swept.GetValue(-5.0, 1.0), 0.0);

    // After N + 3 curves the three oldest are gone.
    for (int i = 2; i < 2 + 4 + 3; ++i)
        ASSERT_TRUE(swept.AddCurve(i, &a));
    EXPECT_EQ(swept.GetPointsCount(), 4);
    // The four slots now hold times 5 to 8, so -3 lands exactly on the oldest curve, while -3.5
    // asks for time 4.5 and gets the default, which reads as 0 since it was set to null.
    EXPECT_EQ(swept.GetValue(-3.0, 0.0), 100.0);
    EXPECT_EQ(swept.GetValue(-3.5, 0.0), 0.0);

    CSweptCurvesFunction unsized;
    EXPECT_FALSE(unsized.AddCurve(0.0, &a));
}

TEST(SweptCurvesFunctionTest, CurvesEmptySlotsAndTheDefaultReadBackAsWritten)
{
    CSweptCurvesFunction swept;
    swept.SetPointsCount(4);
    swept.SetDuration(1.5);
    const CConstantFunction flat(-1.0);
    swept.SetCurve(&flat);
    ASSERT_TRUE(swept.AddCurve(0.5, GetSinFunction()));
    ASSERT_TRUE(swept.AddCurve(1.0, GetExpFunction()));

    std::unique_ptr<IBinaryFunction> clone(swept.Clone());
    // Resizing the source after cloning shows that the clone has its own ring: the copies read
    // back below must still have four slots.
    swept.SetPointsCount(2);
    for (Testing::EStorage storage : {Testing::EStorage::kXmlText, Testing::EStorage::kMemory})
    {
        const auto back = Testing::RoundTrip<IBinaryFunction>(clone.get(), storage);
        ASSERT_TRUE(back);
        const auto* read = dynamic_cast<const CSweptCurvesFunction*>(back.get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetRingSize(), 4);
        EXPECT_EQ(read->GetPointsCount(), 2);
        EXPECT_EQ(read->GetDuration(), 1.5);
        // With points at 0.5 and 1, these look-backs hit the newest curve, a blend, the oldest
        // curve exactly, and the default before it.
        for (double x : {0.0, -0.2, -0.5, -0.6})
            for (double y : {-1.0, 0.25, 2.0})
                EXPECT_DOUBLE_EQ(read->GetValue(x, y), clone->GetValue(x, y)) << x << ", " << y;
    }
}

TEST(SweptCurvesFunctionTest, ReadingOverAnExistingHistoryReplacesAndDropsItsCurves)
{
    CSweptCurvesFunction small;
    small.SetPointsCount(2);
    ASSERT_TRUE(small.AddCurve(0.0, GetCosFunction()));
    ASSERT_TRUE(small.AddCurve(1.0, GetSinFunction()));
    CMemDataObject stream;
    ASSERT_TRUE(small.Serialize(stream));

    CSweptCurvesFunction large;
    large.SetPointsCount(8);
    const CConstantFunction flat(3.0);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(large.AddCurve(i, &flat));
    EXPECT_TRUE(large.DeSerialize(stream));
    EXPECT_EQ(large.GetRingSize(), 2);
    EXPECT_DOUBLE_EQ(large.GetValue(0.0, 0.5), std::sin(0.5));
    EXPECT_DOUBLE_EQ(large.GetValue(-1.0, 0.5), std::cos(0.5));
}

TEST(SweptCurvesFunctionTest, DamagedStreamsResetTheSurfaceAndLaterCurvesAreRefused)
{
    CSweptCurvesFunction good;
    good.SetPointsCount(4);
    ASSERT_TRUE(good.AddCurve(0.0, GetSinFunction()));
    ASSERT_TRUE(good.AddCurve(1.0, GetCosFunction()));

    struct SCase
    {
        const char* what;
        void (*damage)(CMemDataObject&);
    };
    const SCase cases[] = {
        // Slots 2 and 3 were never written: their curves are stored as null.
        {"a valid point without a curve", [](CMemDataObject& s) { s.WriteInt32("pointsCount", 3); }},
        {"mask larger than the lists", [](CMemDataObject& s) { s.WriteInt32("mask", 7); }},
        {"unknown curve class",
         [](CMemDataObject& s) {
             // The count of four still matches the ring, so the unknown classes are what the read
             // has to refuse. The write stands left of && so that later members are written even
             // after one has failed.
             s.WriteObject("values", Testing::MakeWriter([](Serialization::IWriteDataStream& list) {
                               bool all = list.WriteInt32("valueCount", 4);
                               for (const char* name : {"value0", "value1", "value2", "value3"})
                                   all = Testing::WriteUnknownMember(list, name) && all;
                               return all;
                           }));
         }},
    };
    for (const SCase& c : cases)
    {
        CMemDataObject stream;
        ASSERT_TRUE(good.Serialize(stream));
        c.damage(stream);
        CSweptCurvesFunction read;
        EXPECT_FALSE(read.DeSerialize(stream)) << c.what;
        // A failed read drops the ring itself, which is why the next curve is refused until the
        // points count is set again.
        EXPECT_EQ(read.GetRingSize(), 0) << c.what;
        EXPECT_EQ(read.GetValue(0.0, 1.0), 0.0) << c.what;
        EXPECT_FALSE(read.AddCurve(5.0, GetSinFunction())) << c.what;
    }
}

} // namespace
} // namespace Orrin::Math
