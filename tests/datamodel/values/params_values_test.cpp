/*
 * Checks an array of doubles whose count is fixed at construction and whose content comes from a
 * source array or starts as zeros. Reads and writes outside the count have a defined result
 * instead of touching memory, and a copy has storage of its own. A recording allocator shows that
 * the block goes back with its size and that the allocator is released once.
 */
#include "datamodel/values/params_values.h"

#include <cstddef>
#include <new>
#include <vector>

#include <gtest/gtest.h>

namespace Orrin::Audio::DSP {
namespace {

TEST(ParamsValues, ValuesAreCopiedOrZeroed)
{
    const double source[] = {1.5, -2.0, 3.25};
    const CParamsValues copied(3, source);
    const CParamsValues zeroed(2, nullptr);
    ASSERT_EQ(copied.GetCount(), 3);
    ASSERT_EQ(zeroed.GetCount(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copied.GetValue(i), source[i]);
    EXPECT_EQ(zeroed.GetValue(0), 0.0);
    EXPECT_EQ(zeroed.GetValue(1), 0.0);

    for (int count : {0, -4})
    {
        // A count of 0 or below gives an empty object even with a source, so index 0 is already
        // out of range and reads 0.
        const CParamsValues empty(count, source);
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_EQ(empty.GetValue(0), 0.0);
    }
}

TEST(ParamsValues, OutOfRangeIndexesReadZeroAndWriteNothing)
{
    CParamsValues values(2, nullptr);
    EXPECT_EQ(values.SetValue(1, 7.0), 7.0);
    for (int index : {-1, 2, 1000})
    {
        // The argument comes back even though nothing is stored, so the result cannot tell a
        // caller whether the write took place.
        EXPECT_EQ(values.SetValue(index, 9.0), 9.0);
        EXPECT_EQ(values.GetValue(index), 0.0);
    }
    EXPECT_EQ(values.GetValue(0), 0.0);
    EXPECT_EQ(values.GetValue(1), 7.0);

    const Containers::IConstValueVector<double>& view = values;
    EXPECT_EQ(view.GetCount(), 2);
    EXPECT_EQ(view.GetValue(1), 7.0);
}

TEST(ParamsValues, CopiesAreIndependent)
{
    CParamsValues original(2, nullptr);
    original.SetValue(0, 4.0);
    CParamsValues copy(original);
    copy.SetValue(0, 5.0);
    EXPECT_EQ(original.GetValue(0), 4.0);
    EXPECT_EQ(copy.GetValue(0), 5.0);
    EXPECT_EQ(copy.GetCount(), 2);
}

// Takes memory from the global heap and logs the sizes. Release just counts, because the allocator
// lives on the test's stack and must not delete itself.
class CRecordingAllocator : public Core::IArrayAllocator
{
public:
    void* Allocate(std::size_t bytes) override
    {
        allocated.push_back(bytes);
        return ::operator new(bytes);
    }
    void Free(void* pointer, std::size_t bytes) override
    {
        freed.push_back(bytes);
        ::operator delete(pointer);
    }
    void Release() override { ++released; }

    std::vector<std::size_t> allocated;
    std::vector<std::size_t> freed;
    int released = 0;
};

TEST(ParamsValues, StorageGoesBackToItsAllocator)
{
    // Declared outside the inner scope, so it outlives the values and its records can be read
    // after their destructor has run.
    CRecordingAllocator allocator;
    {
        const double source[] = {1.0, 2.0, 3.0};
        const CParamsValues values(3, source, &allocator);
        EXPECT_EQ(values.GetValue(2), 3.0);
        EXPECT_EQ(allocator.released, 0);
    }
    // One block for all three values, 24 bytes where a double has 8, and Free must be told the
    // same size.
    EXPECT_EQ(allocator.allocated, std::vector<std::size_t>{3 * sizeof(double)});
    EXPECT_EQ(allocator.freed, std::vector<std::size_t>{3 * sizeof(double)});
    EXPECT_EQ(allocator.released, 1);
}

} // namespace
} // namespace Orrin::Audio::DSP
