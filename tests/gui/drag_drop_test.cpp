/*
 * Checks how a drag picks its operation and who hears about it, first inside one target or source,
 * then in the free functions that pass a drag between several. The target tests add fake
 * receivers, enter and sometimes drop, and compare the result and the counted events with a table.
 * The source tests look at move commands and at which provider is asked for a type. One dispatch
 * test shares a log string among recording targets, so the order of calls can be compared as text.
 */
#include "gui/drag_drop.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/mem_clipboard.h"
#include "gui/drag_drop_source_base.h"
#include "gui/drag_drop_target_base.h"
#include "tests/gui/drag_drop_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace Testing;

constexpr int32_t kCopyMove = kDragDropCopy | kDragDropMove;
constexpr int32_t kAll = kDragDropCopy | kDragDropMove | kDragDropLink;

// Takes ownership of the iterator and deletes it on return, so a caller hands over the result of
// GetDataTypes and must not touch it again.
std::vector<std::string> Collect(CTypeNamesIterator* iterator)
{
    std::unique_ptr<CTypeNamesIterator> owned(iterator);
    std::vector<std::string> names;
    for (owned->First(); !owned->IsEnd(); owned->Next())
        names.push_back(owned->GetValue());
    return names;
}

struct ReceiverSpec
{
    int32_t accepts;
    bool canLoad;
    bool takes;
};

TEST(DragDropTargetTest, EffectChoice)
{
    enum Step
    {
        kEnter,
        kEnterThenDrop,
    };
    // With kEnter, expected is both what OnDragEnter returns and what the target keeps as its
    // operation. With kEnterThenDrop it is what OnDrop returns, while the kept operation must be
    // back at none.
    struct Case
    {
        const char* name;
        int32_t allowed;
        std::vector<ReceiverSpec> receivers;
        std::set<EModifierKey> modifiers;
        Step step;
        int32_t expected;
        bool dragOverAfter;
        // Counts changes, not calls. Where both receivers load, entering sets move and the
        // finished drop sets none, which makes 2; entering with nothing acceptable leaves none in
        // place and makes 0.
        int operationEvents;
        int dragOverEvents;
        int dropEvents;
        // One entry for each receiver, in the same order, as the check at the end indexes it by
        // receiver. Entering alone must load nothing, so the kEnter rows hold zeros.
        std::vector<int> loads;
    } cases[] = {
        {"copy and move accepted: move", kCopyMove, {{kCopyMove, true, true}}, {}, kEnter, kDragDropMove, true, 1, 1, 0,
         {0}},
        {"with Option: copy", kCopyMove, {{kCopyMove, true, true}}, {kModifierAlt}, kEnter, kDragDropCopy, true, 1, 1,
         0, {0}},
        {"Command changes nothing", kCopyMove, {{kCopyMove, true, true}}, {kModifierCmd}, kEnter, kDragDropMove, true,
         1, 1, 0, {0}},
        {"with Control: link", kAll, {{kAll, true, true}}, {kModifierCtrl}, kEnter, kDragDropLink, true, 1, 1, 0, {0}},
        {"Option without copy: move", kDragDropMove | kDragDropLink, {{kAll, true, true}}, {kModifierAlt}, kEnter,
         kDragDropMove, true, 1, 1, 0, {0}},
        {"copy only to move-only receivers: nothing", kDragDropCopy, {{kDragDropMove, true, true}}, {}, kEnter,
         kDragDropNone, false, 0, 0, 0, {0}},
        {"a receiver that cannot load adds nothing", kCopyMove, {{kDragDropCopy, true, true}, {kDragDropMove, false, true}},
         {}, kEnter, kDragDropCopy, true, 1, 1, 0, {0, 0}},
        {"link is the last choice", kDragDropLink, {{kAll, true, true}}, {}, kEnter, kDragDropLink, true, 1, 1, 0, {0}},
        // Operation: move on entering, move again at the drop (no event), 0 as
        // nobody took it.
        {"a drop nobody takes", kCopyMove, {{kCopyMove, true, false}}, {}, kEnterThenDrop, kDragDropNone, false, 2, 2,
         1, {1}},
        // The drop chooses from the allowed operations alone.
        {"a drop nobody can load", kCopyMove, {{kCopyMove, false, true}}, {}, kEnterThenDrop, kDragDropNone, false, 2,
         0, 1, {0}},
        {"a receiver that cannot load is not asked", kCopyMove, {{kCopyMove, true, true}, {kCopyMove, false, true}}, {}, kEnterThenDrop,
         kDragDropMove, false, 2, 2, 1, {1, 0}},
        {"both accepting receivers load", kCopyMove, {{kCopyMove, true, true}, {kDragDropCopy, true, false}}, {},
         kEnterThenDrop, kDragDropMove, false, 2, 2, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System::CMemClipboard clipboard;
        CFakeMouseEvent event(c.modifiers);
        // Declared before target, so target is destroyed first and the receivers outlive it. The
        // unique_ptr keeps each receiver's address fixed while the vector grows.
        std::vector<std::unique_ptr<CFakeReceiver>> receivers;
        CDragDropTargetBase target;
        for (const ReceiverSpec& spec : c.receivers) {
            receivers.push_back(std::make_unique<CFakeReceiver>(std::vector<std::string>{"public.text"}, spec.canLoad,
                                                                spec.takes));
            EXPECT_TRUE(target.AddReceiver(receivers.back().get(), spec.accepts));
        }
        CCounter operationEvents, dragOverEvents, dropEvents;
        target.GetDropOperationChangedEventProvider().AddListener(&operationEvents);
        target.GetDragOverChangedEventProvider().AddListener(&dragOverEvents);
        target.GetDropEventProvider().AddListener(&dropEvents);

        int32_t result = target.OnDragEnter(clipboard, event, c.allowed);
        if (c.step == kEnterThenDrop) {
            result = target.OnDrop(clipboard, event, c.allowed);
            EXPECT_EQ(target.GetDropOperation(), kDragDropNone);
        } else {
            EXPECT_EQ(target.GetDropOperation(), c.expected);
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(target.IsDragOver(), c.dragOverAfter);
        EXPECT_EQ(operationEvents.count, c.operationEvents);
        EXPECT_EQ(dragOverEvents.count, c.dragOverEvents);
        EXPECT_EQ(dropEvents.count, c.dropEvents);
        for (size_t i = 0; i < receivers.size(); ++i)
            EXPECT_EQ(receivers[i]->loads, c.loads[i]) << "receiver " << i;
    }
}

// Entering with copy allowed sets the operation and the flag. The drag over then allows move
// alone, which shares no bit with the receivers' copy, so the operation falls to none while
// IsDragOver stays true until OnDragLeave clears it.
TEST(DragDropTargetTest, ARefusalLaterKeepsTheDragOverFlagUntilTheLeave)
{
    System::CMemClipboard clipboard;
    CFakeMouseEvent event;
    CFakeReceiver receiver({"public.text", "com.example.b"});
    CFakeReceiver other({"com.example.a", "public.text"});
    CDragDropTargetBase target;
    target.AddReceiver(&receiver, kDragDropCopy);
    target.AddReceiver(&other, kDragDropCopy);
    // Both receivers name public.text, yet it appears once, and the merged names come out sorted
    // rather than in the order they were given.
    EXPECT_EQ(Collect(target.GetDataTypes()), (std::vector<std::string>{"com.example.a", "com.example.b", "public.text"}));

    EXPECT_EQ(target.OnDragEnter(clipboard, event, kDragDropCopy), kDragDropCopy);
    EXPECT_EQ(target.OnDragOver(clipboard, event, kDragDropMove), kDragDropNone);
    EXPECT_TRUE(target.IsDragOver());
    EXPECT_EQ(target.GetDropOperation(), kDragDropNone);
    target.OnDragLeave();
    EXPECT_FALSE(target.IsDragOver());

    target.SetEnabled(false);
    EXPECT_FALSE(target.CanAcceptDrop({1, 1}));
}

TEST(DragDropSourceTest, MoveCommandsRunOnlyAfterAnAllowedMove)
{
    // runs is 1 just where move is in allowed and the drag also ended as a move. The second row
    // ends in a move the source did not allow; the last two allow a move that did not happen.
    struct Case
    {
        int32_t allowed;
        int32_t ended;
        int runs;
    } cases[] = {
        {kCopyMove, kDragDropMove, 1},
        {kDragDropCopy, kDragDropMove, 0},
        {kCopyMove, kDragDropCopy, 0},
        {kCopyMove, kDragDropNone, 0},
    };
    for (const Case& c : cases) {
        struct : Core::ICommand
        {
            void Execute() override { ++runs; }
            int runs = 0;
        } command;
        CDragDropSourceBase source;
        source.AddMoveCommand(&command);
        source.SetAllowedOperations(c.allowed);
        CCounter dragging, operation;
        source.GetDraggingChangedEventProvider().AddListener(&dragging);
        source.GetDragOperationChangedEventProvider().AddListener(&operation);

        EXPECT_EQ(source.OnDragStart({0, 0}, CFakeMouseEvent()), c.allowed);
        EXPECT_TRUE(source.IsDragging());
        // Link is in none of the allowed masks, yet it is stored and reported: SetDragOperation
        // does not filter by what the source allows.
        EXPECT_EQ(source.SetDragOperation(kDragDropLink), 0);
        EXPECT_EQ(source.GetDragOperation(), kDragDropLink);
        // The commands run inside this call, since their count is read right after it. It also
        // stops the dragging, which gives the second dragging event after the one from
        // OnDragStart.
        source.OnDragEnd(c.ended);
        EXPECT_EQ(command.runs, c.runs) << c.allowed << " " << c.ended;
        EXPECT_FALSE(source.IsDragging());
        EXPECT_EQ(source.GetDragOperation(), kDragDropNone);
        EXPECT_EQ(dragging.count, 2);
        // Link, then the end's operation (when it differs), then none.
        EXPECT_EQ(operation.count, c.ended == kDragDropNone ? 2 : 3);
    }
}

TEST(DragDropSourceTest, ATypeKeepsItsFirstProvider)
{
    System::CMemClipboard clipboard;
    CFakeProvider first("first", {"public.text", "com.example.a"});
    CFakeProvider second("second", {"public.text"});
    CFakeProvider third("third", {"public.text", "com.example.b"});
    CDragDropSourceBase source;
    // AddDataProvider answers whether the provider brought at least one new type. second offers
    // just public.text, which first already holds, so it is refused; third is kept for
    // com.example.b, though its public.text goes unused.
    EXPECT_TRUE(source.AddDataProvider(&first));
    EXPECT_FALSE(source.AddDataProvider(&second));
    EXPECT_TRUE(source.AddDataProvider(&third));
    EXPECT_EQ(Collect(source.GetDataTypes()), (std::vector<std::string>{"com.example.a", "com.example.b", "public.text"}));

    EXPECT_TRUE(source.SaveDataForType(clipboard, "public.text"));
    EXPECT_EQ(first.asked, std::vector<std::string>{"public.text"});
    EXPECT_TRUE(second.asked.empty());
    EXPECT_TRUE(third.asked.empty());
    EXPECT_TRUE(source.HasDataForType("com.example.b"));
    EXPECT_FALSE(source.HasDataForType("com.example.c"));
    EXPECT_FALSE(source.SaveDataForType(clipboard, "com.example.c"));
    EXPECT_FALSE(source.SaveDataForType(clipboard, nullptr));

    EXPECT_TRUE(source.CanStartDrag({0, 0}));
    source.SetEnabled(false);
    EXPECT_FALSE(source.CanStartDrag({0, 0}));
}

// Records the calls targets receive.
class CRecordingTarget : public CDragDropTargetBase
{
public:
    // log is kept by reference and shared by several targets, so it must outlive them; the test
    // declares it before them.
    CRecordingTarget(std::string name, std::string& log, bool accepts = true)
        : m_name(std::move(name)), m_log(log), m_accepts(accepts)
    {
    }

    bool CanAcceptDrop(const Core::C2DPoint& point) override { return m_accepts && point.GetX() >= 0; }
    int32_t OnDragEnter(System::IClipboard&, const IMouseEvent&, int32_t) override { return Log("enter", 1); }
    int32_t OnDragOver(System::IClipboard&, const IMouseEvent&, int32_t) override { return Log("over", 1); }
    void OnDragLeave() override { Log("leave", 0); }
    int32_t PrepareDrop(System::IClipboard&, const IMouseEvent&, int32_t) override
    {
        return Log("prepare", prepareAnswer);
    }
    // Answers 2 where enter and over answer 1, so a test can see that the dispatcher returned the
    // drop's answer and not the enter's.
    int32_t OnDrop(System::IClipboard&, const IMouseEvent&, int32_t) override { return Log("drop", 2); }

    int32_t prepareAnswer = 1;

private:
    int32_t Log(const char* what, int32_t answer)
    {
        m_log += m_name + "." + what + " ";
        return answer;
    }

    std::string m_name;
    std::string& m_log;
    bool m_accepts;
};

TEST(DragDropDispatchTest, TheCurrentTargetFollowsTheDrag)
{
    System::CMemClipboard clipboard;
    CFakeMouseEvent event;
    std::string log;
    CRecordingTarget a("a", log), b("b", log), refusing("r", log, false);
    CDropTargets targets;
    EXPECT_TRUE(AddDropTarget(targets, &refusing));
    EXPECT_TRUE(AddDropTarget(targets, &a));
    EXPECT_TRUE(AddDropTarget(targets, &b));
    EXPECT_FALSE(AddDropTarget(targets, nullptr));
    EXPECT_EQ(FindDropTarget(targets, {0, 0}), &a);
    EXPECT_EQ(FindDropTarget(targets, {-1, 0}), nullptr);
    EXPECT_TRUE(RemoveDropTarget(targets, &a));
    EXPECT_FALSE(RemoveDropTarget(targets, &a));
    EXPECT_EQ(FindDropTarget(targets, {0, 0}), &b);

    // The dispatch functions take current by reference: they read it to know who has to hear a
    // leave, and write the new target or null back.
    IDragDropTarget* current = nullptr;
    // a is not current yet, so this drag over arrives as an enter; the same call repeated arrives
    // as an over. Moving to b sends a its leave before b its enter, and a null target just sends
    // the leave and returns 0.
    EXPECT_EQ(DispatchDragOver(current, &a, clipboard, event, 1), 1);
    EXPECT_EQ(DispatchDragOver(current, &a, clipboard, event, 1), 1);
    EXPECT_EQ(DispatchDragEnter(current, &b, clipboard, event, 1), 1);
    EXPECT_EQ(DispatchDragOver(current, nullptr, clipboard, event, 1), 0);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(log, "a.enter a.over a.leave b.enter b.leave ");

    log.clear();
    DispatchDragOver(current, &a, clipboard, event, 1);
    // The drop lands on b while a is current, so a hears a leave and b an enter before the drop.
    // The drop clears current, which is why the DispatchDragLeave after it adds nothing to the
    // log.
    EXPECT_EQ(DispatchDrop(current, &b, clipboard, event, 1), 2);
    EXPECT_EQ(current, nullptr);
    DispatchDragLeave(current);
    EXPECT_EQ(log, "a.enter a.leave b.enter b.drop ");

    // A refusal: the target hears the drag leave and is forgotten.
    log.clear();
    b.prepareAnswer = 0;
    EXPECT_EQ(DispatchPrepareDrop(current, &b, clipboard, event, 1), 0);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(log, "b.enter b.prepare b.leave ");
    log.clear();
    b.prepareAnswer = 1;
    EXPECT_EQ(DispatchPrepareDrop(current, &b, clipboard, event, 1), 1);
    EXPECT_EQ(current, &b);
    EXPECT_EQ(DispatchPrepareDrop(current, nullptr, clipboard, event, 1), 0);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(log, "b.enter b.prepare b.leave ");
}

TEST(DragDropDispatchTest, SourcesAreFoundInListOrder)
{
    CDragSources sources;
    CDragDropSourceBase first, second;
    first.SetEnabled(false);
    EXPECT_TRUE(AddDragSource(sources, &first));
    EXPECT_TRUE(AddDragSource(sources, &second));
    // first stands earlier in the list but is disabled, so it is passed over; once second is
    // removed, the search finds nothing.
    EXPECT_EQ(FindDragSource(sources, {3, 3}), &second);
    EXPECT_TRUE(RemoveDragSource(sources, &second));
    EXPECT_FALSE(RemoveDragSource(sources, &second));
    EXPECT_EQ(FindDragSource(sources, {3, 3}), nullptr);
}

} // namespace
} // namespace Orrin::GUI
