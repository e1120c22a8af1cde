/*
 * Tests selectors that stand in for one object out of a list: value, info, capture state and
 * events come from the target at the selected index, or from a default info when nothing has been
 * selected. A typical parameter test fills a CParamSelector, picks an index and then listens with
 * CSelectorEvents, whose Take empties the log so that each step is judged alone. Writes and
 * gestures made on a writable selector go on to the target, and the gesture tests settle which
 * gestures the selector has to end. The last tests cover the string and custom property selectors.
 */
#include "datamodel/values/capture_object_selector.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Objects::CCaptureParam;
using Testing::CChangeCounter;

// Records the selector's three events in order: V value, B begin, E end.
class CSelectorEvents
{
public:
    // Declare it after the selector it watches: the destructor detaches through m_selector, so the
    // selector must still exist then. The listeners are registered by address, so the object must
    // also stay in place.
    explicit CSelectorEvents(const IConstCaptureParam& selector) : m_selector(selector)
    {
        selector.GetValueChangedEvent().AttachListener(&m_value);
        selector.GetBeginCaptureEvent().AttachListener(&m_begin);
        selector.GetEndCaptureEvent().AttachListener(&m_end);
    }
    ~CSelectorEvents()
    {
        m_selector.GetValueChangedEvent().RemoveListener(&m_value);
        m_selector.GetBeginCaptureEvent().RemoveListener(&m_begin);
        m_selector.GetEndCaptureEvent().RemoveListener(&m_end);
    }

    // The log so far, then cleared.
    std::string Take()
    {
        // Swapping with an empty string hands the text out and clears the log in one step, so the
        // next Take shows later events only.
        std::string taken;
        taken.swap(log);
        return taken;
    }

    std::string log;

private:
    void OnValue() { log += "V"; }
    void OnBegin() { log += "B"; }
    void OnEnd() { log += "E"; }

    const IConstCaptureParam& m_selector;
    Core::TCommandListener<Core::TCommand<CSelectorEvents>> m_value{&CSelectorEvents::OnValue, this};
    Core::TCommandListener<Core::TCommand<CSelectorEvents>> m_begin{&CSelectorEvents::OnBegin, this};
    Core::TCommandListener<Core::TCommand<CSelectorEvents>> m_end{&CSelectorEvents::OnEnd, this};
};

// Three parameters with distinct names, ranges and values.
class SelectorTest : public ::testing::Test
{
protected:
    // A gets maximum 10, default 1 and value 5; B gets 20, 2 and 6; C gets 30, 3 and 7. Values
    // differ from defaults, so a test can tell which was read: 6 is B's value, 2 is B's default.
    SelectorTest()
    {
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            auto& info = params[i].GetWritableInfo();
            info.SetName(names[i]);
            info.SetMax(10.0 * (i + 1));
            info.SetDefault(i + 1.0);
            params[i].SetValue(i + 5.0);
        }
    }

    void AddAll(CParamSelector& selector)
    {
        for (auto& param : params)
            selector.AddTarget(&param);
    }

    CCaptureParam params[3];
};

TEST_F(SelectorTest, ANewSelectorSelectsNothing)
{
    // Adding targets does not choose one. The index stays at -1 until it is set.
    CParamSelector selector;
    AddAll(selector);
    EXPECT_EQ(selector.GetValue(), 0.0);
    EXPECT_EQ(selector.GetValueAsText(), nullptr);
    EXPECT_FALSE(selector.IsCapturing());
    EXPECT_EQ(selector.GetSelectedIndex(), -1);
    EXPECT_FALSE(selector.IsTargetValid());
    EXPECT_STREQ(selector.GetInfo().GetName(), "");
}

TEST_F(SelectorTest, RequestsOutOfRangeAreStoredClampedAndSelectNothing)
{
    struct SRow
    {
        int targets;
        int start;
        int request;
        int stored;
        bool valid;
    };
    // An index is clamped to the range from -1 to the number of targets, and both ends select
    // nothing. With three targets, 7 is stored as 3 and -5 as -1; with none, 0 already equals the
    // count and is stored as it is. Each row moves the index, so each expects one "V".
    const SRow rows[] = {{0, -1, 0, 0, false}, {3, -1, 7, 3, false}, {3, 1, -5, -1, false}, {3, -1, 2, 2, true},
                         {3, 0, 3, 3, false}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.targets) + " targets, request " + std::to_string(row.request));
        CParamSelector selector;
        for (int i = 0; i < row.targets; ++i)
            selector.AddTarget(&params[i]);
        selector.SetSelectedIndex(row.start);
        CSelectorEvents events(selector);
        selector.SetSelectedIndex(row.request);
        EXPECT_EQ(selector.GetSelectedIndex(), row.stored);
        EXPECT_EQ(selector.IsTargetValid(), row.valid);
        EXPECT_EQ(events.Take(), "V") << "one value-changed per change of index";
        // The comparison is made after clamping: requesting 7 again gives 3, which is already
        // stored, so nothing fires.
        selector.SetSelectedIndex(row.request);
        EXPECT_EQ(events.Take(), "") << "the same index again fires nothing";
        if (!row.valid)
        {
            EXPECT_EQ(selector.GetValue(), 0.0) << "the default info's default";
        }
    }
}

TEST_F(SelectorTest, SwitchingTargetsFiresGestureEventsOnlyWhenTheGestureSeenChanges)
{
    // A begin comes before the value change and an end after it, so moving onto a capturing target
    // reads "BV" and moving off one reads "VE". Between two capturing targets the gesture seems to
    // go on, and only "V" is raised.
    struct SRow
    {
        bool fromCapturing;
        bool toCapturing;
        const char* events;
    };
    for (const SRow& row : {SRow{true, false, "VE"}, SRow{false, true, "BV"}, SRow{true, true, "V"},
                            SRow{false, false, "V"}})
    {
        SCOPED_TRACE(row.events);
        CCaptureParam from, to;
        if (row.fromCapturing)
            from.BeginCapture();
        if (row.toCapturing)
            to.BeginCapture();
        CParamSelector selector;
        selector.AddTarget(&from);
        selector.AddTarget(&to);
        selector.SetSelectedIndex(0);
        // Attached after the first selection, so that the events of selecting from stay out of the
        // log.
        CSelectorEvents events(selector);
        selector.SetSelectedIndex(1);
        EXPECT_EQ(events.Take(), row.events);
        EXPECT_EQ(selector.IsCapturing(), row.toCapturing);
    }
}

TEST_F(SelectorTest, RelaysAndTheInfoFollowOnlyTheSelectedTarget)
{
    CParamSelector selector;
    AddAll(selector);
    selector.SetSelectedIndex(0);
    CSelectorEvents events(selector);
    selector.SetSelectedIndex(1);
    EXPECT_EQ(events.Take(), "V");
    EXPECT_STREQ(selector.GetInfo().GetName(), "B");
    EXPECT_EQ(selector.GetInfo().GetMax(), 20.0);
    EXPECT_EQ(selector.GetInfo().GetDefault(), 2.0);
    EXPECT_EQ(&selector.GetObjectInfo(), static_cast<const IConstObjectInfo*>(&selector.GetInfo()))
        << "the selector's own info, never the target's";
    EXPECT_NE(&selector.GetObjectInfo(), &params[1].GetObjectInfo());
    EXPECT_EQ(selector.GetValue(), 6.0);

    // The selector's info is a copy that follows the target: later edits to the selected target's
    // info reach it too.
    params[1].GetWritableInfo().SetMax(99.0);
    EXPECT_EQ(selector.GetInfo().GetMax(), 99.0);
    params[0].GetWritableInfo().SetMax(77.0);
    EXPECT_EQ(selector.GetInfo().GetMax(), 99.0) << "the old target's info no longer reaches it";

    params[0].SetValue(1.5);
    EXPECT_EQ(events.Take(), "");
    params[1].SetValue(1.5);
    params[1].BeginCapture();
    params[1].EndCapture();
    EXPECT_EQ(events.Take(), "VBE");
    // The text is an array the caller has to free, so the smart pointer takes it over even though
    // only null is checked.
    EXPECT_TRUE(std::unique_ptr<char[]>(selector.GetValueAsText()) != nullptr);
}

TEST_F(SelectorTest, TheInfoSharesTheTargetsMetadata)
{
    // The factory is a temporary that is destroyed at the end of the statement, so the info has to
    // keep a clone and not this pointer.
    Testing::SFactoryLog log;
    params[2].GetWritableInfo().SetObjectsFactory(
        std::make_unique<Testing::CFakeNamedObjectsFactory>(1, std::vector<const char*>{"unit"}, &log).get());
    CParamSelector selector;
    AddAll(selector);
    selector.SetSelectedIndex(2);
    // While the target is selected, the two infos return the very same factory, not two equal
    // ones.
    EXPECT_EQ(selector.GetInfo().GetObjectsFactory(), params[2].GetInfo().GetObjectsFactory());
    selector.SetSelectedIndex(5);
    EXPECT_EQ(selector.GetInfo().GetObjectsFactory(), nullptr) << "the default info has none";
}

TEST_F(SelectorTest, AWritableSelectorForwardsToItsTargetAndDropsWritesWithoutOne)
{
    CParamSelector selector;
    AddAll(selector);
    // One complete drag with two writes, the second given as text, so a target that receives it
    // ends at 4.
    auto drive = [&selector] {
        selector.BeginCapture();
        selector.SetValue(3.0);
        selector.SetValueFromText("4");
        selector.EndCapture();
    };
    CChangeCounter changes(params[0].GetValueChangedEvent());
    CChangeCounter begins(params[0].GetBeginCaptureEvent());
    // Run once with the initial index of -1 and once with 7, which is stored as 3: nothing is
    // selected at either end of the range.
    drive();
    selector.SetSelectedIndex(7);
    drive();
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(begins.count, 0);
    EXPECT_EQ(params[0].GetValue(), 5.0);

    selector.SetSelectedIndex(0);
    CSelectorEvents events(selector);
    drive();
    EXPECT_EQ(params[0].GetValue(), 4.0);
    EXPECT_EQ(begins.count, 1);
    // "B" for the begin, one "V" each for 3 and 4, and "E" for the end.
    EXPECT_EQ(events.Take(), "BVVE") << "the target's own events, relayed";
}

// A gesture handed to a target ends there when the choice moves on, whatever
// moves it, and only the gesture handed on is ended.
TEST_F(SelectorTest, AWritableSelectorEndsTheGestureItHandedOnWhereItBegan)
{
    for (const char* move : {"index", "slot", "unlink", "disconnect", "none"})
    {
        SCOPED_TRACE(move);
        CCaptureParam others[3];
        CParamSelector selector;
        for (auto& param : others)
            selector.AddTarget(&param);
        selector.SetSelectedIndex(0);
        selector.BeginCapture();
        // A second begin needs no second end: in the "none" case the single EndCapture below
        // closes the gesture.
        selector.BeginCapture();
        ASSERT_TRUE(others[0].IsCapturing());
        if (move == std::string("index"))
            selector.SetSelectedIndex(1);
        else if (move == std::string("slot"))
            selector.SetTarget(0, &others[2]);
        else if (move == std::string("unlink"))
            selector.Unlink();
        else if (move == std::string("disconnect"))
            selector.Disconnect();
        // Checked before EndCapture is called, so the move itself must have ended the gesture.
        // Only "none" leaves it open.
        EXPECT_EQ(others[0].IsCapturing(), move == std::string("none"));
        // After a move no handed-on gesture is left to end. The loop also shows that the move did
        // not carry the gesture over to the new target.
        selector.EndCapture();
        for (auto& param : others)
            EXPECT_FALSE(param.IsCapturing());
    }
}

// A gesture the target was in already, or that someone else ended, is not the
// selector's to end; a drag after someone else ended its gesture is handed on.
TEST_F(SelectorTest, AWritableSelectorEndsOnlyTheGestureItBegan)
{
    CCaptureParam others[2];
    CParamSelector selector;
    for (auto& param : others)
        selector.AddTarget(&param);
    selector.SetSelectedIndex(0);
    // The target is capturing before the selector begins, so the selector has not begun this
    // gesture. Neither its EndCapture nor moving away and back may end it.
    others[0].BeginCapture();
    selector.BeginCapture();
    selector.EndCapture();
    EXPECT_TRUE(others[0].IsCapturing()) << "the host's own gesture";
    selector.SetSelectedIndex(1);
    selector.SetSelectedIndex(0);
    EXPECT_TRUE(others[0].IsCapturing());
    others[0].EndCapture();

    // At the time of the move the target is capturing, just as it was after the selector's begin.
    // The selector must have noticed the end in between, or it would close a gesture begun by
    // someone else.
    selector.BeginCapture();
    others[0].EndCapture();
    others[0].BeginCapture();
    selector.SetSelectedIndex(1);
    EXPECT_TRUE(others[0].IsCapturing()) << "ended and begun again by someone else";
    others[0].EndCapture();
    selector.SetSelectedIndex(0);

    // Here the selector must forget its gesture when the target ends it, or the second
    // BeginCapture would be absorbed as a repeat and not reach the target.
    selector.BeginCapture();
    others[0].EndCapture();
    selector.BeginCapture();
    EXPECT_TRUE(others[0].IsCapturing()) << "the next drag is handed on";
    selector.EndCapture();
    EXPECT_FALSE(others[0].IsCapturing());
}

TEST_F(SelectorTest, ATargetAddedAtTheStoredIndexIsRelayedOnlyAfterTheNextMove)
{
    CParamSelector selector;
    // With no targets the count is 0, so index 0 is stored but selects nothing. Adding a target
    // makes the same index valid without a change of index, and it is that change which attaches
    // listeners and copies the info.
    selector.SetSelectedIndex(0);
    CSelectorEvents events(selector);
    selector.AddTarget(&params[0]);
    EXPECT_EQ(events.Take(), "");
    EXPECT_TRUE(selector.IsTargetValid());
    params[0].SetValue(9.0);
    EXPECT_EQ(events.Take(), "") << "not relayed yet";
    EXPECT_STREQ(selector.GetInfo().GetName(), "") << "nor its info copied";

    // The null entry takes up slot 1, so index 1 is within the range and still has no target.
    selector.AddTarget(nullptr);
    selector.SetSelectedIndex(1);
    EXPECT_FALSE(selector.IsTargetValid()) << "a null entry selects nothing";
    selector.SetSelectedIndex(0);
    params[0].SetValue(8.0);
    // One "V" for moving to 1, one for moving back to 0, and one for the new value, which is
    // relayed now.
    EXPECT_EQ(events.Take(), "VVV");
    EXPECT_STREQ(selector.GetInfo().GetName(), "A");
}

TEST_F(SelectorTest, DisconnectFiresNothingAndLetsGoOfEveryTarget)
{
    CParamSelector selector;
    AddAll(selector);
    selector.SetSelectedIndex(1);
    CSelectorEvents events(selector);

    // The index and the target list are reset without a value-changed event, although the value
    // read drops from 6 to the default of 2. Listeners have to learn of a disconnection in some
    // other way.
    selector.Disconnect();
    EXPECT_EQ(events.Take(), "");
    EXPECT_EQ(selector.GetSelectedIndex(), -1);
    EXPECT_EQ(selector.GetTargetCount(), 0);
    EXPECT_STREQ(selector.GetInfo().GetName(), "B") << "the info keeps its last copy";
    EXPECT_EQ(selector.GetValue(), 2.0) << "that info's default";

    params[1].SetValue(1.0);
    params[1].GetWritableInfo().SetName("renamed");
    EXPECT_EQ(events.Take(), "");
    EXPECT_STREQ(selector.GetInfo().GetName(), "B");

    // The list was emptied, so C now sits at index 0 and its value of 7 is read.
    selector.AddTarget(&params[2]);
    selector.SetSelectedIndex(0);
    EXPECT_EQ(selector.GetValue(), 7.0) << "filled again after a disconnection";
}

TEST_F(SelectorTest, AfterDisconnectTheInfosMetadataOutlivesTheTarget)
{
    Testing::SFactoryLog log;
    // Held on the heap so that it can be destroyed while the selector lives on.
    auto target = std::make_unique<CCaptureParam>();
    target->GetWritableInfo().SetObjectsFactory(
        std::make_unique<Testing::CFakeNamedObjectsFactory>(1, std::vector<const char*>{"unit"}, &log).get());
    CParamSelector selector;
    selector.AddTarget(target.get());
    selector.SetSelectedIndex(0);
    selector.Disconnect();

    // A selected target shares its factory with the selector's info. After Disconnect the info
    // must own a separate one, or reading the names below would use memory freed together with the
    // target.
    const Runtime::IClonableNamedObjectsFactory* metadata = selector.GetInfo().GetObjectsFactory();
    ASSERT_NE(metadata, nullptr);
    EXPECT_NE(metadata, target->GetInfo().GetObjectsFactory()) << "a copy of its own";
    target.reset();
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(metadata->CreateNamesIterator());
    ASSERT_NE(names, nullptr);
    names->First();
    EXPECT_STREQ(names->GetValue(), "unit");
}

// Listens without ever detaching, so it may outlive what it listens to.
struct CEventTrail
{
    // Watches just the two events that deselecting a capturing target raises.
    void Listen(const IConstCaptureParam& object)
    {
        object.GetValueChangedEvent().AttachListener(&value);
        object.GetEndCaptureEvent().AttachListener(&end);
    }
    void OnValue() { log += "V"; }
    void OnEnd() { log += "E"; }

    std::string log;
    Core::TCommandListener<Core::TCommand<CEventTrail>> value{&CEventTrail::OnValue, this};
    Core::TCommandListener<Core::TCommand<CEventTrail>> end{&CEventTrail::OnEnd, this};
};

TEST_F(SelectorTest, DestructionFiresADeselection)
{
    // The selector fires from its destructor, so the listener has to outlive it. CSelectorEvents
    // would not do: declared inside the block it would be gone too early, and declared outside it
    // would detach from a destroyed selector.
    CEventTrail trail;
    // Gives the deselection a gesture to leave, which is where the "E" comes from.
    params[1].BeginCapture();
    {
        CParamSelector selector;
        AddAll(selector);
        selector.SetSelectedIndex(1);
        trail.Listen(selector);
    }
    EXPECT_EQ(trail.log, "VE");
    // The target's gesture was begun directly on it, not through the selector, so it is closed
    // here by hand.
    params[1].EndCapture();
    params[1].SetValue(0.0);
    EXPECT_EQ(trail.log, "VE") << "nothing is left registered on the target";
}

TEST(StringSelector, ReadsTheSelectedStringAndFallsBackToTheDefaultInfo)
{
    Objects::CCaptureString first, second;
    first.SetValue("one");
    second.GetWritableInfo().SetName("second");
    CConstStringSelector selector;
    selector.AddTarget(&first);
    selector.AddTarget(&second);
    EXPECT_STREQ(selector.GetValue(), "");
    selector.SetSelectedIndex(0);
    EXPECT_STREQ(selector.GetValue(), "one");
    const std::unique_ptr<char[]> text(selector.GetValueAsText());
    EXPECT_STREQ(text.get(), "one");
    selector.SetSelectedIndex(1);
    EXPECT_STREQ(selector.GetInfo().GetName(), "second");

    // Without a selection the first write has no target and is dropped. After index 0 is chosen,
    // the text goes through to the target.
    CStringSelector writable;
    writable.AddTarget(&first);
    writable.SetValue("dropped");
    writable.SetSelectedIndex(0);
    writable.SetValueFromText("two");
    EXPECT_STREQ(first.GetValue(), "two");
}

TEST(CustomPropertySelector, ReadsTheSelectedValueAndTheEmptyValueWithoutOne)
{
    Objects::CCaptureCustomProperty property;
    CCustomPropertySelector selector;
    selector.AddTarget(&property);
    EXPECT_STREQ(selector.GetValue().GetTypeGUID(), Objects::CEmptyDynamicPropertyValue::kClassGUID);
    selector.SetSelectedIndex(0);
    // Equal addresses show that the selector returns the target's own value object, not a copy.
    EXPECT_EQ(&selector.GetValue(), &property.GetValue());
}

} // namespace
} // namespace Orrin::DataModel
