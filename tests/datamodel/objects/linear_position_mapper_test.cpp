/*
 * Checks the mapping between a value and its position in a range, where the minimum lies at 0 and
 * the maximum at 1. The mapper's type decides whether values are rounded, in both directions.
 * Reversed ranges, ranges without width, and changes made through setters or after cloning are
 * covered too.
 */
#include "datamodel/objects/linear_position_mapper.h"

#include <memory>

#include <gtest/gtest.h>

namespace Orrin::DataModel::Objects {
namespace {

TEST(LinearPositionMapper, MapsLinearlyAndRoundsByType)
{
    // The position is (value - min) / (max - min): 2.5 in the range 10 to 0 gives -7.5 / -10 =
    // 0.75. Type 1 first rounds 2.4 to 2, hence 0.2. Types 0 and 3 snap to an end: 3.5 lies above
    // 3, the middle of 2 to 4, and gives 1.
    const struct
    {
        int type;
        double min;
        double max;
        double value;
        double position;      // ValueToPosition(value)
        double fromPosition;  // PositionToValue(position)
    } cases[] = {
        {2, 0.0, 10.0, 2.5, 0.25, 2.5},
        {2, -10.0, 10.0, 0.0, 0.5, 0.0},
        {2, 10.0, 0.0, 2.5, 0.75, 2.5},   // a reversed range maps backwards
        {1, 0.0, 10.0, 2.4, 0.2, 2.0},    // rounded on the way in and out
        {0, 0.0, 1.0, 0.5, 0.0, 0.0},     // the midpoint gives the minimum
        {3, 0.0, 1.0, 0.51, 1.0, 1.0},
        {0, 2.0, 4.0, 3.5, 1.0, 4.0},
    };
    for (const auto& c : cases)
    {
        const CLinearPositionMapper mapper(c.type, c.min, c.max);
        EXPECT_DOUBLE_EQ(mapper.ValueToPosition(c.value), c.position) << c.type << " " << c.value;
        EXPECT_DOUBLE_EQ(mapper.PositionToValue(c.position), c.fromPosition) << c.type << " " << c.value;
    }
    const CLinearPositionMapper boolean(0, 0.0, 1.0);
    EXPECT_EQ(boolean.PositionToValue(0.5), 0.0);
    EXPECT_EQ(boolean.PositionToValue(0.51), 1.0);
}

TEST(LinearPositionMapper, DegenerateRangeCountsAsOne)
{
    CLinearPositionMapper mapper(2, 5.0, 5.0);
    // The width 0 is replaced by 1, so (7 - 5) / 1 = 2; the result is not clamped to 1.
    EXPECT_EQ(mapper.ValueToPosition(7.0), 2.0);
    EXPECT_EQ(mapper.ValueToPosition(5.0), 0.0);
    // The way back does not use the substitute width, or position 0.3 would give 5.3 instead of 5.
    for (double position : {0.0, 0.3, 1.0, -4.0})
        EXPECT_EQ(mapper.PositionToValue(position), 5.0) << position;

    // Setting min or max recomputes the range either way.
    mapper.SetMax(9.0);
    EXPECT_EQ(mapper.ValueToPosition(7.0), 0.5);
    mapper.SetMin(9.0);
    // Min and max are both 9 now, so the width counts as 1 again: (10 - 9) / 1 = 1.
    EXPECT_EQ(mapper.ValueToPosition(10.0), 1.0);
}

TEST(LinearPositionMapper, CloneKeepsTypeAndRange)
{
    CLinearPositionMapper mapper(1, 0.0, 4.0);
    const std::unique_ptr<IParamPositionMapper> clone(mapper.Clone());
    mapper.SetType(2);
    mapper.SetMax(8.0);
    EXPECT_EQ(clone->PositionToValue(0.3), 1.0);   // 1.2 rounded
    EXPECT_EQ(clone->ValueToPosition(1.0), 0.25);
    // 0.3 * 8 = 2.4 stays unrounded with type 2, while the clone above still worked with type 1
    // and a maximum of 4.
    EXPECT_EQ(mapper.PositionToValue(0.3), 2.4);
}

} // namespace
} // namespace Orrin::DataModel::Objects
