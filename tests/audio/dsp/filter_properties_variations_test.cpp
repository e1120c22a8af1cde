/*
 * Checks the object that carries property changes across an audio block. It holds a current and a
 * next property set plus a list of variations for each kind of property. A change is written into
 * the next set and flagged there; ComputeVariations turns flagged entries into per-frame steps,
 * optionally limited by slope vectors, and ApplyChanges then brings both sets to the new values
 * and empties the lists. The tests follow that order, and the last one checks that the cycle
 * allocates nothing once the object is prepared.
 */
#include "audio/dsp/filter_properties_variations.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/audio/dsp/filter_test_support.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::DSP {
namespace {

using Testing::CTestFilter;

// Variations over the test filter's inputs (gain, pan, one string, curve,
// surface and custom property), all values at their defaults and no flag set.
class Variations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        variations.InitFromFilter(filter, 4);
        // InitFromFilter leaves the current set flagged in all kinds; clearing that lets a test
        // see only the flags it raises itself.
        variations.GetCurrent().ClearAllDirty();
    }

    // Stores the target in the next set and raises its flag. The flag matters as much as the
    // value: it decides whether a kind gets a variation, as the curve test shows by flagging a
    // curve it did not change.
    void MoveParam(int index, double value)
    {
        variations.GetNext().GetParamsValues().SetValue(index, value);
        variations.GetNext().GetDirtyFlags(kParamsKind).GetItem(index).SetDirty();
    }

    double Current(int index) const { return variations.GetCurrent().GetParamsValues().GetValue(index); }
    double Next(int index) const { return variations.GetNext().GetParamsValues().GetValue(index); }
    // Item 0 exists only after ComputeVariations has met a flagged parameter, so a test must make
    // that call before using this.
    double Change(int index) const { return variations.GetVariations(kParamsKind).GetItem(0).GetValue(index); }

    bool AnyVariation() const
    {
        for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
            if (variations.GetVariations(kind).GetCount() != 0)
                return true;
        return false;
    }

    CTestFilter filter;
    CFilterPropertiesVariations variations;
};

TEST_F(Variations, InitFromFilterPutsDefaultsInBothSetsAndFlagsOnlyTheCurrentOne)
{
    CFilterPropertiesVariations fresh;
    fresh.InitFromFilter(filter, 1);
    for (const IConstFilterProperties* set : {&fresh.GetCurrent(), &fresh.GetNext()})
    {
        EXPECT_EQ(set->GetParamsValues().GetValue(0), 0.5);
        EXPECT_STREQ(set->GetStringsValues().GetValue(0).GetValue(), "abc");
        // The test filter's default curve is the square function, so 3.0 maps to 9.0.
        EXPECT_EQ(set->GetCurvesValues().GetValue(0).GetValue().GetValue(3.0), 9.0);
        // A count of 1 in both sets means that they hold separate objects; one object referenced
        // by both would count 2.
        EXPECT_EQ(set->GetSurfacesValues().GetValue(0).GetRefCount(), 1);
        EXPECT_EQ(set->GetCustomPropertiesValues().GetValue(0).GetRefCount(), 1);
    }
    // Compares addresses, not texts: the two sets start with equal strings in separate items.
    EXPECT_NE(&fresh.GetCurrent().GetStringsValues().GetValue(0), &fresh.GetNext().GetStringsValues().GetValue(0));
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
    {
        EXPECT_TRUE(IsKindDirty(fresh.GetCurrent(), kind)) << kind;
        EXPECT_FALSE(IsKindDirty(fresh.GetNext(), kind)) << kind;
    }
}

TEST_F(Variations, AParameterRampsLinearlyAcrossTheBlock)
{
    variations.GetCurrent().GetParamsValues().SetValue(0, 0.0);
    MoveParam(0, 1.0);
    variations.ComputeVariations(100);
    ASSERT_EQ(variations.GetVariations(kParamsKind).GetCount(), 1);
    // The step per frame is the distance over the block length: (1.0 - 0.0) / 100 = 0.01.
    EXPECT_DOUBLE_EQ(Change(0), 0.01);
    EXPECT_EQ(Change(1), 0.0) << "unchanged parameter";
    EXPECT_EQ(Next(0), 1.0);
    for (int kind = kStringsKind; kind < kFilterPropertyKindsCount; ++kind)
        EXPECT_EQ(variations.GetVariations(kind).GetCount(), 0) << kind;
}

TEST_F(Variations, AMaximumSlopeLimitsTheRiseAndLaterBlocksContinueTheMove)
{
    // One limit per parameter index: 0.001 per frame for gain, and 0, meaning no limit, for pan.
    const CDynamicParamsValues rise(2, std::array{0.001, 0.0}.data());
    variations.GetCurrent().GetParamsValues().SetValue(0, 0.0);
    MoveParam(0, 1.0);
    variations.ComputeVariations(100, &rise);
    EXPECT_DOUBLE_EQ(Change(0), 0.001);
    // 100 frames at 0.001 cover only 0.1, so ComputeVariations pulls the next value back from 1.0
    // to what the block can reach.
    EXPECT_DOUBLE_EQ(Next(0), 0.1);
    variations.ApplyChanges(true);
    EXPECT_DOUBLE_EQ(Current(0), 0.1);

    // The plug-in core writes the model value again while it differs.
    int blocks = 1;
    // Each pass gains another 0.1, so nine passes after the first block make ten. The tolerance
    // absorbs rounding in the repeated additions, and the bound of 100 ends the loop if the value
    // stops advancing.
    while (Current(0) < 1.0 - 1e-9 && blocks < 100)
    {
        MoveParam(0, 1.0);
        variations.ComputeVariations(100, &rise);
        EXPECT_LE(Change(0), 0.001 + 1e-12);
        variations.ApplyChanges(true);
        ++blocks;
    }
    EXPECT_NEAR(Current(0), 1.0, 1e-9);
    EXPECT_EQ(blocks, 10);
}

TEST_F(Variations, SlopeLimitsByCase)
{
    // Every case moves over 100 frames, so an unlimited move steps by 0.01 up or down. With a fall
    // limit of 0.002, going from 1.0 to 0.0 steps by -0.002 and ends the block at 1.0 - 100 *
    // 0.002 = 0.8.
    const struct
    {
        double from, to;
        double rise, fall; // NaN: no vector
        double expectedChange, expectedNext;
    } cases[] = {
        {0.0, 1.0, 0.0, NAN, 0.01, 1.0},        // a slope of 0 is no limit
        {0.0, 1.0, 0.02, NAN, 0.01, 1.0},       // within the limit
        {1.0, 0.0, 0.001, NAN, -0.01, 0.0},     // a falling move ignores the rise limit
        {1.0, 0.0, NAN, 0.002, -0.002, 0.8},    // the fall limit
        {0.0, 1.0, NAN, 0.002, 0.01, 1.0},      // a rising move ignores the fall limit
        {0.0, 1.0, -0.001, NAN, 0.001, 0.1},    // only the size of a limit counts
    };
    for (const auto& c : cases)
    {
        // A new object for each case keeps the values and flags of the previous one out of the
        // result.
        CFilterPropertiesVariations v;
        v.InitFromFilter(filter, 1);
        v.GetCurrent().ClearAllDirty();
        v.GetCurrent().GetParamsValues().SetValue(0, c.from);
        v.GetNext().GetParamsValues().SetValue(0, c.to);
        v.GetNext().GetDirtyFlags(kParamsKind).GetItem(0).SetDirty();
        const CDynamicParamsValues rise(1, &c.rise);
        const CDynamicParamsValues fall(1, &c.fall);
        // A NaN limit becomes a null vector. The test needs isnan because NaN compares unequal
        // even to itself.
        v.ComputeVariations(100, std::isnan(c.rise) ? nullptr : &rise, std::isnan(c.fall) ? nullptr : &fall);
        EXPECT_DOUBLE_EQ(v.GetVariations(kParamsKind).GetItem(0).GetValue(0), c.expectedChange) << c.from << "->" << c.to;
        EXPECT_DOUBLE_EQ(v.GetNext().GetParamsValues().GetValue(0), c.expectedNext) << c.from << "->" << c.to;
    }
}

TEST_F(Variations, AParameterBeyondTheSlopeVectorsIsUnlimited)
{
    // The vector covers index 0 only. Parameter 1 has to count as unlimited instead of being
    // looked up past the end, so it takes the full step of 0.01.
    const CDynamicParamsValues rise(1, std::array{0.001}.data());
    variations.GetCurrent().GetParamsValues().SetValue(1, 0.0);
    MoveParam(1, 1.0);
    variations.ComputeVariations(100, &rise, &rise);
    EXPECT_DOUBLE_EQ(Change(1), 0.01);
}

TEST_F(Variations, ZeroFramesGiveNoChange)
{
    MoveParam(0, 1.0);
    variations.GetNext().GetDirtyFlags(kStringsKind).GetItem(0).SetDirty();
    // Dividing by this block length would give infinity or NaN, so the step must come out as 0
    // while the target value stays in the next set.
    variations.ComputeVariations(0);
    EXPECT_EQ(Change(0), 0.0);
    EXPECT_EQ(Next(0), 1.0);
    ASSERT_EQ(variations.GetVariations(kStringsKind).GetCount(), 1);
    // The flagged string still gets its item, but the entry is 0 where a block with frames would
    // give 1 / frames.
    EXPECT_EQ(variations.GetVariations(kStringsKind).GetItem(0).GetValue(0), 0.0);
}

TEST_F(Variations, OtherKindsChangeAtTheBlockStart)
{
    variations.GetNext().GetDirtyFlags(kCurvesKind).GetItem(0).SetDirty();
    variations.ComputeVariations(64);
    EXPECT_EQ(variations.GetVariations(kParamsKind).GetCount(), 0);
    ASSERT_EQ(variations.GetVariations(kCurvesKind).GetCount(), 1);
    // Kinds that cannot ramp are entered as 1 / frames instead of a distance. 1/64 is a power of
    // two, so the exact comparison holds.
    EXPECT_EQ(variations.GetVariations(kCurvesKind).GetItem(0).GetValue(0), 1.0 / 64);
    EXPECT_EQ(variations.GetVariations(kStringsKind).GetCount(), 0);
}

TEST_F(Variations, NothingDirtyLeavesEveryVariationEmpty)
{
    variations.ComputeVariations(64);
    EXPECT_FALSE(AnyVariation());
    // A kind just outside the valid range, on either side, yields an empty list instead of a
    // failure.
    EXPECT_EQ(variations.GetVariations(-1).GetCount(), 0);
    EXPECT_EQ(variations.GetVariations(kFilterPropertyKindsCount).GetCount(), 0);
}

TEST_F(Variations, ApplyChangesKeepsTheNewFlagsOnlyWhenAsked)
{
    MoveParam(0, 0.75);
    variations.GetNext().GetDirtyFlags(kSurfacesKind).GetItem(0).SetDirty();
    variations.ComputeVariations(10);
    // With false, the flags raised in the next set move to the current one, so a reader can still
    // see what changed in this block.
    variations.ApplyChanges(false);
    EXPECT_EQ(Current(0), 0.75);
    EXPECT_EQ(Next(0), 0.75) << "both sets hold the changed value";
    EXPECT_TRUE(variations.GetCurrent().GetDirtyFlags(kParamsKind).GetItem(0).IsDirty());
    EXPECT_FALSE(variations.GetCurrent().GetDirtyFlags(kParamsKind).GetItem(1).IsDirty());
    EXPECT_TRUE(variations.GetCurrent().GetDirtyFlags(kSurfacesKind).GetItem(0).IsDirty());
    EXPECT_FALSE(IsAnyDirty(variations.GetNext()));
    EXPECT_FALSE(AnyVariation());

    // ComputeVariations is left out on purpose: ApplyChanges carries a flagged value over without
    // it. Passing true also drops the parameter and surface flags that the call above left in the
    // current set.
    MoveParam(1, -0.5);
    variations.ApplyChanges(true);
    EXPECT_EQ(Current(1), -0.5);
    EXPECT_FALSE(IsAnyDirty(variations.GetCurrent()));
    EXPECT_FALSE(IsAnyDirty(variations.GetNext()));
}

TEST_F(Variations, AChangedStringBecomesOneItemSharedByBothSets)
{
    // The test holds the first reference and SetValue adds the next set's, which makes 2.
    // ApplyChanges adds the current set's for 3 by sharing the item instead of copying its text.
    auto* item = new Core::MTRefCountItem<const char*>("new text");
    variations.GetNext().GetStringsValues().SetValue(0, *item);
    variations.GetNext().GetDirtyFlags(kStringsKind).GetItem(0).SetDirty();
    const int before = item->GetRefCount();
    EXPECT_EQ(before, 2);

    variations.ApplyChanges(true);
    EXPECT_EQ(&variations.GetCurrent().GetStringsValues().GetValue(0), item);
    EXPECT_EQ(&variations.GetNext().GetStringsValues().GetValue(0), item);
    EXPECT_EQ(item->GetRefCount(), before + 1);

    // Drops the references of both sets. The one left belongs to the test, which must release it
    // itself.
    variations.ReleaseValues();
    EXPECT_EQ(item->GetRefCount(), 1);
    item->Release();
}

TEST_F(Variations, ResizeForGivesClearFlagsAndEmptySlotsPerInput)
{
    CFilterPropertiesVariations resized;
    // Unlike InitFromFilter, this leaves the current set unflagged too; only the slot counts come
    // from the filter's inputs.
    resized.ResizeFor(filter, 2);
    for (const IConstFilterProperties* set : {&resized.GetCurrent(), &resized.GetNext()})
    {
        EXPECT_EQ(set->GetParamsValues().GetCount(), 2);
        EXPECT_EQ(set->GetStringsValues().GetCount(), 1);
        EXPECT_EQ(set->GetDirtyFlags(kCustomPropertiesKind).GetCount(), 1);
        EXPECT_FALSE(IsAnyDirty(*set));
    }
}

TEST(FilterPropertiesVariations, ComputeVariationsAndApplyChangesAllocateNothingOncePrepared)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs a sanitizer build";
    CTestFilter filter;
    CFilterPropertiesVariations initialised;
    initialised.InitFromFilter(filter, 1);
    CFilterPropertiesVariations resized;
    resized.ResizeFor(filter, 0);
    const CDynamicParamsValues slopes(2, std::array{0.001, 0.001}.data());

    for (CFilterPropertiesVariations* variations : {&initialised, &resized})
    {
        // Gives both objects the same starting point, whichever way they were prepared.
        for (CFilterProperties* set : {&variations->GetCurrent(), &variations->GetNext()})
            for (int i = 0; i < 2; ++i)
                set->GetParamsValues().SetValue(i, 0.0);
        // Counting starts here, after the preparation that may allocate, and covers everything up
        // to Stop.
        Orrin::Testing::CAllocationCount count;
        for (int block = 0; block < 3; ++block)
        {
            for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
                variations->GetNext().GetDirtyFlags(kind).GetItem(0).SetDirty();
            // The targets are 0, 1 and 2. Going from 0 to 1 in 64 frames needs about 0.0156 per
            // frame, above the 0.001 limit, so the limiting path is counted as well.
            variations->GetNext().GetParamsValues().SetValue(0, block);
            variations->ComputeVariations(64, &slopes, &slopes);
            // The first block keeps its flags and the later ones clear them, so both modes run
            // while allocations are counted.
            variations->ApplyChanges(block != 0);
        }
        EXPECT_EQ(count.Stop(), 0u);
    }
}

} // namespace
} // namespace Orrin::Audio::DSP
