/*
 * Checks views that present arrays, pairs of vectors and standard containers through abstract
 * vector and iterator interfaces. Ids and Walk flatten a view or an iterator into a std::vector,
 * which a test compares with the expected sequence, while Fill loads a collection with shapes told
 * apart by their ids. Several tests change the source after the view was made and read again, to
 * show that the view follows it. Ownership is proved by counts: live shapes, deleted iterators or
 * references held on an item.
 */
#include "core/containers/vector_views.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>
#include <gtest/gtest.h>

#include "core/containers/array.h"
#include "core/text/char_string.h"
#include "core/containers/folder.h"
#include "core/containers/iterators.h"
#include "core/ref_count.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Containers {
namespace {

using Core::Array;
using Core::CCharString;

class IShape
{
public:
    virtual int Id() const = 0;
    virtual void SetId(int id) = 0;
    virtual ~IShape() = default;
};

// Counts live instances so that ownership can be proved.
class CShape : public IShape
{
public:
    // Shared by the shapes of all tests here, so a test that relies on it sets it to 0 before
    // creating its own.
    static inline int live = 0;
    explicit CShape(int id = 0) : m_id(id) { ++live; }
    // Copies must count as well, because their destructors subtract one; without this the balance
    // would fall below zero.
    CShape(const CShape& other) : IShape(), m_id(other.m_id) { ++live; }
    CShape& operator=(const CShape&) = default;
    ~CShape() override { --live; }
    int Id() const override { return m_id; }
    void SetId(int id) override { m_id = id; }

private:
    int m_id;
};

std::vector<int> Ids(const IConstVector<IShape>& vector)
{
    std::vector<int> ids;
    for (int i = 0; i < vector.GetCount(); ++i)
        ids.push_back(vector.GetItem(i).Id());
    return ids;
}

// Starts from First(), so an iterator that is new or already walked can be passed. The texts are
// copied into strings and stay valid after the iterator is gone.
template <typename V>
std::vector<std::string> Walk(IConstValueIterator<V>& iterator)
{
    std::vector<std::string> values;
    for (iterator.First(); !iterator.IsEnd(); iterator.Next())
        values.emplace_back(iterator.GetValue());
    return values;
}

// A collection of shapes with the given ids.
template <typename Collection>
void Fill(Collection& collection, std::initializer_list<int> ids)
{
    // The size comes first because the loop writes into items that must already exist. A second
    // Fill with a shorter list also shrinks the collection: {30} after three ids leaves one item.
    collection.SetSize(static_cast<int>(ids.size()));
    int i = 0;
    for (int id : ids)
        collection.GetVector()[i++].SetId(id);
}

using Shapes = CoreUtilities::TDynamicCollection<CShape, IShape>;

TEST(VectorAdapter, CountMinusOneFollowsTheArrayAndOffsetShiftsTheWindow)
{
    CShape shapes[6] = {CShape(0), CShape(1), CShape(2), CShape(3), CShape(4), CShape(5)};
    Array<CShape*> array;
    array.SetCount(3, nullptr);
    for (int i = 0; i < 3; ++i)
        array[i] = &shapes[i];

    // Without a count argument the window reaches to the current end of the array: offset 1 shows
    // 2 of 3 items now and 5 of 6 after the growth below. The explicit count of 2 in fixed stays
    // 2.
    TVectorAdapter<CShape, IShape> whole(&array);
    TConstVectorAdapter<CShape, IShape> shifted(&array, 1);
    TVectorAdapter<CShape, IShape> fixed(&array, 1, 2);
    EXPECT_EQ(Ids(whole), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Ids(shifted), (std::vector<int>{1, 2}));

    for (int i = 3; i < 6; ++i)
        array.Add(&shapes[i]);
    EXPECT_EQ(Ids(whole), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Ids(shifted), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Ids(fixed), (std::vector<int>{1, 2}));

    // Index 1 of the window is array slot 1 + 1 = 2, hence the check on shapes[2].
    fixed.GetItem(1).SetId(20); // writes reach the pointee
    EXPECT_EQ(shapes[2].Id(), 20);

    TVectorAdapter<CShape, IShape> empty;
    // Offset 9 lies beyond the 6 items; the plain difference would be -3, and the count has to be
    // 0.
    TConstVectorAdapter<CShape, IShape> pastTheEnd(&array, 9);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(pastTheEnd.GetCount(), 0);
}

TEST(VectorAdapter, ArrayOfObjectsThroughTheIdentityConverter)
{
    Array<CShape> array;
    array.SetCount(2, CShape(4));
    // This array holds the shapes themselves and not pointers to them, so the converter hands the
    // object through as it is. The id set after the view was made shows that nothing was copied.
    TConstVectorAdapter<CShape, IShape, Array<CShape>, TIdentityConverter> view(&array);
    array[1].SetId(5);
    EXPECT_EQ(Ids(view), (std::vector<int>{4, 5}));
}

// Growing again after a shrink must not bring back the items the storage kept.
TEST(DynamicCollection, ResizeMakesEveryNewItemADefaultOne)
{
    Shapes shapes;
    Fill(shapes, {1, 2, 3});
    // The regrown slots must read 0, the default id, and not the earlier 2 and 3. Growing on to 5
    // then passes the former size and covers slots that were not in use before.
    shapes.Resize(1);
    shapes.Resize(3);
    EXPECT_EQ(Ids(shapes), (std::vector<int>{1, 0, 0}));
    shapes.Resize(5);
    EXPECT_EQ(Ids(shapes), (std::vector<int>{1, 0, 0, 0, 0}));
}

TEST(VectorMux, ConcatenatesTwoVectorsAndExchangesThem)
{
    Shapes two;
    Shapes three;
    Fill(two, {10, 11});
    Fill(three, {20, 21, 22});

    TConstVectorMux<IShape> mux(&two, &three);
    EXPECT_EQ(mux.GetCount(), 5);
    // The first vector has 2 items, so index 2 becomes index 2 - 2 = 0 of the second one, whose id
    // is 20.
    EXPECT_EQ(mux.GetItem(2).Id(), 20);
    EXPECT_EQ(Ids(mux), (std::vector<int>{10, 11, 20, 21, 22}));

    mux.Swap();
    EXPECT_EQ(Ids(mux), (std::vector<int>{20, 21, 22, 10, 11}));

    Fill(three, {30}); // the mux follows its sources
    EXPECT_EQ(Ids(mux), (std::vector<int>{30, 10, 11}));

    // A null source counts as an empty vector, so the indexes go straight to the other one.
    TConstVectorMux<IShape> halfEmpty(nullptr, &two);
    EXPECT_EQ(Ids(halfEmpty), (std::vector<int>{10, 11}));
    EXPECT_EQ(TConstVectorMux<IShape>().GetCount(), 0);
}

TEST(VectorMapper, ItemsComeFromTheirSourceVectors)
{
    Shapes a;
    Shapes b;
    Fill(a, {1, 2});
    Fill(b, {7, 8, 9});

    TVectorMapper<IShape> mapper;
    mapper.SetSize(3);
    mapper.SetItem(0, &b, 2);
    mapper.SetItem(1, &a, 0);
    // Slots 0 and 2 name the same item on purpose: the write through slot 0 below must show in
    // slot 2 as well as in b.
    mapper.SetItem(2, &b, 2);
    EXPECT_EQ(Ids(mapper), (std::vector<int>{9, 1, 9}));

    mapper.GetItem(0).SetId(90);
    EXPECT_EQ(b.GetItem(2).Id(), 90);
    EXPECT_EQ(mapper.GetItem(2).Id(), 90);

    mapper.SetSize(1);
    mapper.SetSize(2);
    EXPECT_EQ(mapper.GetMapItem(1).vector, nullptr); // regrown items name no vector
}

TEST(Collections, OwnershipOfTheItems)
{
    // The counter is read again after the inner block, when the four collections are destroyed. A
    // leaked shape would leave it above 0.
    CShape::live = 0;
    {
        CoreUtilities::TCollection<CShape, IShape> owned;
        EXPECT_EQ(owned.GetCount(), 0);
        owned.Add(new CShape(1));
        owned.Add(new CShape(2));
        // The test deletes neither the pointer array nor its two shapes, because the collection
        // adopts them. The live count at the end covers the shapes but not the array.
        auto** items = new CShape*[2]{new CShape(3), new CShape(4)};
        CoreUtilities::TCollection<CShape, IShape, IConstVector<IShape>> adopted(items, 2);
        EXPECT_EQ(Ids(owned), (std::vector<int>{1, 2}));
        EXPECT_EQ(Ids(adopted), (std::vector<int>{3, 4}));

        Shapes dynamic;
        Fill(dynamic, {5, 6, 7});
        dynamic.GetItem(0).SetId(50);
        // The copy has shapes of its own: it takes over the 50 set before, while the 60 written
        // into it leaves the 6 in dynamic alone.
        Shapes copy = dynamic;
        copy.GetItem(1).SetId(60);
        EXPECT_EQ(Ids(dynamic), (std::vector<int>{50, 6, 7}));
        EXPECT_EQ(Ids(copy), (std::vector<int>{50, 60, 7}));
    }
    EXPECT_EQ(CShape::live, 0);
}

TEST(PointersValueVector, ValuesAreThePointeesAndEmptyCountsZero)
{
    TPointersValueVector<CShape, const IShape&> values;
    EXPECT_EQ(values.GetCount(), 0);
    CShape first(1);
    CShape second(2);
    values.GetVector().Add(&first);
    values.GetVector().Add(&second);
    ASSERT_EQ(values.GetCount(), 2);
    EXPECT_EQ(values.GetValue(1).Id(), 2);
    // Equal ids would also pass for a copy; equal addresses prove that the value is a reference to
    // the original object.
    EXPECT_EQ(&values.GetValue(0), &first);
}

TEST(RefCountValueVector, HoldsOneReferencePerSlot)
{
    using Item = Core::IRefCountItem<const char*>;
    using Text = Core::RefCountItem<const char*>;
    ValueVector<Item&, Core::RefCountItemPtr<const char*>> values(3);

    Item* a = new Text("a");
    Item* b = new Text("b");
    // The test holds one reference from creation, so two slots bring a to 3.
    values.SetValue(0, *a);
    values.SetValue(1, *a);
    values.SetValue(2, *b);
    EXPECT_EQ(a->GetRefCount(), 3);
    EXPECT_STREQ(values.GetValue(1).GetValue(), "a");

    // Afterwards a is held by the test and slot 0, which makes 2, and b by the test and slots 1
    // and 2, which makes 3.
    values.SetValue(1, *b); // releases a, adds b
    values.SetValue(2, *b); // the same item again changes nothing
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(b->GetRefCount(), 3);

    values.SetCount(2); // the dropped slot lets go at once, without a reallocation
    EXPECT_EQ(b->GetRefCount(), 2);
    values.SetCount(1);
    EXPECT_EQ(b->GetRefCount(), 1);
    // A regrown slot has to come back empty. If it still pointed to b without holding a reference,
    // it would dangle after the Release below.
    values.SetCount(2);
    EXPECT_FALSE(values.GetHolder(1));

    b->Release(); // the vector held b no more: b is gone
    values.SetValue(1, *a);
    // The test gives up its own reference, and slots 0 and 1 keep the item alive with a count of
    // 2, so a can still be read.
    a->Release();
    EXPECT_EQ(a->GetRefCount(), 2);
    // Destruction of the vector releases the last two references of a, which
    // the sanitizer build reports if it leaks.
}

TEST(RefCountValueVector, SetHolderSharesAnotherSlotsItemOrEmptiesTheSlot)
{
    using Item = Core::IRefCountItem<const char*>;
    using Holder = Core::RefCountItemPtr<const char*>;
    ValueVector<Item&, Holder> first(1);
    ValueVector<Item&, Holder> second(1);
    // The holder adopts the reference the item was created with instead of adding one. Once the
    // temporary is gone the slot's reference is the only one, hence the count of 1.
    first.SetHolder(0, Holder(new Core::RefCountItem<const char*>("shared"))); // the slot outlives the adopting temporary
    EXPECT_EQ(first.GetValue(0).GetRefCount(), 1);

    second.SetHolder(0, first.GetHolder(0));
    EXPECT_EQ(&second.GetValue(0), &first.GetValue(0));
    EXPECT_EQ(first.GetValue(0).GetRefCount(), 2);

    // An empty holder releases the slot's reference; the item lives on through the other vector
    // with a count of 1.
    first.SetHolder(0, Holder());
    EXPECT_FALSE(first.GetHolder(0));
    EXPECT_EQ(second.GetValue(0).GetRefCount(), 1);
}

TEST(CArrayIterator, EndStatesAndTexts)
{
    CCharString texts[3] = {"one", "two", "three"};
    TConstValueIteratorCArrayAdapter<const char*, CCharString> iterator(texts, 3);
    EXPECT_TRUE(iterator.IsEnd()); // a new iterator starts at its end
    EXPECT_EQ(Walk(iterator), (std::vector<std::string>{"one", "two", "three"}));

    iterator.First();
    iterator.SetEnd();
    iterator.Next(); // stays at the end
    EXPECT_TRUE(iterator.IsEnd());

    // A null array wins over the count of 3: First() must land at the end rather than on a first
    // element.
    TConstValueIteratorCArrayAdapter<const char*, CCharString> noArray(nullptr, 3);
    noArray.First();
    EXPECT_TRUE(noArray.IsEnd());

    const int numbers[2] = {4, 5};
    TConstValueIteratorCArrayAdapter<int, int> ints(numbers, 2);
    ints.First();
    ints.Next();
    EXPECT_EQ(ints.GetValue(), 5);
}

TEST(StdIterators, WalkStandardContainersAndHashMaps)
{
    const std::set<CCharString> names = {"b", "a", "c"};
    TStdConstValueIterator<std::set<CCharString>, const char*> setIterator(names);
    // std::set keeps its elements sorted, so the expected order is not the one of the initializer.
    // The map keys below come out sorted for the same reason.
    EXPECT_EQ(Walk(setIterator), (std::vector<std::string>{"a", "b", "c"}));

    const std::map<CCharString, int> keyed = {{"y", 1}, {"x", 2}};
    TStdConstValueIterator<std::map<CCharString, int>, const char*, TStdPairFirstValueAccess> keys(keyed);
    EXPECT_EQ(Walk(keys), (std::vector<std::string>{"x", "y"}));

    boost::unordered_map<std::string, int> table;
    for (int i = 0; i < 20; ++i)
        table[std::to_string(i)] = i;
    // The element of a map is a pair, and the access policy picks the half to return: the key in
    // the walk above, the mapped value here.
    TStdConstValueIterator<decltype(table), int, TStdPairSecondValueAccess> tableIterator(table);
    // A hash map promises no order, so the values are gathered and counted. 20 values seen, of
    // which 20 are distinct, mean neither a miss nor a repeat.
    std::multiset<int> seen;
    for (tableIterator.First(); !tableIterator.IsEnd(); tableIterator.Next())
        seen.insert(tableIterator.GetValue());
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 20u); // each entry once

    const std::list<CCharString> none;
    TStdConstValueIterator<std::list<CCharString>, const char*> empty(none);
    empty.First();
    EXPECT_TRUE(empty.IsEnd());
    empty.Next();
    EXPECT_TRUE(empty.IsEnd());
}

TEST(StdIterators, ItemIteratorsForwardReverseAndBothWays)
{
    std::list<CShape> shapes = {CShape(1), CShape(2), CShape(3)};
    auto collect = [](IConstIterator<IShape>& iterator) {
        std::vector<int> ids;
        for (iterator.First(); !iterator.IsEnd(); iterator.Next())
            ids.push_back(iterator.GetItem().Id());
        return ids;
    };

    TStdConstIterator<std::list<CShape>, IShape> forward(shapes);
    TStdReverseIterator<std::list<CShape>, IShape> reverse(shapes);
    EXPECT_EQ(collect(forward), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(collect(reverse), (std::vector<int>{3, 2, 1}));

    std::vector<CShape*> pointers = {&shapes.front(), &shapes.back()};
    // The container holds pointers, and the converter dereferences them. The write therefore
    // reaches the first shape of the list, which is why the backward walk further down ends with
    // 10 and not 1.
    TStdIterator<std::vector<CShape*>, IShape, TPointerToRefConverter> writable(pointers);
    writable.First();
    writable.GetItem().SetId(10);
    EXPECT_EQ(shapes.front().Id(), 10);

    TStd2WaysIterator<std::list<CShape>, IShape> twoWays(shapes);
    std::vector<int> backwards;
    // IsEnd stops the walk in this direction too: Previous() from the first item has to reach the
    // end state.
    for (twoWays.Last(); !twoWays.IsEnd(); twoWays.Previous())
        backwards.push_back(twoWays.GetItem().Id());
    EXPECT_EQ(backwards, (std::vector<int>{3, 2, 10}));
    twoWays.Previous(); // at the end it stays there
    EXPECT_TRUE(twoWays.IsEnd());

    std::list<CShape> none;
    TStd2WaysIterator<std::list<CShape>, IShape> emptyTwoWays(none);
    // An empty list has no last item to step back to, so Last() must give the end state.
    emptyTwoWays.Last();
    EXPECT_TRUE(emptyTwoWays.IsEnd());
}

// An iterator over texts that records its deletion.
class CTextsIterator : public TConstValueIteratorCArrayAdapter<const char*, const char*, TIdentityConverter>
{
public:
    CTextsIterator(const char* const* texts, int count, int& deleted)
        : TConstValueIteratorCArrayAdapter(texts, count), m_deleted(deleted)
    {
    }
    ~CTextsIterator() override { ++m_deleted; }

private:
    // Refers to a counter of the test, which has to outlive the iterator because the destructor
    // writes to it.
    int& m_deleted;
};

TEST(IteratorMux, ConcatenatesTwoOwnedIterators)
{
    const char* ab[] = {"a", "b"};
    const char* c[] = {"c"};
    struct Case
    {
        const char* const* first;
        int firstCount;
        const char* const* second;
        int secondCount;
        std::vector<std::string> walked;
    };
    const Case cases[] = {
        {ab, 2, c, 1, {"a", "b", "c"}},
        {ab, 0, c, 1, {"c"}}, // the first is already at its end
        {ab, 2, c, 0, {"a", "b"}},
        {ab, 0, c, 0, {}},
    };
    for (const Case& k : cases)
    {
        int deleted = 0;
        {
            // The mux lives in a block of its own, so that its destructor has run before the
            // counter is read: 2 means one deletion for each iterator passed in.
            TConstValueIteratorMux<const char*> mux(new CTextsIterator(k.first, k.firstCount, deleted),
                                                    new CTextsIterator(k.second, k.secondCount, deleted));
            EXPECT_TRUE(mux.IsEnd());
            EXPECT_EQ(Walk(mux), k.walked);
            EXPECT_EQ(Walk(mux), k.walked) << "a second walk starts over";
            mux.First();
            mux.SetEnd();
            EXPECT_TRUE(mux.IsEnd());
        }
        EXPECT_EQ(deleted, 2);
    }

    // A null iterator is treated like an empty one, and the walk begins with the second.
    TConstValueIteratorMux<const char*> onlySecond(nullptr, new TConstValueIteratorCArrayAdapter<const char*, const char*>(c, 1));
    EXPECT_EQ(Walk(onlySecond), (std::vector<std::string>{"c"}));
}

TEST(IteratorMux, ListOfIteratorsSkipsTheEmptyOnes)
{
    const char* ab[] = {"a", "b"};
    const char* c[] = {"c"};
    int deleted = 0;
    {
        TConstValueIteratorStdMux<const char*> mux;
        EXPECT_EQ(Walk(mux), (std::vector<std::string>{}));
        // Exhausted entries stand at the front, in the middle next to a null, and at the back.
        // After "b" the mux has to skip two entries in a row to reach "c", and after "c" one more
        // to find its end.
        mux.Add(new CTextsIterator(ab, 0, deleted));
        mux.Add(new CTextsIterator(ab, 2, deleted));
        mux.Add(new CTextsIterator(c, 0, deleted));
        mux.Add(nullptr);
        mux.Add(new CTextsIterator(c, 1, deleted));
        mux.Add(new CTextsIterator(c, 0, deleted));
        EXPECT_EQ(Walk(mux), (std::vector<std::string>{"a", "b", "c"}));
        mux.First();
        mux.SetEnd();
        EXPECT_TRUE(mux.IsEnd());
    }
    // Six entries were added and one was null, which leaves five iterators to delete.
    EXPECT_EQ(deleted, 5);
}

TEST(FolderTree, CopyingAFolderCopiesTheWholeTree)
{
    Folder<int> root("Presets");
    root.AddItem(1);
    Folder<int>& banks = root.AddSubFolder("Banks");
    banks.AddItem(2);
    banks.AddSubFolder("Inner").AddItem(3);

    Folder<int> copy = root;
    root.SetName("Changed");
    // The original changes at the root and two levels down, so a copy that shared a subfolder
    // would show 300 instead of 3.
    root.GetItemVector()[0] = 100;
    root.GetSubFolderVector()[0].GetSubFolderVector()[0].GetItemVector()[0] = 300;

    const IFolder<int>& view = copy;
    EXPECT_STREQ(view.GetName(), "Presets");
    EXPECT_EQ(view.GetItems().GetItem(0), 1);
    ASSERT_EQ(view.GetSubFolders().GetCount(), 1);
    const IFolder<int>& inner = view.GetSubFolders().GetItem(0).GetSubFolders().GetItem(0);
    EXPECT_STREQ(inner.GetName(), "Inner");
    EXPECT_EQ(inner.GetItems().GetItem(0), 3);
}

} // namespace
} // namespace Orrin::Containers
