/*
 * Exercises two growable containers: TDynamicVector with its growth strategies and copiers, and
 * Array with a pluggable allocator. The vector tests drive SetSize and compare the capacity with
 * hand-computed values, then check which items survive a reallocation, including when the source
 * of a call lies in the vector's own storage. A randomised run repeats this against std::vector.
 * The array tests watch Tracked's live-object counter and a recording allocator to prove when
 * items are constructed and storage is requested. Tracked::live is shared by tests, so each one
 * that uses it sets it to zero first.
 */
#include "core/containers/dynamic_vector.h"

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/array.h"

namespace Orrin::Core {
namespace {

using ExpVector = TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier>;
using StepVector = TDynamicVector<int, CStepGrowthStrategy, TMemoryCopier>;

// A class item whose default construction is visible.
struct Marked
{
    int value = -1;
};

// Counts live objects, so construction and destruction can be proved.
struct Tracked
{
    static inline int live = 0;
    int value = 0;
    Tracked() { ++live; }
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};

TEST(DynamicVectorGrowth, ExpVectorGrownOneItemAtATimeFromEmpty)
{
    ExpVector vector;
    for (int count = 1; count <= 21; ++count)
    {
        vector.SetSize(count, false);
        // The capacities fit growth by half, rounded up to a multiple of four: 12 + 6 = 18 becomes
        // 20, and 20 + 10 = 30 becomes 32.
        const int expected = count <= 4 ? 4 : count <= 8 ? 8 : count <= 12 ? 12 : count <= 20 ? 20 : 32;
        EXPECT_EQ(vector.GetCapacity(), expected) << "count " << count;
        EXPECT_EQ(vector.GetCount(), count);
    }
}

TEST(DynamicVectorGrowth, ExpVectorShrinksOnlyWhenAllowedAndBelowTwoThirds)
{
    struct Case
    {
        int count;
        bool shrink;
        int capacity;
    };
    // All start from capacity 12, whose two thirds are 8.
    const Case cases[] = {
        {7, false, 12}, {7, true, 8}, {8, true, 12}, {11, true, 12}, {0, false, 12}, {0, true, 0}, {1, true, 4},
    };
    // Shrinking needs both the flag and a count below 8: 7 drops to 8 slots, while 8 itself stays
    // at 12. Zero gives the storage up altogether, and 1 is rounded up to 4.
    for (const Case& c : cases)
    {
        ExpVector vector;
        vector.SetSize(12, false);
        ASSERT_EQ(vector.GetCapacity(), 12);
        vector.SetSize(c.count, c.shrink);
        EXPECT_EQ(vector.GetCapacity(), c.capacity) << "count " << c.count << " shrink " << c.shrink;
        EXPECT_EQ(vector.GetCount(), c.count);
        EXPECT_EQ(vector.GetItems() == nullptr, c.capacity == 0);
    }
}

TEST(DynamicVectorGrowth, StepVectorGrowsToCountOrCapacityPlusStep)
{
    struct Case
    {
        int step;
        int count;
        int capacity;
    };
    // All start from capacity 10.
    const Case cases[] = {{1, 11, 11}, {1, 30, 30}, {4, 11, 14}, {4, 20, 20}, {4, 14, 14}};
    // The larger of count and capacity + step wins: with step 4, a count of 11 gives 10 + 4 = 14,
    // while 20 exceeds 14 and is taken exactly.
    for (const Case& c : cases)
    {
        StepVector vector(c.step);
        vector.SetSize(10, false);
        ASSERT_EQ(vector.GetCapacity(), 10);
        vector.SetSize(c.count, false);
        EXPECT_EQ(vector.GetCapacity(), c.capacity) << "step " << c.step << " count " << c.count;
    }
}

TEST(DynamicVectorGrowth, StepVectorShrinksToTheCountOnceMoreThanAStepIsFree)
{
    StepVector vector;
    vector.SetSize(10, false);
    for (int i = 0; i < 10; ++i)
        vector[i] = i * 10;

    // One free slot is not more than the step of 1, so 10 stays; the later count of 8 leaves two
    // free and cuts the storage to 8.
    vector.SetSize(9, true);
    EXPECT_EQ(vector.GetCapacity(), 10);
    vector.SetSize(5, false);
    EXPECT_EQ(vector.GetCapacity(), 10);

    // Slots 5 to 7 leave the count and come back without a reallocation, which is why the loop
    // below can still expect 50, 60 and 70 in them.
    vector.SetSize(10, false);
    vector.SetSize(8, true);
    EXPECT_EQ(vector.GetCapacity(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vector[i], i * 10);
}

// The strategies alone, at the largest capacities (no allocation needed): the
// arithmetic must neither overflow nor wrap to a negative capacity.
TEST(DynamicVectorGrowth, StrategiesStayInRangeAtTheLargestCapacities)
{
    // 2147483644, the largest multiple of four an int can hold; rounding anything above it up to a
    // multiple of four would overflow.
    constexpr int kLargest = INT_MAX & ~3;
    const CExpGrowthStrategy exp;
    EXPECT_EQ(exp.NewCapacity(kLargest - 1, kLargest, false), kLargest);
    EXPECT_EQ(exp.NewCapacity(kLargest - 1, kLargest, true), kLargest);
    EXPECT_EQ(exp.NewCapacity(1, kLargest, true), 4);
    EXPECT_EQ(exp.NewCapacity(kLargest, 1 << 30, false), kLargest);
    // The next multiple of four would be 2^31, so the result stops at INT_MAX.
    EXPECT_EQ(exp.NewCapacity(INT_MAX, kLargest, false), INT_MAX);

    const CStepGrowthStrategy step;
    EXPECT_EQ(step.NewCapacity(INT_MAX, INT_MAX - 1, false), INT_MAX);
    EXPECT_EQ(step.NewCapacity(1, INT_MAX, true), 1);
}

TEST(DynamicVectorGrowth, GrowingWithinTheCapacityNeverReallocates)
{
    StepVector vector;
    vector.SetSize(16, false);
    const int* items = vector.GetItems();
    for (int count : {0, 3, 16, 1, 15})
    {
        vector.SetSize(count, false);
        EXPECT_EQ(vector.GetItems(), items);
    }
}

TEST(DynamicVectorReallocation, NonCopyingVectorKeepsNothingCopyingVectorKeepsThePrefix)
{
    TNCDynamicVector<Marked> discarding;
    TDynamicVector<Marked> keeping;
    for (auto* vector : {static_cast<TNCDynamicVector<Marked>*>(&discarding), static_cast<TNCDynamicVector<Marked>*>(&keeping)})
    {
        vector->SetSize(3, false);
        for (int i = 0; i < 3; ++i)
            (*vector)[i].value = i;
        vector->SetSize(6, false); // SetSize is virtual: the base pointer reaches the override
    }
    for (int i = 0; i < 6; ++i)
    {
        // Six fresh default-constructed items replace the old three in the non-copying vector,
        // hence -1 even at indexes 0 to 2; the copying one has -1 only in the added slots 3 to 5.
        EXPECT_EQ(discarding[i].value, -1) << i;
        EXPECT_EQ(keeping[i].value, i < 3 ? i : -1) << i;
    }

    keeping.SetSize(2, true);
    ASSERT_EQ(keeping.GetCapacity(), 2);
    EXPECT_EQ(keeping[0].value, 0);
    EXPECT_EQ(keeping[1].value, 1);
}

TEST(DynamicVectorReallocation, DestructorRunsEveryItemDestructor)
{
    Tracked::live = 0;
    {
        TDynamicVector<Tracked> vector;
        vector.SetSize(5, false);
        vector.SetSize(9, false);
        vector.SetSize(2, true);
        // The vector keeps an object alive in every slot of its capacity, not only in the counted
        // ones, so the counter is compared with the capacity.
        EXPECT_EQ(Tracked::live, vector.GetCapacity());
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(DynamicVectorItems, SetItemsFromInsideItsOwnItemsSurvivesReallocation)
{
    ExpVector vector;
    const char text[] = "abcdefghijklmnop";
    vector.SetItems(17, text, false);
    ASSERT_EQ(vector.GetCapacity(), 20);

    // 5 is below two thirds of 20, so the block is replaced while the source still points into it:
    // the items must be copied out before the old block is freed. Offset 10 is the letter k.
    vector.SetItems(5, vector.GetItems() + 10, true); // "klmno", reallocates to 8
    EXPECT_EQ(vector.GetCapacity(), 8);
    EXPECT_EQ(std::string(vector.GetItems(), 5), "klmno");

    vector.SetItems(2, vector.GetItems() + 3, false); // no reallocation, overlapping
    EXPECT_EQ(std::string(vector.GetItems(), 2), "no");

    vector.SetItems(3, nullptr, false);
    EXPECT_EQ(vector.GetCount(), 3);
}

TEST(DynamicVectorItems, AddAndInsertAcceptTheVectorsOwnItems)
{
    TDynamicVector<std::string> vector;
    vector.Add("first");
    // The argument is a reference into the storage that Add replaces, so its value has to be
    // secured before the old items are destroyed.
    for (int i = 0; i < 5; ++i)
        vector.Add(vector[0]); // every Add reallocates with step 1
    // Inserting at the front shifts the referenced item itself from index 5 to 6. The removal then
    // brings the count back to 6.
    vector.InsertAt(0, vector[5]);
    vector.RemoveAt(1);
    ASSERT_EQ(vector.GetCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vector[i], "first");
}

TEST(DynamicVectorItems, CopyIsIndependentAndKeepsTheStep)
{
    StepVector original(3);
    original.SetSize(2, false);
    original[0] = 7;
    original[1] = 8;
    StepVector copy = original;
    copy[0] = 1;
    EXPECT_EQ(original[0], 7);
    EXPECT_EQ(copy[1], 8);
    EXPECT_EQ(copy.GetStep(), 3);
    copy = copy;
    EXPECT_EQ(copy[1], 8);
}

// Random resizes against a std::vector model: the kept prefix must match, the
// capacity must hold the count, and without shrinking it never decreases.
template <typename Vector>
void RunAgainstModel(unsigned seed)
{
    std::mt19937 random(seed);
    Vector vector;
    std::vector<int> model;
    for (int step = 0; step < 2000; ++step)
    {
        const int count = static_cast<int>(random() % 70);
        const bool shrink = random() % 3 == 0;
        const int oldCapacity = vector.GetCapacity();
        vector.SetSize(count, shrink);
        // Growing the model adds zeros. Written values run from 1 to 1000, so a zero marks an item
        // whose content the vector does not promise, and the comparison skips it.
        model.resize(static_cast<size_t>(count));

        ASSERT_EQ(vector.GetCount(), count);
        ASSERT_GE(vector.GetCapacity(), count);
        if (!shrink)
        {
            ASSERT_GE(vector.GetCapacity(), oldCapacity);
        }
        for (int i = 0; i < count; ++i)
        {
            if (model[static_cast<size_t>(i)] != 0)
            {
                ASSERT_EQ(vector[i], model[static_cast<size_t>(i)]) << "step " << step << " index " << i;
            }
        }
        // Write the whole range so that the next step checks real values.
        for (int i = 0; i < count; ++i)
        {
            const int value = static_cast<int>(random() % 1000) + 1;
            vector[i] = value;
            model[static_cast<size_t>(i)] = value;
        }
        // Items past the old count are unspecified: forget them in the model.
        const int keep = static_cast<int>(random() % (count + 1));
        // The cut makes the next round regrow over old slots: with count 50 and keep 20, a next
        // count of 60 compares indexes 0 to 19 only.
        vector.SetSize(keep, false);
        model.resize(static_cast<size_t>(keep));
    }
}

TEST(DynamicVectorModel, RandomResizesKeepItemsLikeAStdVector)
{
    RunAgainstModel<TDynamicVector<int, CStepGrowthStrategy, TMemoryCopier>>(1234);
    RunAgainstModel<TDynamicVector<int, CExpGrowthStrategy, TEqualOperatorCopier>>(5678);
}

// Records what the array asks of its allocator.
class CRecordingAllocator : public IArrayAllocator
{
public:
    void* Allocate(std::size_t bytes) override
    {
        ++allocations;
        outstanding += bytes;
        return ::operator new(bytes);
    }
    void Free(void* pointer, std::size_t bytes) override
    {
        ++frees;
        // The byte count must equal the one given to Allocate; a mismatch leaves outstanding off
        // zero, or wrapped round since it is unsigned.
        outstanding -= bytes;
        ::operator delete(pointer);
    }
    void Release() override
    {
        ++releases;
        outstandingAtRelease = outstanding;
    }

    int allocations = 0;
    int frees = 0;
    int releases = 0;
    std::size_t outstanding = 0;
    // Starts at 1 so that a Release that never happens cannot pass for one made with everything
    // freed.
    std::size_t outstandingAtRelease = 1;
};

TEST(ArrayStorage, AllocatorGetsMatchingSizesAndIsReleasedAfterTheStorage)
{
    CRecordingAllocator allocator;
    {
        Array<double> array(true, &allocator);
        array.SetCount(3, 1.5);
        array.SetCapacity(10);
        array.SetCount(12, 2.5); // doubles the capacity of 10
        EXPECT_EQ(array.GetCapacity(), 20);
        EXPECT_EQ(array[2], 1.5);
        EXPECT_EQ(array[11], 2.5);
        EXPECT_EQ(allocator.outstanding, 20 * sizeof(double));
    }
    // Blocks of 3, 10 and 20 items were requested; two were freed on reallocation and the last by
    // the destructor, before Release took its snapshot.
    EXPECT_EQ(allocator.allocations, 3);
    EXPECT_EQ(allocator.frees, 3);
    EXPECT_EQ(allocator.releases, 1);
    EXPECT_EQ(allocator.outstandingAtRelease, 0u);
}

// Hosts append a whole MIDI flood to one array on the audio thread: growth
// one item at a time copied everything at every event.
TEST(ArrayStorage, AddingItemsOneByOneAllocatesLogarithmicallyOften)
{
    struct Case
    {
        bool onlyUsedConstructed;
        int initialCapacity;
        int adds;
    };
    const Case cases[] = {{true, 0, 1}, {true, 0, 100000}, {false, 2048, 100000}, {false, 1, 20000}};
    for (const Case& c : cases)
    {
        CRecordingAllocator allocator;
        {
            Array<int> array(c.onlyUsedConstructed, &allocator);
            array.SetCapacity(c.initialCapacity);
            for (int i = 0; i < c.adds; ++i)
                array.Add(i * 3);
            ASSERT_EQ(array.GetCount(), c.adds);
            for (int i = 0; i < c.adds; ++i)
                ASSERT_EQ(array[i], i * 3) << "item " << i;
            EXPECT_LE(array.GetCapacity(), 2 * std::max(c.adds, c.initialCapacity));

            int expected = c.initialCapacity > 0 ? 1 : 0;
            // Doubling alone would never leave 0, hence the capacity + 1. From 0, 100000 adds pass
            // 1, 2, 4 up to 131072, which is 18 allocations; from 2048 it is the initial one plus
            // six.
            for (int capacity = c.initialCapacity; capacity < c.adds; capacity = std::max(capacity * 2, capacity + 1))
                ++expected;
            EXPECT_EQ(allocator.allocations, expected) << c.adds << " adds from " << c.initialCapacity;

            // Emptied and filled again, as every block does, it keeps its room.
            const int before = allocator.allocations;
            array.SetCount(0);
            for (int i = 0; i < c.adds; ++i)
                array.Add(i);
            EXPECT_EQ(allocator.allocations, before);
        }
        EXPECT_EQ(allocator.outstanding, 0u);
    }
}

TEST(ArrayStorage, ConstructionFollowsTheMode)
{
    struct Case
    {
        bool onlyUsedConstructed;
        int liveAfterGrowth;     // after SetCount(4) then SetCapacity(6)
        int constructedReported; // SetCapacity's answer
        int liveAfterShrink;     // after SetCount(1)
    };
    // With true only the 4 counted items exist; with false all 6 slots do, and cutting the count
    // to 1 destroys none of them. SetCapacity answers 4 in both modes.
    const Case cases[] = {{true, 4, 4, 1}, {false, 6, 4, 6}};
    for (const Case& c : cases)
    {
        Tracked::live = 0;
        {
            Array<Tracked> array(c.onlyUsedConstructed);
            // The temporary is destroyed at the end of this statement, so it does not show in the
            // live counts below.
            array.SetCount(4, Tracked(7));
            EXPECT_EQ(array.SetCapacity(6), c.constructedReported);
            EXPECT_EQ(Tracked::live, c.liveAfterGrowth);
            array.SetCount(1);
            EXPECT_EQ(Tracked::live, c.liveAfterShrink);
            EXPECT_EQ(array[0].value, 7);
            if (!c.onlyUsedConstructed)
            {
                EXPECT_EQ(array.GetItems()[3].value, 7); // kept, still constructed
                array.SetCount(3, Tracked(9));
                EXPECT_EQ(array[2].value, 9); // assigned into the live slot
            }
        }
        EXPECT_EQ(Tracked::live, 0) << "mode " << c.onlyUsedConstructed;
    }
}

TEST(ArrayStorage, CapacityBelowTheCountCutsTheCountAndFreeBufferEmpties)
{
    Tracked::live = 0;
    Array<Tracked> array;
    array.SetCount(5, Tracked(3));
    // The answer is 5, the count before the cut, although only 2 items remain.
    EXPECT_EQ(array.SetCapacity(2), 5);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_EQ(array[1].value, 3);

    array.FreeBuffer();
    EXPECT_EQ(array.GetItems(), nullptr);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayStorage, FillMayBeAnItemOfTheArray)
{
    Array<std::string> array;
    // Forty characters do not fit the small inline buffer of the common std::string
    // implementations, so the text sits on the heap and a read after the old item's destruction
    // would touch freed memory.
    array.SetCount(1, std::string(40, 'x'));
    array.SetCount(4, array[0]); // reallocates while reading the fill
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(array[i], std::string(40, 'x'));
}

} // namespace
} // namespace Orrin::Core
