/*
 * Proves who deletes what among owning holders and reference-counted items, and that command
 * objects reach the member functions they are bound to. The lifetime tests share one static count
 * of live instances: a test that uses it sets it to zero first, then reads it after scopes end or
 * references drop, so a leak leaves it high and a double deletion low. The command tests instead
 * read the traces that the target's methods leave behind.
 */
#include "core/ownership.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/command.h"
#include "core/ref_count.h"

namespace Orrin::Core {
namespace {

// Counts live instances so that deletion can be proved.
class CCounted
{
public:
    // A plain int without a lock, so counted objects must be created and destroyed on one thread
    // at a time.
    static inline int live = 0;
    explicit CCounted(int value = 0) : value(value) { ++live; }
    // Copies must count too, or their destructors would push live too low. The declared destructor
    // suppresses implicit moves, so a move would also come through here.
    CCounted(const CCounted& other) : value(other.value) { ++live; }
    virtual ~CCounted() { --live; }
    int value;
};

// What the cloning holder works with: Clone is const, so it can be called through a holder of
// const objects, and the virtual destructor lets a clone be deleted through this base.
class IClonable
{
public:
    virtual IClonable* Clone() const = 0;
    virtual int Value() const = 0;
    virtual ~IClonable() = default;
};

class CClonable : public IClonable, public CCounted
{
public:
    using CCounted::CCounted;
    // Goes through the value constructor, so each clone adds one to live.
    IClonable* Clone() const override { return new CClonable(value); }
    int Value() const override { return value; }
};

// Whether Set deletes the old object depends on the mode stored with it, not on the mode passed
// for the new one. Setting the same pointer again must not delete, or the holder would keep a
// dangling address.
TEST(Ownership, DeletesOnlyWhatItOwnsAndNeverTheObjectBeingSet)
{
    CCounted::live = 0;
    auto* a = new CCounted(1);
    {
        TOwnership<CCounted> holder(a, true);
        holder.Set(a, true); // the object it already owns
        EXPECT_EQ(CCounted::live, 1);
        EXPECT_EQ(holder.Get(), a);

        auto* b = new CCounted(2);
        holder.Set(b, true); // a different object: a goes
        EXPECT_EQ(CCounted::live, 1);
        EXPECT_EQ(holder.Get()->value, 2);

        CCounted borrowed(3);
        // Deletes b, which was owned, so borrowed is now the one live instance.
        holder.Set(&borrowed, false);
        holder.Set(nullptr, true); // not owned: borrowed survives
        EXPECT_EQ(CCounted::live, 1);
    }
    EXPECT_EQ(CCounted::live, 0);
}

// Mode 0 leaves the object alone when the holder ends, mode 1 deletes it. The local kept lives to
// the end of the test and accounts for 1 in each count below.
TEST(Ownership, ModeZeroLeavesTheObjectAliveAndReleaseHandsItOn)
{
    CCounted::live = 0;
    CCounted kept(1);
    {
        TOwnership<CCounted> notOwned(&kept, false);
        EXPECT_EQ(notOwned.GetMode(), 0);
    }
    EXPECT_EQ(CCounted::live, 1);

    TOwnership<CCounted> holder(new CCounted(2), true);
    CCounted* handed = holder.Release();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_TRUE(holder.IsOwned()); // null with mode 1, as after a reset
    EXPECT_EQ(CCounted::live, 2);
    // Release gave up the object without deleting it, so the deletion falls to the caller.
    delete handed;

    TOwnership<CCounted> defaulted;
    EXPECT_EQ(defaulted.Get(), nullptr);
    EXPECT_EQ(defaulted.GetMode(), 1);

    // The untyped handle deletes through its base like any other holder.
    IVoid* untyped = new TOwnership<CCounted>(new CCounted(4), true);
    EXPECT_EQ(static_cast<const CCounted*>(untyped->GetVoid())->value, 4);
    delete untyped;
    EXPECT_EQ(CCounted::live, 1);
}

// Copying a holder clones its object, so no two holders own the same one. The count goes 1 for
// original, 2 for holder, 3 for copy and 4 for fromBorrowed, then back to 3 when assigning empty
// deletes the clone in copy.
TEST(Ownership, CloneHolderStoresAndCopiesClones)
{
    CCounted::live = 0;
    {
        CClonable original(5);
        TOwnershipWithClone<const IClonable> holder;
        holder.SetClone(original);
        ASSERT_NE(holder.Get(), nullptr);
        EXPECT_NE(holder.Get(), &original);
        EXPECT_TRUE(holder.IsOwned());
        EXPECT_EQ(holder.Get()->Value(), 5);

        TOwnershipWithClone<const IClonable> copy(holder);
        EXPECT_NE(copy.Get(), holder.Get());
        EXPECT_EQ(copy.Get()->Value(), 5);

        // Source and destination are one object here: deleting the old clone before making the new
        // one would leave nothing to clone.
        copy = copy;
        EXPECT_EQ(copy.Get()->Value(), 5);

        // This holder only borrows, yet a copy of it gets a clone of its own and owns it.
        TOwnershipWithClone<const IClonable> borrowed(&original, false);
        TOwnershipWithClone<const IClonable> fromBorrowed(borrowed);
        EXPECT_TRUE(fromBorrowed.IsOwned());
        EXPECT_NE(fromBorrowed.Get(), &original);

        TOwnershipWithClone<const IClonable> empty;
        copy = empty;
        EXPECT_EQ(copy.Get(), nullptr);
        EXPECT_EQ(CCounted::live, 3); // the original and the clones of holder and fromBorrowed
    }
    EXPECT_EQ(CCounted::live, 0);
}

// Three ways to hold: two take a heap object by pointer, while THolder builds its object from the
// constructor argument and hands out a reference.
TEST(Ownership, SmallHoldersDeleteWhatTheyHold)
{
    CCounted::live = 0;
    {
        OwnedPtr<CCounted> owned(new CCounted(1));
        EXPECT_EQ(owned->value, 1);
        CoreUtilities::TDestroyAdapter<CCounted> adapted(new CCounted(2));
        THolder<CCounted, 1> embedded(3);
        EXPECT_EQ(embedded.Get().value, 3);
        EXPECT_EQ(CCounted::live, 3);
    }
    EXPECT_EQ(CCounted::live, 0);

    // Deletion through the IDestroy base must still reach the adapted object, and an adapter
    // around null must be deletable too.
    IDestroy* adapter = new CoreUtilities::TDestroyAdapter<CCounted>(new CCounted(4));
    delete adapter;
    delete static_cast<IDestroy*>(new CoreUtilities::TDestroyAdapter<CCounted>(nullptr));
    EXPECT_EQ(CCounted::live, 0);
}

// Each method leaves something to check: a word in log, a higher inspections or a returned value.
class CTarget
{
public:
    virtual ~CTarget() = default;
    virtual void Run() { log += "base "; }
    void Inspect() const { ++inspections; }
    void Take(const std::string& text) { log += text + " "; }
    int Twice(int n) { return 2 * n; }
    int Answer() { return 42; }

    std::string log;
    // Mutable because Inspect is const and still has to leave a trace.
    mutable int inspections = 0;
};

class CDerivedTarget : public CTarget
{
public:
    void Run() override { log += "derived "; }
};

TEST(Commands, CallTheirMemberFunctions)
{
    CDerivedTarget target;
    TCommand<CTarget> run(&CTarget::Run, &target);
    ICommand& command = run;
    command.Execute(); // a virtual method dispatches on the target
    EXPECT_EQ(target.log, "derived ");

    // A pointer to a const member function is a different type from one to a non-const function,
    // hence a separate command type.
    TConstCommand<CTarget> inspect(&CTarget::Inspect, &target);
    inspect.Execute();
    EXPECT_EQ(target.inspections, 1);

    TReturnCommand<CTarget, int> answer(&CTarget::Answer, &target);
    TArgReturnCommand<CTarget, int, int> twice(&CTarget::Twice, &target);
    EXPECT_EQ(answer.Execute(), 42);
    EXPECT_EQ(twice.Execute(21), 42);

    // Takes arguments of unrelated types; that the call compiles and returns is the whole check.
    DoNothing(1, "two");
}

// Each command lacks one half of the call, the object or the method, and Execute must return
// without calling.
TEST(Commands, ArgCommandWithoutTargetOrMethodDoesNothing)
{
    CTarget target;
    TArgCommand<CTarget, const std::string&> noTarget(&CTarget::Take, nullptr);
    TArgCommand<CTarget, const std::string&> noMethod(nullptr, &target);
    noTarget.Execute("x");
    noMethod.Execute("x");
    EXPECT_EQ(target.log, "");
}

TEST(Commands, WrapperKeepsItsOwnCopyOfTheArgument)
{
    CTarget target;
    using Take = TArgCommand<CTarget, const std::string&>;
    // The argument type is a reference, so a wrapper storing it as declared would refer to a
    // string that dies with this statement. Execute passes the stored text, and SetArgument
    // replaces it for later calls.
    auto* wrapper = new TArgCommandWrapper<Take>(Take(&CTarget::Take, &target), std::string("kept"));
    ICommand* command = wrapper; // the temporary text is gone by now
    command->Execute();
    wrapper->SetArgument("next");
    command->Execute();
    delete command;
    EXPECT_EQ(target.log, "kept next ");
}

// The count starts at 1 for the creator and goes 2, 1, 0; the value stays alive until 0, and item
// must not be touched after that.
TEST(RefCounts, LastReleaseDeletesTheItemAndItsValue)
{
    CCounted::live = 0;
    auto* item = new RefCountItem<CCounted*>(new CCounted(7));
    EXPECT_EQ(item->GetRefCount(), 1);
    item->AddRef();
    item->Release();
    EXPECT_EQ(CCounted::live, 1);
    EXPECT_EQ(item->GetValue()->value, 7);
    item->Release();
    EXPECT_EQ(CCounted::live, 0);

    // A creator that keeps one reference and hands one on starts at 2.
    auto* shared = new MTRefCountItem<const CCounted&, OwnedPtr<CCounted>>(new CCounted(8), 2);
    EXPECT_EQ(shared->GetValue().value, 8);
    shared->Release();
    EXPECT_EQ(CCounted::live, 1);
    shared->Release();
    EXPECT_EQ(CCounted::live, 0);

    // Without arguments the item holds null, and a single Release still ends it.
    auto* empty = new RefCountItem<CCounted*, OwnedPtr<CCounted>>();
    EXPECT_EQ(empty->GetValue(), nullptr);
    empty->Release();
}

TEST(RefCounts, TextItemsHoldTheirOwnCopy)
{
    char text[] = "shared";
    IRefCountItem<const char*>* item = new MTRefCountItem<const char*>(text);
    // Overwriting the caller's buffer shows whether the item copied the text or kept the pointer.
    text[0] = 'X';
    EXPECT_STREQ(item->GetValue(), "shared");
    item->Release();
}

// The count rises to 1 + 8 through the references handed out, the 20000 add and release pairs in
// each thread cancel out, and the 8 final releases bring it back to 1. A lost update would leave
// another number or delete the item early.
TEST(RefCounts, ConcurrentReferencesDeleteExactlyOnce)
{
    CCounted::live = 0;
    IRefCountItem<CCounted*>* item = new MTRefCountItem<CCounted*>(new CCounted(1));
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        item->AddRef(); // each thread owns one reference and drops it last
        threads.emplace_back([item] {
            for (int i = 0; i < kRounds; ++i)
            {
                item->AddRef();
                item->Release();
            }
            item->Release();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // After the joins the creator's reference is the only one left, so the value is deleted on
    // this thread, by the Release below.
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_EQ(CCounted::live, 1);
    item->Release();
    EXPECT_EQ(CCounted::live, 0);
}

TEST(RefCounts, PointerAddsOnCopyAndReleasesOnAssignmentAndDestruction)
{
    CCounted::live = 0;
    auto* first = new RefCountItem<CCounted*>(new CCounted(1));
    auto* second = new RefCountItem<CCounted*>(new CCounted(2));
    {
        RefCountItemPtr<CCounted*> a(first); // adopts the creator's reference
        RefCountItemPtr<CCounted*> b(a);
        EXPECT_EQ(first->GetRefCount(), 2);

        RefCountItemPtr<CCounted*> c(second);
        // Adds a reference to second and drops the one b had on first, so the counts change from 2
        // and 1 to 1 and 2.
        b = c;
        EXPECT_EQ(first->GetRefCount(), 1);
        EXPECT_EQ(second->GetRefCount(), 2);

        a = a; // self-assignment keeps the only reference
        EXPECT_EQ(first->GetRefCount(), 1);
        // Setting the item already held must not release it: the count is 1, so a release would
        // delete first.
        a.Set(first);
        EXPECT_EQ(first->GetRefCount(), 1);

        // A move passes the reference on without counting: c becomes empty, and the 2 references
        // on second belong to b and moved.
        RefCountItemPtr<CCounted*> moved(std::move(c));
        EXPECT_FALSE(c);
        EXPECT_EQ(second->GetRefCount(), 2);
        EXPECT_EQ((*moved).GetValue()->value, 2);
    }
    EXPECT_EQ(CCounted::live, 0);
}

} // namespace
} // namespace Orrin::Core
