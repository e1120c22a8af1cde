/*
 * Checks how TCircularBuffer sizes its storage and maps positions to slots. Requested counts are
 * rounded up to a power of two so that a mask of count - 1 can wrap a 32-bit position, and the
 * tests tie count, mask and storage pointer together.
 */
#include "core/containers/circular_buffer.h"

#include <gtest/gtest.h>

namespace Orrin::Core {
namespace {

TEST(CircularBuffer, SetCountRoundsUpToAPowerOfTwoOfAtLeastTwo)
{
    struct Case
    {
        int requested;
        int count;
    };
    const Case cases[] = {{0, 0}, {-3, 0}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}, {1000, 1024}};
    for (const Case& c : cases)
    {
        TCircularBuffer<float> buffer;
        buffer.SetCount(c.requested);
        EXPECT_EQ(buffer.GetCount(), c.count) << c.requested;
        EXPECT_EQ(buffer.GetMask(), c.count ? static_cast<uint32_t>(c.count - 1) : 0u) << c.requested;
        EXPECT_EQ(buffer.GetStorage() == nullptr, c.count == 0) << c.requested;
    }
}

TEST(CircularBuffer, SameRoundedSizeKeepsTheStorageAndZeroFreesIt)
{
    TCircularBuffer<float> buffer(8);
    float* storage = buffer.GetStorage();
    buffer[3] = 0.25f;
    // 7 rounds up to the present 8, so nothing is reallocated and slot 3 keeps its value.
    buffer.SetCount(7);
    EXPECT_EQ(buffer.GetStorage(), storage);
    EXPECT_EQ(buffer[3], 0.25f);

    buffer.SetCount(0);
    EXPECT_EQ(buffer.GetStorage(), nullptr);
    EXPECT_EQ(buffer.GetCount(), 0);

    buffer.SetCount(16);
    EXPECT_EQ(buffer.GetCount(), 16);
}

TEST(CircularBuffer, PositionsWrapThroughTheMask)
{
    TCircularBuffer<float> buffer(5); // 8 slots
    for (uint32_t position = 0; position < 20; ++position)
        buffer[position] = static_cast<float>(position);
    // Positions 12..19 were written last and own the slots.
    for (uint32_t position = 12; position < 20; ++position)
        EXPECT_EQ(buffer[position], static_cast<float>(position));
    // Slot 0 was last written by position 16, and 0xFFFFFFFF & 7 is slot 7, last written by
    // position 15.
    EXPECT_EQ(buffer[0], 16.0f);
    EXPECT_EQ(buffer[0xFFFFFFFFu], 15.0f); // the wrap of the 32-bit position itself
}

} // namespace
} // namespace Orrin::Core
