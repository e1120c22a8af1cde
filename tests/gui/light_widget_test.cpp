// Light widgets: their defaults and states, invalidation up to the native
// host, the child list, hit tests, drag and drop registration, what the input
// manager is told when widgets leave a tree, and drawing, compared with
// reference images.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/adapted_cairo_surface.h"
#include "gui/drag_drop_source_base.h"
#include "gui/drag_drop_target_base.h"
#include "platform/coregraphics/stand_in.h"
#include "tests/gui/drag_drop_test_support.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/gui/widget_test_support.h"
#include "tests/support/reference_image.h"

namespace Orrin::GUI {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using Testing::CTestGraphics;
using Testing::CTestInputManager;
using Testing::CTestLightWidget;
using Testing::CTestMouseEvent;

// A native host that records the areas it is asked to redraw.
class CRecordingHost : public Testing::CTestWidget
{
public:
    // Only records, so a test can check the number, order and exact area of the requests.
    void InvalidateRect(const C2DRectangle& rect) override { invalidated.push_back(rect); }
    std::vector<C2DRectangle> invalidated;
};

// Listens to a widget's own invalidate event, which reports in the widget's coordinates, where the
// host gets the root's.
struct CRectRecorder : Core::TIArgNotify<const C2DRectangle&>
{
    void Notify(const C2DRectangle& rect) override { rects.push_back(rect); }
    std::vector<C2DRectangle> rects;
};

// Reads the child list from back to front, the order in which the children are drawn. The iterator
// belongs to the caller, hence the unique_ptr.
std::vector<ILightWidget*> Children(ILightWidget& widget)
{
    std::vector<ILightWidget*> children;
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> it(widget.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        children.push_back(&it->GetItem());
    return children;
}

class LightWidgetTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(LightWidgetTest, ANewWidgetHasTheDocumentedDefaults)
{
    CTestLightWidget widget(C2DSize(30, 10));
    EXPECT_TRUE(widget.IsVisible());
    EXPECT_TRUE(widget.IsEnabled());
    EXPECT_TRUE(widget.IsMouseSensitive());
    EXPECT_EQ(widget.GetPosition(), C2DPoint(0, 0));
    EXPECT_EQ(widget.GetOpacity(), 1.0f);
    EXPECT_EQ(widget.GetStateValue().GetValue(), IWidgetBase::kStateNormal);
    EXPECT_TRUE(widget.AcceptsFocus());
    EXPECT_FALSE(widget.IsBuffered());
    EXPECT_FALSE(widget.IsAutoFocus());
    EXPECT_EQ(widget.GetBlendMode(), Graphics::kDrawOpOver);
    EXPECT_NE(widget.GetCursor(), nullptr);
    EXPECT_EQ(widget.GetSize(), C2DSize(30, 10));
    // Without a host nothing is shown and nothing has focus.
    EXPECT_FALSE(widget.IsShown());
    EXPECT_FALSE(widget.HasFocus());
    EXPECT_EQ(widget.GetParentWidget(), nullptr);
    EXPECT_EQ(widget.GetScreenPosition(), C2DPoint(0, 0));
}

// Disabled outranks mouse over, which outranks focused. A lower state is not lost while a higher
// one covers it: it comes back when the higher one ends.
TEST_F(LightWidgetTest, StatesFollowEnabledMouseOverAndFocus)
{
    CRecordingHost host;
    CTestInputManager manager;
    CTestLightWidget widget;
    widget.SetNativeContainer(&host, &manager);
    Testing::CEventCounter stateChanges;
    widget.GetStateValue().GetValueChangedEvent().AddListener(&stateChanges);

    widget.SetFocus(true);
    EXPECT_EQ(manager.focus, &widget);
    // SetFocus() only passes the request to the manager. The test delivers the focus event itself,
    // and that is what changes the state.
    widget.GetKeyboardTarget()->OnFocusGained(CTestMouseEvent(C2DPoint()));
    EXPECT_EQ(widget.GetStateValue().GetValue(), IWidgetBase::kStateFocused);

    widget.GetMouseTarget()->OnMouseEnter(CTestMouseEvent(C2DPoint(3, 3)));
    EXPECT_EQ(widget.GetStateValue().GetValue(), IWidgetBase::kStateMouseOver);
    widget.SetEnabled(false);
    EXPECT_EQ(widget.GetStateValue().GetValue(), IWidgetBase::kStateDisabled);
    widget.SetEnabled(true);
    EXPECT_EQ(widget.GetStateValue().GetValue(), IWidgetBase::kStateMouseOver);
    widget.GetMouseTarget()->OnMouseLeave(CTestMouseEvent(C2DPoint(30, 3)));
    EXPECT_EQ(widget.GetStateValue().GetValue(), IWidgetBase::kStateFocused);
    // Focused, mouse over, disabled, mouse over, focused: one event for each step.
    EXPECT_EQ(stateChanges.count, 5);
    EXPECT_EQ(manager.autoFocusUpdates, 2);

    // A widget that does not accept focus neither takes nor gives it up.
    widget.SetAcceptFocus(false);
    widget.SetFocus(false);
    EXPECT_EQ(manager.focus, &widget);
    // The counter was declared after the widget and is destroyed first, so it must stop listening
    // before the scope ends.
    widget.GetStateValue().GetValueChangedEvent().RemoveListener(&stateChanges);
    widget.SetNativeContainer(nullptr, nullptr);
}

TEST_F(LightWidgetTest, OpacityIsClampedAndRaisedOnlyOnAChange)
{
    CTestLightWidget widget;
    Testing::CEventCounter changes;
    widget.GetOpacityChangedEventProvider().AddListener(&changes);
    // Clamped to 1.0, which is already the value, so no event follows.
    widget.SetOpacity(1.7f);
    EXPECT_EQ(widget.GetOpacity(), 1.0f);
    EXPECT_EQ(changes.count, 0);
    widget.SetOpacity(0.25f);
    widget.SetOpacity(0.25f);
    EXPECT_EQ(changes.count, 1);
    // Clamped to 0, which differs from 0.25 and therefore counts as the second change.
    widget.SetOpacity(-3.0f);
    EXPECT_EQ(widget.GetOpacity(), 0.0f);
    EXPECT_EQ(changes.count, 2);
    EXPECT_TRUE(widget.IsTransparent());
    widget.GetOpacityChangedEventProvider().RemoveListener(&changes);
}

TEST_F(LightWidgetTest, InvalidationReachesTheHostOffsetAndClipped)
{
    CRecordingHost host;
    CTestLightWidget root(C2DSize(100, 50));
    root.SetNativeContainer(&host, nullptr);
    CTestLightWidget child(C2DSize(20, 20));
    child.SetPosition(C2DPoint(90, 10));
    root.AddChild(&child, 0, nullptr);
    // Drops whatever attaching the host and adding the child asked for, so that the counts below
    // start at zero.
    host.invalidated.clear();
    CRectRecorder childRects;
    child.GetInvalidateEventProvider().AddListener(&childRects);

    // A rectangle without width raises nothing at all.
    child.InvalidateRect(C2DRectangle(2, 2, 0, 5));
    EXPECT_TRUE(host.invalidated.empty());
    EXPECT_TRUE(childRects.rects.empty());

    // Offset by the child's position and clipped to the root.
    child.graphics.Changed(C2DRectangle(5, 5, 10, 10));
    ASSERT_EQ(host.invalidated.size(), 1u);
    // Shifted by (90, 10) the rectangle runs from x 95 to 105, and the root ends at 100, so 5 of
    // its 10 columns remain. The child's own listeners get it unshifted and unclipped.
    EXPECT_EQ(host.invalidated[0], C2DRectangle(95, 15, 5, 10));
    ASSERT_EQ(childRects.rects.size(), 1u);
    EXPECT_EQ(childRects.rects[0], C2DRectangle(5, 5, 10, 10));

    // Hiding redraws the area it covered; an invisible widget raises its own
    // event but passes nothing up.
    child.SetVisible(false);
    ASSERT_EQ(host.invalidated.size(), 2u);
    // The child covers x 90 to 110, of which the root shows 10 columns.
    EXPECT_EQ(host.invalidated[1], C2DRectangle(90, 10, 10, 20));
    child.InvalidateRect(C2DRectangle(0, 0, 4, 4));
    EXPECT_EQ(host.invalidated.size(), 2u);
    // One event from the graphics change and one from the direct call; hiding the widget raised
    // none on the child itself.
    EXPECT_EQ(childRects.rects.size(), 2u);

    // A size change redraws the old and the new area.
    child.SetVisible(true);
    // Moved well inside the root, so that neither the old nor the new area is clipped: 10 + 30 =
    // 40 is below 100.
    child.SetPosition(C2DPoint(10, 10));
    host.invalidated.clear();
    child.SetSize(C2DSize(30, 5));
    // More requests than these two are allowed; what matters is that the old area comes first and
    // the new one second.
    ASSERT_GE(host.invalidated.size(), 2u);
    EXPECT_EQ(host.invalidated[0], C2DRectangle(10, 10, 20, 20));
    EXPECT_EQ(host.invalidated[1], C2DRectangle(10, 10, 30, 5));
    child.GetInvalidateEventProvider().RemoveListener(&childRects);
    root.RemoveChild(&child);
    root.SetNativeContainer(nullptr, nullptr);
}

// The second argument of AddChild() says whether the parent owns the child, and the third names
// the child to insert behind, with null meaning the end. RemoveChild() returns the ownership flag,
// which tells the caller whether deleting the child is now its own job.
TEST_F(LightWidgetTest, ChildrenKeepTheirOrderAndOwnership)
{
    CTestLightWidget parent(C2DSize(100, 100));
    bool deletedB = false;
    bool deletedC = false;
    CTestLightWidget a;
    auto* b = new CTestLightWidget(C2DSize(20, 20), &deletedB);
    auto* c = new CTestLightWidget(C2DSize(20, 20), &deletedC);
    parent.AddChild(&a, 0, nullptr);
    parent.AddChild(b, 1, nullptr);
    // Inserted behind a, so c comes before b although it was added later.
    parent.AddChild(c, 1, &a);
    EXPECT_EQ(Children(parent), (std::vector<ILightWidget*>{&a, c, b}));
    EXPECT_EQ(c->GetContainer(), &parent);

    // Adding a present child only changes its flag.
    parent.AddChild(c, 0, nullptr);
    EXPECT_EQ(Children(parent), (std::vector<ILightWidget*>{&a, c, b}));
    EXPECT_EQ(parent.RemoveChild(c), 0);
    EXPECT_FALSE(deletedC);
    EXPECT_EQ(c->GetContainer(), nullptr);
    // Zero is also the answer for a widget that is not a child, so the result alone does not tell
    // the two cases apart.
    EXPECT_EQ(parent.RemoveChild(c), 0);
    // Goes to the end this time, giving a, b, c before a is moved.
    parent.AddChild(c, 1, nullptr);

    // The front is the end of the list, since later children are drawn over earlier ones.
    a.BringToFront();
    EXPECT_EQ(Children(parent), (std::vector<ILightWidget*>{b, c, &a}));
    // Removing an owned child does not delete it; the test holds it until it is added again.
    EXPECT_EQ(parent.RemoveChild(b), 1);
    EXPECT_FALSE(deletedB);
    parent.AddChild(b, 1, c);
    EXPECT_EQ(Children(parent), (std::vector<ILightWidget*>{c, b, &a}));

    // Owned children go, the others are only told they have no container.
    parent.RemoveAllChildren();
    EXPECT_TRUE(deletedB);
    EXPECT_TRUE(deletedC);
    EXPECT_EQ(a.GetContainer(), nullptr);
    EXPECT_TRUE(Children(parent).empty());
}

TEST_F(LightWidgetTest, ADeletedChildLeavesItsContainer)
{
    CTestLightWidget parent(C2DSize(100, 100));
    auto* child = new CTestLightWidget();
    parent.AddChild(child, 1, nullptr);
    // The destructor takes the child out of the list. Otherwise the parent, which owns it, would
    // delete it a second time.
    delete child;
    EXPECT_TRUE(Children(parent).empty());
}

TEST_F(LightWidgetTest, HitTestsUseWidgetCoordinates)
{
    CTestLightWidget parent(C2DSize(100, 100));
    // The parent's graphics refuses each point, so a hit can only come from the child.
    parent.graphics.hits = false;
    CTestLightWidget child(C2DSize(20, 20));
    child.SetPosition(C2DPoint(10, 10));
    parent.AddChild(&child, 0, nullptr);

    EXPECT_TRUE(parent.GetRecursiveGraphics()->HitTest(C2DPoint(15, 15)));
    ASSERT_FALSE(child.graphics.hitTests.empty());
    // The point has been moved into the child's coordinates: 15 - 10 = 5 on both axes.
    EXPECT_EQ(child.graphics.hitTests.back(), C2DPoint(5, 5));

    // The widget's own test rejects points outside its area without asking
    // its graphics.
    child.graphics.hitTests.clear();
    EXPECT_TRUE(child.HitTest(C2DPoint(0, 19)));
    // The right edge is exclusive: a widget 20 wide covers x 0 to 19.
    EXPECT_FALSE(child.HitTest(C2DPoint(20, 5)));
    EXPECT_FALSE(child.HitTest(C2DPoint(-1, 5)));
    // Only (0, 19) got as far as the graphics.
    EXPECT_EQ(child.graphics.hitTests.size(), 1u);
    parent.RemoveChild(&child);
}

// A widget keeps its registrations whether or not it is in a tree. The input manager hears of them
// when the widget's tree gains a manager and again when it loses it, so its counts should match
// what is reachable from the root.
TEST_F(LightWidgetTest, DragAndDropRegistrationsFollowTheTree)
{
    Testing::CFakeProvider provider("p", {"text"});
    CDragDropSourceBase source;
    source.AddDataProvider(&provider);
    Testing::CFakeReceiver receiver({"text", "file"});
    CDragDropTargetBase target;
    target.AddReceiver(&receiver, kDragDropCopy);

    CRecordingHost host;
    CTestInputManager manager;
    CTestLightWidget root(C2DSize(100, 100));
    root.SetNativeContainer(&host, &manager);

    // Registered on a widget outside the tree, announced when its parent
    // joins the tree.
    CTestLightWidget group(C2DSize(50, 50));
    CTestLightWidget leaf;
    group.AddChild(&leaf, 0, nullptr);
    EXPECT_TRUE(leaf.AddDragSource(&source));
    EXPECT_TRUE(leaf.AddDropTarget(&target));
    // The group has no input manager yet, so nothing could be announced.
    EXPECT_EQ(manager.dragSources, 0);
    root.AddChild(&group, 0, nullptr);
    EXPECT_EQ(manager.dragSources, 1);
    EXPECT_EQ(manager.DropTypeCount("text"), 1);
    EXPECT_EQ(manager.DropTypeCount("file"), 1);

    EXPECT_EQ(leaf.GetDragSourceAt(C2DPoint(1, 1)), &source);
    EXPECT_EQ(leaf.GetDropTargetAt(C2DPoint(1, 1)), &target);
    // The point lies outside the leaf, so its source is not offered there.
    EXPECT_EQ(leaf.GetDragSourceAt(C2DPoint(25, 1)), nullptr);

    // A second source on the same widget is not counted again.
    CDragDropSourceBase other;
    leaf.AddDragSource(&other);
    EXPECT_EQ(manager.dragSources, 1);
    // The first source is still registered, so the widget goes on counting as one.
    leaf.RemoveDragSource(&other);
    EXPECT_EQ(manager.dragSources, 1);

    // Leaving the tree withdraws everything.
    root.RemoveChild(&group);
    EXPECT_EQ(manager.dragSources, 0);
    EXPECT_EQ(manager.DropTypeCount("text"), 0);
    EXPECT_EQ(manager.DropTypeCount("file"), 0);

    // A new host takes the registrations over from the old one.
    root.AddChild(&group, 0, nullptr);
    CTestInputManager next;
    // The root is never detached in between: replacing the manager has to withdraw from the old
    // one and announce to the new one in a single call.
    root.SetNativeContainer(&host, &next);
    EXPECT_EQ(manager.dragSources, 0);
    EXPECT_EQ(next.dragSources, 1);
    EXPECT_EQ(next.DropTypeCount("file"), 1);
    // Inside a tree a removal reaches the manager at once. Asking again returns false, as the
    // target is no longer registered.
    EXPECT_TRUE(leaf.RemoveDropTarget(&target));
    EXPECT_EQ(next.DropTypeCount("file"), 0);
    EXPECT_FALSE(leaf.RemoveDropTarget(&target));
    root.RemoveChild(&group);
    // The second manager was declared after the root and dies before it, so the root has to let go
    // of it here.
    root.SetNativeContainer(nullptr, nullptr);
}

// Focus, capture and hover held deep in a subtree that leaves the tree.
class LeavingSubtreeTest : public LightWidgetTest
{
protected:
    // Builds root > group > middle > deep and other, each child owned by its container. The
    // manager's pointers are set directly, at different depths below the group, so a test passes
    // only if the whole subtree is searched and not just the widget that leaves.
    void SetUp() override
    {
        LightWidgetTest::SetUp();
        root.SetNativeContainer(&host, &manager);
        root.AddChild(group, 1, nullptr);
        group->AddChild(middle, 1, nullptr);
        middle->AddChild(deep, 1, nullptr);
        middle->AddChild(other, 1, nullptr);
        manager.focus = deep;
        manager.capture = other;
        manager.hover = middle;
    }
    void TearDown() override
    {
        // Lets the root go before the members are destroyed. Tests that detach or empty the root
        // themselves pass through here as well.
        root.SetNativeContainer(nullptr, nullptr);
        LightWidgetTest::TearDown();
    }
    // The manager holds plain pointers, so one left over would point into a tree it no longer
    // serves, or at a deleted widget.
    void ExpectNothingHeld()
    {
        EXPECT_EQ(manager.focus, nullptr);
        EXPECT_EQ(manager.capture, nullptr);
        EXPECT_EQ(manager.hover, nullptr);
    }

    CRecordingHost host;
    CTestInputManager manager;
    CTestLightWidget root{C2DSize(100, 100)};
    CTestLightWidget* group = new CTestLightWidget(C2DSize(80, 80));
    CTestLightWidget* middle = new CTestLightWidget(C2DSize(60, 60));
    CTestLightWidget* deep = new CTestLightWidget();
    CTestLightWidget* other = new CTestLightWidget();
};

TEST_F(LeavingSubtreeTest, RemovingTheSubtreeForgetsIt)
{
    EXPECT_EQ(root.RemoveChild(group), 1);
    ExpectNothingHeld();
    // Removal handed the group back to the test. Deleting it also deletes the widgets below it,
    // which their containers own.
    delete group;
}

TEST_F(LeavingSubtreeTest, RemovingAllChildrenForgetsThemBeforeDeletingThem)
{
    // The root deletes the group here, so the fixture's pointers to the subtree must not be used
    // afterwards.
    root.RemoveAllChildren();
    ExpectNothingHeld();
}

TEST_F(LeavingSubtreeTest, DeletingAWidgetStillInTheTreeForgetsItsSubtree)
{
    delete group;
    ExpectNothingHeld();
    // The deleted group must be gone from the list, or the root would delete it again at its own
    // end.
    EXPECT_TRUE(Children(root).empty());
}

TEST_F(LeavingSubtreeTest, AWidgetWhoseClassDoesNotDetachStillLeavesOnDestruction)
{
    // Its graphics is gone before the base destructor runs.
    class CCarelessWidget : public CLightWidget
    {
    public:
        // When this body runs, the graphics member is built and GetGraphics() resolves to this
        // class; neither holds while the base constructor runs.
        CCarelessWidget() : graphics(C2DSize(30, 30)) { AttachToContainer(); }
        Graphics::I2DGraphics* GetGraphics() override { return &graphics; }
        const Graphics::I2DGraphics* GetGraphics() const override { return &graphics; }
        CTestGraphics graphics;
    };
    auto* careless = new CCarelessWidget;
    careless->SetPosition(C2DPoint(5, 5));
    // Not owned by the group, because the test deletes it itself.
    group->AddChild(careless, 0, nullptr);
    auto* inner = new CTestLightWidget();
    careless->AddChild(inner, 1, nullptr);
    manager.focus = inner;
    // Forgets the requests made while building the tree, so that a request found below comes from
    // the deletion.
    host.invalidated.clear();
    delete careless;
    EXPECT_EQ(manager.focus, nullptr);
    EXPECT_EQ(Children(*group), (std::vector<ILightWidget*>{middle}));
    // The area it covered is redrawn.
    EXPECT_FALSE(host.invalidated.empty());
}

TEST_F(LeavingSubtreeTest, MovingTheSubtreeElsewhereForgetsIt)
{
    CTestLightWidget elsewhere;
    // Changes the container directly, without a RemoveChild() on the old one. The new container
    // has no host, so the subtree ends up without an input manager.
    middle->SetContainer(&elsewhere, 0, nullptr);
    ExpectNothingHeld();
    EXPECT_EQ(middle->GetInputManager(), nullptr);
    elsewhere.RemoveChild(middle);
    // It was added with the flag 0, so neither container deletes it.
    delete middle;
}

TEST_F(LeavingSubtreeTest, ADeletedRootWithdrawsItsSubtreesRegistrationsOnce)
{
    CDragDropSourceBase source;
    deep->AddDragSource(&source);
    Testing::CFakeReceiver receiver({"text"});
    CDragDropTargetBase target;
    target.AddReceiver(&receiver, kDragDropCopy);
    other->AddDropTarget(&target);
    ASSERT_EQ(manager.dragSources, 1);
    // Builds the tree completely before it gets its host, so the registrations deep inside are
    // announced by SetNativeContainer() and not by AddChild().
    auto* hosted = new CTestLightWidget(C2DSize(100, 100));
    root.RemoveChild(group);
    hosted->AddChild(group, 1, nullptr);
    hosted->SetNativeContainer(&host, &manager);
    // Still 1: leaving the old root withdrew the source before the new root announced it.
    EXPECT_EQ(manager.dragSources, 1);
    EXPECT_EQ(manager.DropTypeCount("text"), 1);
    delete hosted;
    // The counts must return to exactly zero, although both the root and its descendants leave
    // during the one deletion.
    EXPECT_EQ(manager.dragSources, 0);
    EXPECT_EQ(manager.DropTypeCount("text"), 0);
}

TEST_F(LeavingSubtreeTest, ARootLeavingItsHostForgetsTheTree)
{
    // The widgets stay children of the root and stay alive; only their link to the manager is cut.
    root.SetNativeContainer(nullptr, nullptr);
    ExpectNothingHeld();
    EXPECT_EQ(deep->GetInputManager(), nullptr);
}

// Drawing, compared with reference images.

constexpr int kTolerance = 2;

class LightWidgetDrawingTest : public LightWidgetTest
{
protected:
    // A 64 x 64 bitmap, white, with the widget drawn at (0, 0).
    void DrawIntoBitmap(CLightWidget& widget, Graphics::CDIBBitmap& bitmap)
    {
        std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
        ASSERT_TRUE(surface);
        surface->GetSource().SetRGB(1, 1, 1);
        surface->Paint();
        widget.GetRecursiveGraphics()->Draw(*surface);
    }
};

TEST_F(LightWidgetDrawingTest, ChildrenAreDrawnOverTheirParentTranslatedAndClipped)
{
    CTestLightWidget parent(C2DSize(48, 48));
    parent.graphics.SetColor(0.2, 0.3, 0.8);
    parent.SetPosition(C2DPoint(8, 8));
    CTestLightWidget bottom(C2DSize(24, 24));
    bottom.graphics.SetColor(0.9, 0.2, 0.2);
    bottom.SetPosition(C2DPoint(4, 4));
    CTestLightWidget top(C2DSize(24, 24));
    // The fourth value is an alpha of 0.5, so the overlap with the widget below it shows the
    // drawing order.
    top.graphics.SetColor(0.1, 0.7, 0.2, 0.5);
    // It starts at y 36 in a parent 48 high, so 12 of its 24 rows are visible.
    top.SetPosition(C2DPoint(16, 36)); // half outside the parent
    CTestLightWidget hidden(C2DSize(10, 10));
    hidden.SetVisible(false);
    parent.AddChild(&bottom, 0, nullptr);
    parent.AddChild(&top, 0, nullptr);
    parent.AddChild(&hidden, 0, nullptr);

    Graphics::CDIBBitmap bitmap(C2DSize(64, 64), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    surface->GetSource().SetRGB(1, 1, 1);
    surface->Paint();
    // Draw() does not apply the widget's own position, so the caller moves the surface there; the
    // children's positions are applied by the parent.
    surface->GetTransform().Translate(8, 8);
    parent.GetRecursiveGraphics()->Draw(*surface);
    surface.reset();
    // 256 is the length of a row in bytes: 64 pixels of 4 bytes each.
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("gui/light_children.png", bitmap.GetConstData(), 64, 64, 256,
                                               kTolerance));
    EXPECT_EQ(hidden.graphics.drawCount, 0);
    parent.RemoveAllChildren();
}

TEST_F(LightWidgetDrawingTest, ABufferedWidgetDrawsThroughACacheAtTheDeviceScale)
{
    CTestLightWidget widget(C2DSize(32, 32));
    widget.graphics.SetColor(0.8, 0.5, 0.1);
    CTestLightWidget child(C2DSize(16, 16));
    child.graphics.SetColor(0.1, 0.2, 0.6);
    child.SetPosition(C2DPoint(8, 8));
    widget.AddChild(&child, 0, nullptr);
    widget.SetBuffered(true);
    auto* recursive = static_cast<CLightWidget::CRecursiveGraphics*>(widget.GetRecursiveGraphics());

    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    // Each call makes a fresh context over the same window pixels, so a cache that survives
    // between calls must belong to the widget. The surface is released before the context it draws
    // into.
    auto draw = [&] {
        CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(window, 0, 0, 64, 64, 2, true);
        std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(Graphics::CreateAdaptedDrawSurface(context, 32, 32));
        widget.GetRecursiveGraphics()->Draw(*surface);
        surface.reset();
        CGContextRelease(context);
    };
    draw();
    ASSERT_NE(recursive->GetCacheBitmap(), nullptr);
    // The cache is in device pixels: 32 units at scale 2 make 64.
    EXPECT_EQ(recursive->GetCacheBitmap()->GetSize(), C2DSize(64, 64));
    EXPECT_EQ(widget.graphics.drawCount, 1);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("gui/light_buffered_scale2.png", window, kTolerance));

    // Drawn again from the cache until something is invalidated.
    draw();
    EXPECT_EQ(widget.graphics.drawCount, 1);
    // A change of a single pixel in a child makes the parent's cache dirty, and the next draw
    // repeats both widgets.
    child.graphics.Changed(C2DRectangle(0, 0, 1, 1));
    EXPECT_TRUE(recursive->IsCacheDirty());
    draw();
    EXPECT_EQ(widget.graphics.drawCount, 2);
    EXPECT_EQ(child.graphics.drawCount, 2);

    widget.SetBuffered(false);
    // Turning buffering off drops the bitmap at once, without waiting for a draw.
    EXPECT_EQ(recursive->GetCacheBitmap(), nullptr);
    cairo_surface_destroy(window);
    widget.RemoveChild(&child);
}

TEST_F(LightWidgetDrawingTest, BlendModesCairoDoesNotKnowAreRefused)
{
    // A skin's blend mode of 29 aborted the process at the next paint.
    CTestLightWidget widget(C2DSize(16, 16));
    widget.graphics.SetColor(0.0, 1.0, 0.0);
    // Chosen because it differs from the default, so a refused value that reset the mode would be
    // noticed.
    widget.SetBlendMode(Graphics::kDrawOpAdd);
    for (int mode : {29, -1, 1000})
    {
        widget.SetBlendMode(mode);
        EXPECT_EQ(widget.GetBlendMode(), Graphics::kDrawOpAdd) << mode;
    }
    // The highest operator cairo has; 29 is the first number beyond it.
    widget.SetBlendMode(28);
    EXPECT_EQ(widget.GetBlendMode(), 28);
    widget.SetBlendMode(Graphics::kDrawOpOver);

    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(window, 0, 0, 16, 16, 1, true);
    std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(Graphics::CreateAdaptedDrawSurface(context, 16, 16));
    // Refused, so the widget is painted with the mode set just before, the plain over operator.
    widget.SetBlendMode(29);
    widget.GetRecursiveGraphics()->Draw(*surface);
    surface.reset();
    CGContextRelease(context);
    // Cairo requires a flush before the pixels are read directly. The value expected below is
    // alpha, red, green and blue from the high byte down: opaque green.
    cairo_surface_flush(window);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(window))[0], 0xFF00FF00u);
    cairo_surface_destroy(window);
}

// Parent and child are first drawn opaque into a cache, which is then painted once at half
// strength. The red child over white gives about (1, 0.5, 0.5). Fading each widget separately
// would let the black parent show through and give (0.75, 0.25, 0.25).
TEST_F(LightWidgetDrawingTest, OpacityOfAWidgetWithChildrenPaintsItsCacheWithAlpha)
{
    CTestLightWidget widget(C2DSize(48, 48));
    widget.graphics.SetColor(0, 0, 0);
    CTestLightWidget child(C2DSize(24, 24));
    child.graphics.SetColor(1, 0, 0);
    child.SetPosition(C2DPoint(12, 12));
    widget.AddChild(&child, 0, nullptr);
    widget.SetPosition(C2DPoint(8, 8));
    widget.SetOpacity(0.5f);

    Graphics::CDIBBitmap bitmap(C2DSize(64, 64), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    surface->GetSource().SetRGB(1, 1, 1);
    surface->Paint();
    surface->GetTransform().Translate(8, 8);
    widget.GetRecursiveGraphics()->Draw(*surface);
    surface.reset();
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("gui/light_opacity_half.png", bitmap.GetConstData(), 64, 64, 256,
                                               kTolerance));
    // The widget's graphics was not asked to apply the opacity itself.
    EXPECT_EQ(widget.graphics.opacity, 1.0);
    widget.RemoveChild(&child);
}

// The cache is sized by the overlap of widget, surface and clip, so a huge widget does not need a
// bitmap of its full size.
TEST_F(LightWidgetDrawingTest, ATranslucentWidgetCachesOnlyThePartThatShows)
{
    // The surface is 64 x 64; the widget's top left corner stands at
    // `offset` on it, and only `clip` of the surface is being redrawn.
    const struct
    {
        C2DSize widget;
        C2DPoint offset;
        C2DRectangle clip;
        C2DSize cached;
        // One point that must show the faded widget and one that must stay white. A negative
        // outside means that the widget covers the whole surface.
        C2DPoint inside, outside;
    } cases[] = {
        {C2DSize(2000, 2000), C2DPoint(0, 0), C2DRectangle(0, 0, 64, 64), C2DSize(64, 64), C2DPoint(32, 32),
         C2DPoint(-1, -1)},
        {C2DSize(2000, 2000), C2DPoint(-990, -990), C2DRectangle(0, 0, 64, 64), C2DSize(64, 64), C2DPoint(63, 0),
         C2DPoint(-1, -1)},
        {C2DSize(2000, 2000), C2DPoint(-990, -990), C2DRectangle(8, 8, 16, 16), C2DSize(16, 16), C2DPoint(20, 9),
         C2DPoint(30, 30)},
        {C2DSize(40, 40), C2DPoint(40, 40), C2DRectangle(0, 0, 64, 64), C2DSize(24, 24), C2DPoint(50, 50),
         C2DPoint(30, 30)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.widget.width << " at " << c.offset.x << ", clip " << c.clip.size.width);
        CTestLightWidget widget(c.widget);
        widget.graphics.SetColor(0, 0, 0);
        widget.SetOpacity(0.5f);
        Graphics::CDIBBitmap bitmap(C2DSize(64, 64), 32);
        std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
        surface->GetSource().SetRGB(1, 1, 1);
        surface->Paint();
        // Set before the translation, because the clip is given in surface coordinates.
        Graphics::ClipToRect(*surface, c.clip);
        surface->GetTransform().Translate(c.offset.x, c.offset.y);
        widget.GetRecursiveGraphics()->Draw(*surface);
        surface.reset();
        const Graphics::IBitmap* cache =
            static_cast<CLightWidget::CRecursiveGraphics*>(widget.GetRecursiveGraphics())->GetCacheBitmap();
        ASSERT_NE(cache, nullptr);
        // In the last case the widget runs from 40 to 80 on a surface that ends at 64, so 24 x 24
        // remains. In the third, the clip of 16 x 16 is the smaller area.
        EXPECT_EQ(cache->GetSize(), c.cached);
        std::unique_ptr<const Graphics::IRGBPixelAccess> pixels(bitmap.CreateConstPixelAccess());
        const Core::CColor inside = pixels->GetPixel(c.inside);
        // Black at half opacity over white comes to about 128; the tolerance covers rounding.
        EXPECT_NEAR(inside.r, 128, 2);
        EXPECT_EQ(inside.r, inside.b);
        if (c.outside.x >= 0)
        {
            EXPECT_EQ(pixels->GetPixel(c.outside), Core::CColor(255, 255, 255));
        }
    }
}

// At zero the graphics is not called at all, which the draw count shows; a white bitmap alone
// would not prove it.
TEST_F(LightWidgetDrawingTest, OpacityZeroDrawsNothing)
{
    CTestLightWidget widget(C2DSize(64, 64));
    widget.graphics.SetColor(0, 0, 0);
    widget.SetOpacity(0.0f);
    Graphics::CDIBBitmap bitmap(C2DSize(64, 64), 32);
    DrawIntoBitmap(widget, bitmap);
    EXPECT_EQ(widget.graphics.drawCount, 0);
    std::unique_ptr<const Graphics::IRGBPixelAccess> pixels(bitmap.CreateConstPixelAccess());
    EXPECT_EQ(pixels->GetPixel(C2DPoint(32, 32)), Core::CColor(255, 255, 255));
}

// The shortcut past the cache: with no children there is no overlap to get wrong, so a graphics
// that can fade itself is given the 0.5 directly.
TEST_F(LightWidgetDrawingTest, AChildlessWidgetWhoseGraphicsTakesOpacityIsDrawnDirectly)
{
    CTestLightWidget widget(C2DSize(64, 64));
    widget.graphics.takesOpacity = true;
    widget.SetOpacity(0.5f);
    Graphics::CDIBBitmap bitmap(C2DSize(64, 64), 32);
    DrawIntoBitmap(widget, bitmap);
    EXPECT_EQ(widget.graphics.opacity, 0.5);
    EXPECT_EQ(static_cast<CLightWidget::CRecursiveGraphics*>(widget.GetRecursiveGraphics())->GetCacheBitmap(),
              nullptr);
}

// The scale is set once on the top widget and has to be handed down through two levels, not just
// to the direct children.
TEST_F(LightWidgetDrawingTest, RenderingScaleReachesEveryDescendant)
{
    CTestLightWidget parent(C2DSize(50, 50));
    CTestLightWidget child;
    CTestLightWidget grandChild;
    parent.AddChild(&child, 0, nullptr);
    child.AddChild(&grandChild, 0, nullptr);
    parent.GetRecursiveGraphics()->SetRenderingScale(2);
    EXPECT_EQ(parent.graphics.renderingScale, 2);
    EXPECT_EQ(grandChild.graphics.renderingScale, 2);
    child.RemoveChild(&grandChild);
    parent.RemoveChild(&child);
}

} // namespace
} // namespace Orrin::GUI
