/*
 * Drives the undo history through a small model and then checks the snapshots and value buffers it
 * is built on. TakeSnapshot serializes the model against the previous snapshot, and Undo and Redo
 * read a stored state back into it, either whole or as the difference between neighbours. The
 * model notes what each read offered in a CReadRecord, so tests can check what was handed over as
 * well as the resulting state. The fixture counts the notifications. The last tests cover sharing
 * of unchanged values and the comparison rules that decide whether anything changed.
 */
#include "core/serialization/incremental_history_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace Orrin::Serialization;

namespace {

// What a read of the model saw.
struct CReadRecord
{
    bool partial = false;
    std::string context;
    bool hasA = false;
    bool hasB = false;
    bool hasGroup = false;
    bool groupPartial = false;
    bool hasX = false;
    bool hasY = false;
};

class CGroup : public ISerializable
{
public:
    int32_t x = 0;
    int32_t y = 0;
    // Must be set before the group is read, since DeSerialize writes through it unchecked. CModel
    // does this in its constructor.
    CReadRecord* record = nullptr;

    bool Serialize(IWriteDataStream& stream) const override
    {
        return stream.WriteInt32("x", x) && stream.WriteInt32("y", y);
    }
    // A value missing from a full stream resets to 0, so that a lost value shows.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        const bool partial = stream.IsPartialData();
        record->groupPartial = partial;
        record->hasX = stream.ReadInt32("x", x);
        record->hasY = stream.ReadInt32("y", y);
        if (!partial)
        {
            x = record->hasX ? x : 0;
            y = record->hasY ? y : 0;
        }
        return true;
    }
};

// The recorded object: two plain values and a nested group.
class CModel : public ISerializable
{
public:
    int32_t a = 0;
    double b = 0;
    CGroup group;
    CReadRecord record;
    int reads = 0;

    // The group reports into the record of the model that contains it. A copied model would keep
    // pointing at the original's record, so the tests construct their models in place.
    CModel() { group.record = &record; }

    bool Serialize(IWriteDataStream& stream) const override
    {
        // The plain values are written first and their result is kept, so the group is written
        // even if one of them fails.
        const bool plain = stream.WriteInt32("a", a) && stream.WriteDouble("b", b);
        return stream.WriteObject("group", group) && plain;
    }
    bool DeSerialize(const IReadDataStream& stream) override
    {
        ++reads;
        // Has to happen before the group is read, because the group fills its own flags in this
        // same record.
        record = CReadRecord();
        record.partial = stream.IsPartialData();
        const char* context = stream.GetContext() ? stream.GetContext()->GetValue("ApplicativeContext") : nullptr;
        record.context = context ? context : "<none>";
        record.hasA = stream.ReadInt32("a", a);
        record.hasB = stream.ReadDouble("b", b);
        record.hasGroup = stream.ReadObject("group", group);
        // Mirrors the group's own rule: a full stream without the group resets it, so a lost group
        // shows, while a partial one leaves it alone.
        if (!record.partial && !record.hasGroup)
            group.x = group.y = 0;
        return true;
    }

    // Joins the values as a/b/x,y. std::to_string prints a double with six decimals, so a = 1, b =
    // 0 and a group of 10 and 20 give "1/0.000000/10,20".
    std::string State() const
    {
        return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(group.x) + "," +
               std::to_string(group.y);
    }
};

// Keeps three outcomes apart: a value that cannot be read, a stored null and a real text. The text
// read is owned here and freed on return.
std::string ReadText(const IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<missing>";
    const std::unique_ptr<char[]> owned(text);
    return owned ? owned.get() : "<null>";
}

class CCounter : public Orrin::Core::INotify
{
public:
    int calls = 0;
    void Notify() override { ++calls; }
};

class HistoryTest : public ::testing::Test
{
protected:
    HistoryTest()
    {
        history.GetUndoStateEvent().AddListener(&undoEvents);
        history.GetRedoStateEvent().AddListener(&redoEvents);
        history.GetSnapshotEvent().AddListener(&snapshotEvents);
    }
    // Listeners are removed while the history and the counters still exist. The counters are
    // declared after the history and so are destroyed before it, which would otherwise leave it
    // with dangling pointers.
    ~HistoryTest() override
    {
        history.GetUndoStateEvent().RemoveListener(&undoEvents);
        history.GetRedoStateEvent().RemoveListener(&redoEvents);
        history.GetSnapshotEvent().RemoveListener(&snapshotEvents);
    }

    // Changes `a` and records.
    void Record(int32_t a)
    {
        model.a = a;
        history.TakeSnapshot();
    }

    CModel model;
    // Holds a pointer to the model, which is declared first and therefore outlives it.
    CIncrementalHistoryManager history{&model};
    CCounter undoEvents;
    CCounter redoEvents;
    CCounter snapshotEvents;
};

} // namespace

TEST_F(HistoryTest, DepthKeepsTheLastSnapshots)
{
    // With depth 3 the states 1 and 2 are dropped and 3, 4 and 5 remain. Two undos lead from 5 to
    // 3, where undoing ends, and a further call changes nothing. Dropped snapshots still count as
    // events, hence the 5.
    history.SetMaxDepth(3);
    for (int32_t a = 1; a <= 5; ++a)
        Record(a);
    EXPECT_EQ(history.GetCount(), 3);
    EXPECT_EQ(snapshotEvents.calls, 5);

    EXPECT_TRUE(history.CanUndo());
    history.Undo();
    EXPECT_EQ(model.a, 4);
    EXPECT_TRUE(history.CanUndo());
    history.Undo();
    EXPECT_EQ(model.a, 3);
    EXPECT_FALSE(history.CanUndo());
    history.Undo(); // nothing left
    EXPECT_EQ(model.a, 3);
    EXPECT_TRUE(history.CanRedo());
}

TEST_F(HistoryTest, DepthLimitsAndTheirAbsence)
{
    struct Case
    {
        int32_t depth;
        int32_t kept;
    };
    // Depth 0 keeps nothing, a negative depth means no limit, so all eight snapshots stay, and
    // depth 1 keeps just the newest.
    for (const Case c : {Case{0, 0}, Case{-1, 8}, Case{-5, 8}, Case{1, 1}})
    {
        CModel target;
        CIncrementalHistoryManager limited(&target);
        limited.SetMaxDepth(c.depth);
        for (int32_t a = 1; a <= 8; ++a)
        {
            target.a = a;
            limited.TakeSnapshot();
        }
        EXPECT_EQ(limited.GetCount(), c.kept) << "depth " << c.depth;
        EXPECT_FALSE(limited.CanRedo());
    }
}

TEST_F(HistoryTest, UnchangedStateRecordsNothingAndKeepsRedo)
{
    Record(1);
    Record(2);
    Record(3);
    history.Undo();
    ASSERT_EQ(model.a, 2);
    // Read after the undo, which fires events of its own; from here on the counters must stand
    // still.
    const int undoCalls = undoEvents.calls;
    const int redoCalls = redoEvents.calls;
    const int snapshots = snapshotEvents.calls;

    // The model equals the current snapshot, a = 2, so nothing is recorded and the redo step to 3
    // survives.
    history.TakeSnapshot();
    EXPECT_EQ(history.GetCount(), 3);
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(undoEvents.calls, undoCalls);
    EXPECT_EQ(redoEvents.calls, redoCalls);
    EXPECT_EQ(snapshotEvents.calls, snapshots);

    // A NaN is equal to any double: writing one over 0 is no change either.
    model.b = std::nan("");
    history.TakeSnapshot();
    EXPECT_EQ(history.GetCount(), 3);
}

TEST_F(HistoryTest, ChangedSnapshotAfterUndoDropsTheRedoSnapshots)
{
    Record(1);
    Record(2);
    Record(3);
    history.Undo();
    history.Undo();
    EXPECT_TRUE(history.CanRedo());
    const int redoCalls = redoEvents.calls;

    // The history stands at 1 with 2 and 3 ahead of it. Recording 9 drops both and leaves {1, 9}.
    // The redo event fires once for the change, not once per dropped snapshot.
    Record(9);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(redoEvents.calls, redoCalls + 1);
    EXPECT_EQ(history.GetCount(), 2);
    history.Undo();
    EXPECT_EQ(model.a, 1);
    history.Redo();
    EXPECT_EQ(model.a, 9);
}

TEST_F(HistoryTest, EventsFollowUndoAndRedoStates)
{
    Record(1);
    EXPECT_EQ(undoEvents.calls, 0); // one snapshot: nothing to undo yet
    Record(2);
    EXPECT_EQ(undoEvents.calls, 1);
    // Undo reports both directions, as does the redo below, so each counter rises by one per step.
    history.Undo();
    EXPECT_EQ(undoEvents.calls, 2);
    EXPECT_EQ(redoEvents.calls, 1);
    EXPECT_FALSE(history.IsRestoring());
    history.Redo();
    EXPECT_EQ(undoEvents.calls, 3);
    EXPECT_EQ(redoEvents.calls, 2);

    // Only the undo state changes here: after the redo there was nothing left to redo, so that
    // counter stays at 2.
    history.ClearHistory();
    EXPECT_EQ(undoEvents.calls, 4);
    EXPECT_EQ(history.GetCount(), 0);
    history.ClearHistory(); // an empty history fires nothing
    EXPECT_EQ(undoEvents.calls, 4);
    EXPECT_EQ(redoEvents.calls, 2);
}

TEST_F(HistoryTest, DifferentialUndoHandsOverOnlyTheChangedNestedValue)
{
    history.SetDifferentialRestore(true);
    model.a = 1;
    model.group.x = 10;
    model.group.y = 20;
    history.TakeSnapshot();
    // The two snapshots differ in y alone. The undo must therefore offer a partial group with y
    // and without x, and neither a nor b; what is not offered keeps its value in the model.
    model.group.y = 21;
    history.TakeSnapshot();

    // Taken as a baseline, so the check below shows that one undo reads the model exactly once.
    const int reads = model.reads;
    history.Undo();
    EXPECT_EQ(model.reads, reads + 1);
    EXPECT_EQ(model.record.context, "Undo");
    EXPECT_TRUE(model.record.partial);
    EXPECT_FALSE(model.record.hasA);
    EXPECT_FALSE(model.record.hasB);
    EXPECT_TRUE(model.record.hasGroup);
    EXPECT_TRUE(model.record.groupPartial);
    EXPECT_FALSE(model.record.hasX);
    EXPECT_TRUE(model.record.hasY);
    EXPECT_EQ(model.State(), "1/0.000000/10,20");

    history.Redo();
    EXPECT_TRUE(model.record.hasY && !model.record.hasX);
    EXPECT_EQ(model.State(), "1/0.000000/10,21");
}

TEST_F(HistoryTest, WholeSnapshotRestoreIsAFullStreamInTheUndoContext)
{
    Record(1);
    Record(2);
    // Differential restore has not been switched on, so the stream is full and offers every value,
    // including b and the group, which did not change.
    history.Undo();
    EXPECT_FALSE(model.record.partial);
    EXPECT_EQ(model.record.context, "Undo");
    EXPECT_TRUE(model.record.hasA && model.record.hasB && model.record.hasGroup);
}

TEST_F(HistoryTest, DifferentialRedoAfterUpdatingTheCurrentSnapshotKeepsNestedValues)
{
    // The redo snapshot's nested object was built against a nested object that
    // the update replaced; the difference must still carry its values.
    history.SetDifferentialRestore(true);
    model.group.x = 1;
    model.group.y = 1;
    history.TakeSnapshot();
    model.group.x = 2;
    model.group.y = 2;
    history.TakeSnapshot();
    history.Undo();
    ASSERT_EQ(model.State(), "0/0.000000/1,1");

    // The snapshots hold (1,1) and (2,2), and the history stands at the first. The update turns it
    // into (5,1), so the redo has to carry both x and y to reach (2,2), and the undo after it must
    // return to (5,1).
    model.group.x = 5;
    // Replaces the current snapshot instead of adding one. The count stays 2 and the redo step
    // survives, whereas TakeSnapshot would have dropped it.
    history.UpdateCurrentSnapshot();
    EXPECT_EQ(history.GetCount(), 2);
    EXPECT_TRUE(history.CanRedo());
    history.Redo();
    EXPECT_EQ(model.State(), "0/0.000000/2,2");
    history.Undo();
    EXPECT_EQ(model.State(), "0/0.000000/5,1");
}

TEST_F(HistoryTest, DifferentialUndoAfterTheOldestSnapshotWasDropped)
{
    history.SetDifferentialRestore(true);
    history.SetMaxDepth(2);
    // Of the four states, (3,30) and (4,40) remain. The older one was built against a snapshot
    // that has been dropped, and differences must still work from it, also after its y is updated
    // to 31.
    for (int32_t v = 1; v <= 4; ++v)
    {
        model.group.x = v;
        model.group.y = v * 10;
        history.TakeSnapshot();
    }
    EXPECT_EQ(history.GetCount(), 2);
    history.Undo();
    EXPECT_EQ(model.State(), "0/0.000000/3,30");
    model.group.y = 31;
    history.UpdateCurrentSnapshot();
    history.Redo();
    EXPECT_EQ(model.State(), "0/0.000000/4,40");
    history.Undo();
    EXPECT_EQ(model.State(), "0/0.000000/3,31");
}

TEST_F(HistoryTest, UpdateWithoutSnapshotTakesTheFirstOne)
{
    // With no current snapshot to replace, the update records one and fires the snapshot event.
    // Without a target neither call records anything.
    history.UpdateCurrentSnapshot();
    EXPECT_EQ(history.GetCount(), 1);
    EXPECT_EQ(snapshotEvents.calls, 1);
    CIncrementalHistoryManager noTarget(nullptr);
    noTarget.TakeSnapshot();
    noTarget.UpdateCurrentSnapshot();
    EXPECT_EQ(noTarget.GetCount(), 0);
}

TEST(IncrementalMemDataObjectTest, UnchangedValuesAreSharedWithThePreviousSnapshot)
{
    CIncrementalMemDataObject first(nullptr, false, nullptr);
    first.WriteInt32("n", 1);
    first.WriteString("s", "text");
    EXPECT_FALSE(first.IsUnchanged());

    // Values written here are compared with those of `first`. Equal ones share its storage, which
    // SharesValue makes visible.
    CIncrementalMemDataObject second(&first, false, nullptr);
    second.WriteInt32("n", 1);
    second.WriteString("s", "text");
    EXPECT_TRUE(second.IsUnchanged());
    EXPECT_TRUE(second.SharesValue(first, "n"));
    EXPECT_TRUE(second.SharesValue(first, "s"));

    // A changed value is copied; a value that disappeared is a change too.
    CIncrementalMemDataObject third(&second, false, nullptr);
    third.WriteInt32("n", 1);
    // At this point n matches but s has not been written, so the snapshot counts as changed. The
    // answer is meaningful only once all values are written.
    EXPECT_FALSE(third.IsUnchanged());
    third.WriteString("s", "other");
    EXPECT_FALSE(third.SharesValue(second, "s"));

    // Snapshots may go in any order: shared values live while anyone holds them.
    auto previous = std::make_unique<CIncrementalMemDataObject>(nullptr, false, nullptr);
    previous->WriteString("s", "kept");
    previous->WriteInt32("n", 1);
    CIncrementalMemDataObject next(previous.get(), false, nullptr);
    next.WriteString("s", "kept");
    next.WriteInt32("n", 2);
    CIncrementalMemDataObject difference(nullptr);
    // Works because `next` was built on `previous`. The text is shared and left out, n went from 1
    // to 2 and is included, and the result is marked as partial.
    EXPECT_TRUE(CIncrementalMemDataObject::Diff(*previous, next, difference));
    EXPECT_EQ(difference.GetCount(), 1); // only n
    EXPECT_TRUE(difference.IsPartialData());
    // Cuts the link between the two. Diff then refuses and leaves its output empty and not
    // partial, although the contents are the same as before.
    next.SetPrevious(nullptr);
    CIncrementalMemDataObject unrelated(nullptr);
    EXPECT_FALSE(CIncrementalMemDataObject::Diff(*previous, next, unrelated)); // no longer neighbours
    EXPECT_EQ(unrelated.GetCount(), 0);
    EXPECT_FALSE(unrelated.IsPartialData());
    previous.reset();
    EXPECT_EQ(ReadText(next, "s"), "kept");
}

TEST(IncrementalMemDataObjectTest, ReadsNeverConvertBetweenKinds)
{
    CIncrementalMemDataObject snapshot(nullptr, false, nullptr);
    snapshot.WriteInt32("i", 3);
    // Starts at a value that is not stored anywhere, so the check shows that a refused read leaves
    // the variable alone.
    double d = 7;
    int32_t i = 0;
    EXPECT_FALSE(snapshot.ReadDouble("i", d));
    EXPECT_EQ(d, 7);
    EXPECT_TRUE(snapshot.ReadInt32("i", i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(snapshot.ReadInt32(nullptr, i));
    EXPECT_FALSE(snapshot.WriteInt32(nullptr, 1));
    // Removing a name that is not there counts as success.
    EXPECT_TRUE(snapshot.RemoveValue("absent"));
}

TEST(IncrementalDataBufferTest, EqualBuffersHoldTheSameTypeSizeAndBytes)
{
    struct CWriter : ISerialize
    {
        bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("n", 1); }
    };
    float sameBits = 0;
    const int32_t one = 1;
    // Copies the bytes of the integer 1 into the float, so the two buffers later differ in type
    // alone. A plain conversion would give 1.0f, which has other bytes.
    std::memcpy(&sameBits, &one, sizeof sameBits);

    CIncrementalDataBuffer a;
    CIncrementalDataBuffer b;
    EXPECT_TRUE(a.IsEqual(b)); // both None
    a.WriteInt32(1);
    b.WriteInt32(1);
    EXPECT_TRUE(a.IsEqual(b));
    b.WriteFloat(sameBits); // same size and bytes, another type
    EXPECT_FALSE(a.IsEqual(b));
    // A null text equals another null text but not an empty one.
    a.WriteString(nullptr);
    b.WriteString(nullptr);
    EXPECT_TRUE(a.IsEqual(b));
    b.WriteString("");
    EXPECT_FALSE(a.IsEqual(b));

    // Nested objects are equal only as the very same object, whatever they hold.
    bool unchanged = true;
    // Without a predecessor there is nothing to match, so the flag, set to true above, must come
    // back false.
    EXPECT_TRUE(a.WriteObject(CWriter(), nullptr, unchanged));
    EXPECT_FALSE(unchanged);
    EXPECT_TRUE(a.IsEqual(a));
    // A previous value that is not an object gives the nested object no predecessor.
    CIncrementalDataBuffer number;
    number.WriteInt32(1);
    unchanged = true;
    EXPECT_TRUE(b.WriteObject(CWriter(), &number, unchanged));
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(b.GetObject()->GetPrevious(), nullptr);
    // Both buffers hold n = 1, but in two separate objects, so they are not equal.
    EXPECT_FALSE(a.IsEqual(b));
    // Built against an equal nested object, it comes out unchanged.
    CIncrementalDataBuffer c;
    // The flag is false from the previous call, so the true below comes from this one. The writer
    // stores n = 1 again, which matches the object in `a`, and that object becomes the
    // predecessor.
    EXPECT_TRUE(c.WriteObject(CWriter(), &a, unchanged));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(c.GetObject()->GetPrevious(), a.GetObject());
}
