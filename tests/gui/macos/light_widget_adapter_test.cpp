// The light widget adapter, driven through the application kit stand-in:
// the view follows the root, mouse and keyboard input reach the right light
// widget in its own coordinates, drags start from and drop onto light
// widgets, and nothing is left pointing at a widget that left the tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/drag_drop_source_base.h"
#include "gui/drag_drop_target_base.h"
#include "gui/light_widget_lookup.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/native_view.h"
#include "tests/gui/drag_drop_test_support.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/gui/widget_test_support.h"
#include "tests/support/reference_image.h"

namespace Orrin::GUI {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using StandIn::Cocoa::Testing::Sel;
using Testing::CTestLightWidget;
using Testing::CTestMouseEvent;

using CLog = std::vector<std::string>;

// Starts with a space so that it can follow an event's name, as in "A down 10,10". The position is
// the one the widget was given, so it shows whether the adapter converted it.
std::string At(const IMouseEvent& event)
{
    const C2DPoint point = event.GetPosition();
    return " " + std::to_string(point.x) + "," + std::to_string(point.y);
}

// Installed as a light widget's custom targets: writes what reaches it.
class CRecorder : public IMouseTarget, public IKeyboardTarget
{
public:
    CRecorder(std::string name, CLog& log) : m_name(std::move(name)), m_log(log) {}

    // Only the down, up and enter entries carry a position; the other events are logged by name
    // alone.
    void OnLeftButtonDown(const IMouseEvent& e) override { Write("down" + At(e)); }
    void OnLeftButtonUp(const IMouseEvent& e) override { Write("up" + At(e)); }
    void OnLeftClick(const IMouseEvent&) override { Write("click"); }
    bool OnLeftDoubleClick(const IMouseEvent&) override
    {
        Write("double click");
        return true;
    }
    void OnRightButtonDown(const IMouseEvent&) override { Write("right down"); }
    void OnRightButtonUp(const IMouseEvent&) override { Write("right up"); }
    void OnRightClick(const IMouseEvent&) override { Write("right click"); }
    void OnRightDoubleClick(const IMouseEvent&) override { Write("right double click"); }
    void OnMouseEnter(const IMouseEvent& e) override { Write("enter" + At(e)); }
    void OnMouseMove(const IMouseEvent&) override { Write("move"); }
    void OnMouseOver(const IMouseEvent&) override { Write("over"); }
    void OnMouseLeave(const IMouseEvent&) override { Write("leave"); }
    bool OnMouseDrag(const IMouseEvent&) override
    {
        Write("drag");
        return usesDrag;
    }
    void OnMouseWheel(const IMouseWheelEvent&) override { Write("wheel"); }

    void OnKeyDown(const IKeyEvent&) override { Write("key down"); }
    void OnKeyUp(const IKeyEvent&) override { Write("key up"); }
    // Left out of the log, so a full key stroke shows up as just "key down" and "key up".
    void OnKeyChar(const IKeyEvent&) override {}
    bool WantsKey(const IKeyEvent&) override { return true; }

    // False lets a drag and drop start.
    bool usesDrag = true;
    void OnFocusGained(const IEvent&) override { Write("focus gained"); }
    void OnFocusLost(const IEvent&) override { Write("focus lost"); }

private:
    void Write(const std::string& what) { m_log.push_back(m_name + " " + what); }

    std::string m_name;
    // Belongs to the fixture and is shared by the recorders, so entries of different widgets keep
    // their true order.
    CLog& m_log;
};

// A light widget whose custom targets write into a shared log.
class CRecordedWidget : public CTestLightWidget
{
public:
    // The base class takes only the size, so the position is set separately. Both custom targets
    // point to the recorder inside this same widget and so last exactly as long as it does.
    CRecordedWidget(const std::string& name, CLog& log, const C2DRectangle& rect)
        : CTestLightWidget(rect.size), recorder(name, log)
    {
        SetPosition(rect.origin);
        GetCustomMouseTarget() = CMouseTarget(&recorder);
        GetCustomKeyboardTarget() = CKeyboardTarget(&recorder);
    }

    CRecorder recorder;
};

// Makes the view's creation callable from a test, which can then place the adapter straight into a
// native window without a parent widget.
class CTestAdapter : public CLightWidgetAdapter
{
public:
    using CLightWidgetAdapter::CLightWidgetAdapter;
    bool CreateInView(id parentView) { return CreateNSViewIn(parentView); }
};

// Holds a 200 by 100 root with two children side by side: A covers 20 to 60 across and B 60 to
// 100, both 20 to 60 down. The view has the window's size, so the points given to Move, Press and
// Release are also root coordinates. The fixture keeps plain pointers to the widgets and deletes
// none of them itself.
class LightWidgetAdapterTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 100));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        root = new CTestLightWidget(C2DSize(200, 100));
        // The root takes no mouse input, so a point outside A and B finds no widget at all.
        root->SetMouseSensitive(false);
        a = new CRecordedWidget("A", log, C2DRectangle(20, 20, 40, 40));
        b = new CRecordedWidget("B", log, C2DRectangle(60, 20, 40, 40));
        root->AddChild(a, 1, nullptr);
        root->AddChild(b, 1, nullptr);
        adapter = std::make_unique<CTestAdapter>(root, 1);
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
    }
    void TearDown() override
    {
        // The adapter and its view go first, while the window that contains them still exists.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    id View() const { return adapter->GetNativeHandle(); }
    void Move(int x, int y) { StandIn::Cocoa::MoveMouse(window, NSMakePoint(x, y)); }
    void Press(int x, int y) { StandIn::Cocoa::PressMouse(window, NSMakePoint(x, y)); }
    void Release(int x, int y) { StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(x, y)); }
    // Empties the log as it returns it, so each check sees only what happened since the last call.
    CLog Take()
    {
        CLog taken;
        taken.swap(log);
        return taken;
    }
    // Without the entries of the mouse moving there.
    CLog TakeButtons()
    {
        CLog taken;
        // The space before each word ties the match to the event part of an entry: "B enter 10,10"
        // is dropped, while "B focus gained" and "B click" stay.
        for (const std::string& entry : Take())
            if (entry.find(" enter") == std::string::npos && entry.find(" move") == std::string::npos &&
                entry.find(" leave") == std::string::npos)
                taken.push_back(entry);
        return taken;
    }

    id window = nil;
    CLog log;
    CTestLightWidget* root = nullptr;
    CRecordedWidget* a = nullptr;
    CRecordedWidget* b = nullptr;
    std::unique_ptr<CTestAdapter> adapter;
};

// Size and enabled state are set on the root alone and have to arrive at both the adapter and its
// native view.
TEST_F(LightWidgetAdapterTest, TheViewFollowsTheRootsSizeAndEnabledState)
{
    EXPECT_EQ(GetNativeViewSize(View()), C2DSize(200, 100));
    root->SetSize(C2DSize(150, 80));
    EXPECT_EQ(GetNativeViewSize(View()), C2DSize(150, 80));
    EXPECT_EQ(adapter->GetSize(), C2DSize(150, 80));
    root->SetEnabled(false);
    EXPECT_FALSE(adapter->IsEnabled());
    root->SetEnabled(true);
    EXPECT_TRUE(adapter->IsEnabled());
    EXPECT_EQ(adapter->GetRootLightWidget(), root);
    EXPECT_EQ(a->GetParentWidget(), adapter.get());
    EXPECT_EQ(a->GetOwningWindow(), window);
    EXPECT_TRUE(a->IsShown());
    EXPECT_EQ(a->GetScreenPosition(), ConvertViewToScreen(View(), C2DPoint(20, 20)));
    // The window stands away from the screen's origin, so a position that was merely passed
    // through unconverted would fail here.
    EXPECT_NE(a->GetScreenPosition(), C2DPoint(20, 20));
}

TEST_F(LightWidgetAdapterTest, TheViewDrawsTheTree)
{
    root->graphics.SetColor(1, 1, 1);
    a->graphics.SetColor(0.8, 0.1, 0.1);
    b->graphics.SetColor(0.1, 0.1, 0.8, 0.5);
    // Moves B so that it overlaps A by 20 by 20 pixels, from 40 to 60 both ways. B is half
    // transparent, so the picture shows the drawing order and the blending as well.
    b->SetPosition(C2DPoint(40, 40));
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(View());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("gui/light_adapter_view.png", snapshot, 2));
    cairo_surface_destroy(snapshot);
}

TEST_F(LightWidgetAdapterTest, TheTreeRendersAtTheBackingScaleOfItsWindow)
{
    // The scale is set before the window exists, so the window has it from the start.
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1600, 1000), 2);
    id other = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 50, 50));
    auto* otherRoot = new CTestLightWidget(C2DSize(50, 50));
    CTestLightWidget* child = new CTestLightWidget();
    // The child joins before there is any view, so creating the view has to bring the scale to the
    // whole tree and not only to the root.
    otherRoot->AddChild(child, 1, nullptr);
    {
        // Lives in an inner block, so the adapter is gone before its window is closed.
        CTestAdapter otherAdapter(otherRoot, 1);
        ASSERT_TRUE(otherAdapter.CreateInView(StandIn::Cocoa::Testing::ContentView(other)));
        EXPECT_EQ(otherRoot->graphics.renderingScale, 2);
        EXPECT_EQ(child->graphics.renderingScale, 2);
    }
    objc_msgSend<void>(other, Sel("close"));
    objc_release(other);
}

// The press gives A the capture, so A also gets the release at (150, 90), where no widget lies.
// The position is still relative to A: 150 - 20 = 130 and 90 - 20 = 70. The click follows even
// though the mouse is outside.
TEST_F(LightWidgetAdapterTest, APressReleasedOutsideStillGivesTheUpAndTheClick)
{
    Move(30, 30);
    // Throws away the entries of the move, so that the check below begins with the press.
    Take();
    Press(30, 30);
    EXPECT_TRUE(a->HasMouseCapture());
    Release(150, 90);
    EXPECT_EQ(Take(), (CLog{"A focus gained", "A down 10,10", "A up 130,70", "A click"}));
    EXPECT_FALSE(a->HasMouseCapture());
}

TEST_F(LightWidgetAdapterTest, APressOnAnEmptyAreaClearsTheCaptureAndTheReleaseGivesNoClick)
{
    // Called directly, so no native move or enter comes between the events.
    IMouseTarget& target = adapter->GetMouseTarget();
    target.OnLeftButtonDown(CTestMouseEvent(C2DPoint(30, 30), true));
    EXPECT_TRUE(a->HasMouseCapture());
    target.OnLeftButtonUp(CTestMouseEvent(C2DPoint(30, 30)));
    Take();
    // The point (5, 5) is an empty part of the root, so this press finds no widget to give the
    // capture to.
    target.OnLeftButtonDown(CTestMouseEvent(C2DPoint(5, 5), true));
    EXPECT_EQ(adapter->GetInputManager().GetCapture(), nullptr);
    target.OnLeftButtonUp(CTestMouseEvent(C2DPoint(70, 30)));
    // With no capture the release goes to the widget under it, B, at 70 - 60 = 10 and 30 - 20 =
    // 10. There is no click, because the press did not belong to B.
    EXPECT_EQ(Take(), (CLog{"B up 10,10"}));
}

TEST_F(LightWidgetAdapterTest, MovingFromOneWidgetToAnotherLeavesThenEnters)
{
    Move(30, 30);
    EXPECT_EQ(Take().front(), "A enter 10,10");
    Move(35, 30);
    EXPECT_EQ(Take(), (CLog{"A move"}));
    Move(70, 30);
    // The old widget hears of the leave before the new one hears of the enter, so at no time do
    // two widgets count as hovered.
    EXPECT_EQ(Take(), (CLog{"A leave", "B enter 10,10"}));
    EXPECT_EQ(adapter->GetHoveredLightWidget(), b);
    // The hover also appears in the widget's state value, not only in its events.
    EXPECT_EQ(b->GetStateValue().GetValue(), IWidgetBase::kStateMouseOver);
    Move(150, 90);
    EXPECT_EQ(Take(), (CLog{"B leave"}));
    EXPECT_EQ(adapter->GetHoveredLightWidget(), nullptr);
}

// While the button is held, A keeps getting the drags wherever the mouse goes, but the hover
// follows the real position, so A is left and entered again. Only the first and last entries are
// checked; what comes between them is left open.
TEST_F(LightWidgetAdapterTest, AHeldButtonDragsOutOfTheWidgetAndBackIn)
{
    Move(30, 30);
    Press(30, 30);
    Take();
    Move(10, 10);
    CLog out = Take();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "A leave");
    EXPECT_EQ(out.back(), "A drag");
    Move(30, 30);
    CLog back = Take();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front(), "A enter 10,10");
    EXPECT_EQ(back.back(), "A drag");
    Release(30, 30);
    // Being dragged out and back does not cost the click.
    EXPECT_EQ(Take(), (CLog{"A up 10,10", "A click"}));
}

TEST_F(LightWidgetAdapterTest, APointOnTheLeftOrTopEdgeOfAChildIsOutsideIt)
{
    // Made sensitive here, so that a miss returns the root instead of nothing.
    root->SetMouseSensitive(true);
    // A begins at 20, yet a point with x or y of exactly 20 misses it; the first hit is at (21,
    // 21) and the last at (59, 59).
    EXPECT_EQ(FindLightMouseTarget(root, C2DPoint(20, 30)), root);
    EXPECT_EQ(FindLightMouseTarget(root, C2DPoint(30, 20)), root);
    EXPECT_EQ(FindLightMouseTarget(root, C2DPoint(21, 21)), a);
    EXPECT_EQ(FindLightMouseTarget(root, C2DPoint(59, 59)), a);
    // At x = 60 both children miss: it is just past A's last pixel, and it is B's left edge, which
    // does not count either.
    EXPECT_EQ(FindLightMouseTarget(root, C2DPoint(60, 30)), root);
}

TEST_F(LightWidgetAdapterTest, TheWheelGoesToTheFocusedWidgetOrNowhere)
{
    // The mouse is over A, but no widget has the focus yet, so the wheel event is dropped.
    StandIn::Cocoa::ScrollWheel(window, NSMakePoint(30, 30), 0, 1);
    EXPECT_EQ(Take(), (CLog{}));
    b->SetFocus(true);
    EXPECT_TRUE(b->HasFocus());
    // Giving a light widget the focus makes the native view take it too; otherwise keys and wheel
    // would not arrive here.
    EXPECT_TRUE(adapter->HasFocus());
    EXPECT_EQ(Take(), (CLog{"B focus gained"}));
    StandIn::Cocoa::ScrollWheel(window, NSMakePoint(30, 30), 0, 1);
    // The mouse is still over A, so it is the focus and not the position that chooses B.
    EXPECT_EQ(Take(), (CLog{"B wheel"}));
    StandIn::Cocoa::KeyStroke key;
    key.characters = "a";
    StandIn::Cocoa::PressKey(key);
    EXPECT_EQ(Take(), (CLog{"B key down", "B key up"}));

    // The view losing native focus takes the light focus with it.
    StandIn::Cocoa::RemoveFocus(window);
    EXPECT_FALSE(b->HasFocus());
    EXPECT_EQ(Take(), (CLog{"B focus lost"}));
    // This time the mouse is over B itself, which still gets nothing once its focus is gone.
    StandIn::Cocoa::ScrollWheel(window, NSMakePoint(70, 30), 0, 1);
    EXPECT_EQ(Take(), (CLog{}));
}

TEST_F(LightWidgetAdapterTest, ANonFocusableWidgetGivesTheFocusToItsContainer)
{
    // Lies at (10, 10) inside A, so it covers 30 to 40 in the root, and a click at (35, 35) is (5,
    // 5) for it.
    auto* inner = new CRecordedWidget("I", log, C2DRectangle(10, 10, 10, 10));
    inner->SetAcceptFocus(false);
    a->AddChild(inner, 1, nullptr);
    StandIn::Cocoa::Click(window, NSMakePoint(35, 35));
    EXPECT_TRUE(a->HasFocus());
    EXPECT_FALSE(inner->HasFocus());
    // The focus goes up to A while the mouse events stay with the inner widget. The down comes
    // before the focus here; a press on a widget that takes the focus itself gives the focus
    // first.
    EXPECT_EQ(TakeButtons(), (CLog{"I down 5,5", "A focus gained", "I up 5,5", "I click"}));

    // Clicking another focusable widget moves the focus.
    StandIn::Cocoa::AdvanceTime(2);
    StandIn::Cocoa::Click(window, NSMakePoint(70, 30));
    EXPECT_TRUE(b->HasFocus());
    EXPECT_EQ(TakeButtons(),
              (CLog{"A focus lost", "B focus gained", "B down 10,10", "B up 10,10", "B click"}));
}

// Hovering is enough for such a widget to get the focus, without any press.
TEST_F(LightWidgetAdapterTest, AutoFocusWidgetsTakeTheFocusUnderTheMouse)
{
    b->SetAutoFocus(true);
    Move(70, 30);
    EXPECT_TRUE(b->HasFocus());
    // Giving up the light focus also takes it from the native view, the reverse of gaining it.
    b->SetFocus(false);
    EXPECT_FALSE(b->HasFocus());
    EXPECT_FALSE(adapter->HasFocus());

    // A widget moved under the resting mouse takes it too.
    Move(30, 30);
    EXPECT_FALSE(a->HasFocus());
    // B now covers 10 to 50 both ways and so lies under the mouse resting at (30, 30). No mouse
    // event is sent, so the move of the widget itself has to renew the hover.
    b->SetPosition(C2DPoint(10, 10));
    EXPECT_TRUE(b->HasFocus());
}

TEST_F(LightWidgetAdapterTest, DisabledOrInsensitiveWidgetsGetNoMouseEventsButTheirChildrenDo)
{
    auto* inner = new CRecordedWidget("I", log, C2DRectangle(10, 10, 10, 10));
    a->AddChild(inner, 1, nullptr);
    // The first round has A disabled but sensitive, the second has it enabled but insensitive, so
    // each setting is tested alone.
    for (int round = 0; round < 2; ++round)
    {
        a->SetEnabled(round != 0);
        a->SetMouseSensitive(round == 0);
        Take();
        // The point (25, 25) is on A but outside the inner widget, which covers 30 to 40; the
        // second click, at (35, 35), is inside it.
        StandIn::Cocoa::Click(window, NSMakePoint(25, 25));
        // Time passes between the clicks, so they are not joined into a double click.
        StandIn::Cocoa::AdvanceTime(2);
        StandIn::Cocoa::Click(window, NSMakePoint(35, 35));
        StandIn::Cocoa::AdvanceTime(2);
        Move(150, 90);
        CLog seen = Take();
        // An entry starts with the widget's name, so its first letter tells who got the event.
        for (const std::string& entry : seen)
            EXPECT_NE(entry[0], 'A') << entry;
        EXPECT_NE(std::find(seen.begin(), seen.end(), "I click"), seen.end());
    }
}

// The adapter counts each type over its light widgets. Text is wanted twice but registered once,
// and a type leaves the view only when its count drops to zero. With the last type the adapter's
// own drop target goes as well.
TEST_F(LightWidgetAdapterTest, TheViewAcceptsExactlyTheRegisteredDropTypes)
{
    Testing::CFakeReceiver textReceiver({"text"});
    Testing::CFakeReceiver bothReceiver({"text", "file"});
    CDragDropTargetBase textTarget;
    textTarget.AddReceiver(&textReceiver, kDragDropCopy);
    CDragDropTargetBase bothTarget;
    bothTarget.AddReceiver(&bothReceiver, kDragDropCopy);

    EXPECT_TRUE(StandIn::Cocoa::GetDraggedTypes(View()).empty());
    a->AddDropTarget(&textTarget);
    b->AddDropTarget(&bothTarget);
    auto types = StandIn::Cocoa::GetDraggedTypes(View());
    // Three registrations, but only two different types.
    EXPECT_EQ(types.size(), 2u);
    EXPECT_EQ(adapter->GetInputManager().GetDropTarget()->GetTypeCount("text"), 2);
    b->RemoveDropTarget(&bothTarget);
    types = StandIn::Cocoa::GetDraggedTypes(View());
    EXPECT_EQ(types.size(), 1u);
    EXPECT_EQ(adapter->GetInputManager().GetDropTarget()->GetTypeCount("text"), 1);
    a->RemoveDropTarget(&textTarget);
    EXPECT_TRUE(StandIn::Cocoa::GetDraggedTypes(View()).empty());
    EXPECT_EQ(adapter->GetInputManager().GetDropTarget(), nullptr);
}

TEST_F(LightWidgetAdapterTest, ADragStartsFromTheLightSourceAndDropsOnTheLightTarget)
{
    Testing::CFakeProvider provider("payload", {"text"});
    CDragDropSourceBase source;
    source.AddDataProvider(&provider);
    source.SetAllowedOperations(kDragDropCopy);
    // The adapter has no drag source of its own until a light widget gets one.
    EXPECT_EQ(adapter->GetInputManager().GetDragSource(), nullptr);
    a->AddDragSource(&source);
    ASSERT_NE(adapter->GetInputManager().GetDragSource(), nullptr);

    Testing::CFakeReceiver receiver({"text"});
    CDragDropTargetBase target;
    target.AddReceiver(&receiver, kDragDropCopy);
    b->AddDropTarget(&target);

    // The adapter's source finds the light source under the press.
    CLightWidgetAdapterDragSource& adapterSource = *adapter->GetInputManager().GetDragSource();
    // The answer depends on the widget under the point: A at (30, 30) has a source, B at (70, 30)
    // has none.
    EXPECT_TRUE(adapterSource.CanStartDrag(C2DPoint(30, 30)));
    EXPECT_FALSE(adapterSource.CanStartDrag(C2DPoint(70, 30)));

    // A has to leave the drag unused, or it would stay an ordinary mouse drag of the widget.
    a->recorder.usesDrag = false;
    Press(30, 30);
    // Already 10 by 5 away from the press; the next move goes on to B, which begins at 60.
    Move(40, 35);
    Move(80, 40);
    EXPECT_TRUE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(adapterSource.GetWidget(), a);
    // The drop answers with a native operation, so the comparison relies on kDragDropCopy having
    // the same value as NSDragOperationCopy.
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), static_cast<NSUInteger>(kDragDropCopy));
    EXPECT_EQ(receiver.loads, 1);
    // The widget is remembered only while its drag lasts.
    EXPECT_EQ(adapterSource.GetWidget(), nullptr);

    // Source and target are locals, while the widgets live until the fixture is torn down, so both
    // are taken off before they go out of scope.
    a->RemoveDragSource(&source);
    EXPECT_EQ(adapter->GetInputManager().GetDragSource(), nullptr);
    b->RemoveDropTarget(&target);
}

TEST_F(LightWidgetAdapterTest, EventsReachADropTargetInItsOwnCoordinates)
{
    struct CPointTarget : CDragDropTargetBase
    {
        int32_t OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override
        {
            points.push_back(event.GetPosition());
            return CDragDropTargetBase::OnDragEnter(clipboard, event, allowed);
        }
        std::vector<C2DPoint> points;
    };
    Testing::CFakeReceiver receiver({"text"});
    CPointTarget target;
    target.AddReceiver(&receiver, kDragDropCopy);
    b->AddDropTarget(&target);
    StandIn::Cocoa::BeginExternalDrag({{"text", {'x'}}}, NSDragOperationCopy, window, NSMakePoint(75, 35));
    ASSERT_EQ(target.points.size(), 1u);
    // The drag enters at (75, 35), and B starts at (60, 20), which leaves (15, 15).
    EXPECT_EQ(target.points[0], C2DPoint(15, 15));
    EXPECT_EQ(adapter->GetInputManager().GetDropTarget()->GetCurrentWidget(), b);
    // Ended before the target is removed and destroyed, so the running drag can't reach it.
    StandIn::Cocoa::CancelDrag();
    b->RemoveDropTarget(&target);
}

// Nothing dangles once a subtree holding the focus, the capture and the hover
// leaves the tree; the sanitizer sees any use of a deleted widget.
class LightWidgetAdapterLeavingTest : public LightWidgetAdapterTest
{
protected:
    // The group covers the right half of the root. D lies from (110, 10) to (150, 50) and O from
    // (150, 50) to (190, 90), so the press at (160, 60) hits O. D then has the focus while O has
    // the capture and the hover, all inside one subtree.
    void SetUp() override
    {
        LightWidgetAdapterTest::SetUp();
        group = new CRecordedWidget("G", log, C2DRectangle(100, 0, 100, 100));
        deep = new CRecordedWidget("D", log, C2DRectangle(10, 10, 40, 40));
        other = new CRecordedWidget("O", log, C2DRectangle(50, 50, 40, 40));
        root->AddChild(group, 1, nullptr);
        // The press below leaves the focus where it is.
        group->SetAcceptFocus(false);
        other->SetAcceptFocus(false);
        group->AddChild(deep, 1, nullptr);
        group->AddChild(other, 1, nullptr);
        // Set before the press; neither O nor the group accepts the focus, so the press finds no
        // reason to move it away from D.
        deep->SetFocus(true);
        Move(160, 60);
        Press(160, 60);
        ASSERT_TRUE(deep->HasFocus());
        ASSERT_TRUE(other->HasMouseCapture());
        ASSERT_EQ(adapter->GetHoveredLightWidget(), other);
    }
    // Checks the three places where the adapter remembers a widget between events.
    void ExpectNothingHeld()
    {
        EXPECT_EQ(adapter->GetInputManager().GetFocus(), nullptr);
        EXPECT_EQ(adapter->GetInputManager().GetCapture(), nullptr);
        EXPECT_EQ(adapter->GetHoveredLightWidget(), nullptr);
    }
    // The events that would have used a dangling widget.
    void UseTheTree()
    {
        // The button is still down from SetUp, so this release would go to the captured widget if
        // the capture had survived.
        Release(160, 60);
        Move(170, 70);
        StandIn::Cocoa::ScrollWheel(window, NSMakePoint(170, 70), 0, 1);
        root->Invalidate();
        StandIn::Cocoa::RunUntilIdle();
    }

    CRecordedWidget* group = nullptr;
    CRecordedWidget* deep = nullptr;
    CRecordedWidget* other = nullptr;
};

TEST_F(LightWidgetAdapterLeavingTest, RemovingAndDeletingTheSubtree)
{
    EXPECT_EQ(root->RemoveChild(group), 1);
    // Checked before the delete, so it is the removal itself that has to clear the pointers.
    ExpectNothingHeld();
    // A removed child is no longer the tree's, so the test deletes it.
    delete group;
    UseTheTree();
}

TEST_F(LightWidgetAdapterLeavingTest, RemovingAllChildren)
{
    // Takes A and B out together with the group, so the later events meet an empty root.
    root->RemoveAllChildren();
    ExpectNothingHeld();
    UseTheTree();
}

TEST_F(LightWidgetAdapterLeavingTest, DeletingAWidgetStillInTheTree)
{
    // Nobody removes the group first, so deleting it has to take it out of the tree and clear what
    // the adapter holds, for D and O inside it as well.
    delete group;
    ExpectNothingHeld();
    UseTheTree();
}

TEST_F(LightWidgetAdapterLeavingTest, ReleasingTheCapture)
{
    // Gives up more than the capture: the focus, the hover and the native focus of the view go
    // with it, though the widgets stay in the tree.
    adapter->ReleaseCapture();
    ExpectNothingHeld();
    EXPECT_FALSE(adapter->HasFocus());
    UseTheTree();
}

TEST_F(LightWidgetAdapterLeavingTest, DestroyingTheView)
{
    // The widgets outlive the view, so D is still told that it lost the focus. No further events
    // are sent, because there is no view left to take them.
    adapter->Destroy();
    ExpectNothingHeld();
    EXPECT_EQ(Take().back(), "D focus lost");
}

TEST_F(LightWidgetAdapterLeavingTest, TheDragAndDropCachesForgetTheWidget)
{
    // Ends the press from SetUp, so the drags below start with the button up.
    Release(160, 60);
    Testing::CFakeProvider provider("payload", {"text"});
    CDragDropSourceBase source;
    source.AddDataProvider(&provider);
    source.SetAllowedOperations(kDragDropCopy);
    deep->AddDragSource(&source);
    Testing::CFakeReceiver receiver({"text"});
    CDragDropTargetBase target;
    target.AddReceiver(&receiver, kDragDropCopy);
    other->AddDropTarget(&target);

    // Others keep the adapter's source and target alive.
    CDragDropSourceBase keptSource;
    a->AddDragSource(&keptSource);
    CDragDropTargetBase keptTarget;
    keptTarget.AddReceiver(&receiver, kDragDropCopy);
    b->AddDropTarget(&keptTarget);

    auto& manager = adapter->GetInputManager();
    CTestMouseEvent press(C2DPoint(120, 20), true);
    // Started directly on the adapter's source rather than through the mouse; (120, 20) is inside
    // D, which begins at (110, 10).
    manager.GetDragSource()->OnDragStart(C2DPoint(120, 20), press);
    EXPECT_EQ(manager.GetDragSource()->GetWidget(), deep);
    // This second drag comes from outside and hovers over O, so source and target each remember a
    // different widget.
    StandIn::Cocoa::BeginExternalDrag({{"text", {'x'}}}, NSDragOperationCopy, window, NSMakePoint(160, 60));
    EXPECT_EQ(manager.GetDropTarget()->GetCurrentWidget(), other);

    // Both are removed while their drags are still running, which is when the remembered widgets
    // would start to dangle.
    group->RemoveChild(deep);
    group->RemoveChild(other);
    ASSERT_NE(manager.GetDragSource(), nullptr);
    EXPECT_EQ(manager.GetDragSource()->GetWidget(), nullptr);
    ASSERT_NE(manager.GetDropTarget(), nullptr);
    EXPECT_EQ(manager.GetDropTarget()->GetCurrentWidget(), nullptr);
    // O's registration of the type left with it; the remaining one is B's.
    EXPECT_EQ(manager.GetDropTarget()->GetTypeCount("text"), 1);
    // Still over the place where O was, so the target has to look up the widget again rather than
    // reuse the old one.
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(165, 65));
    StandIn::Cocoa::CancelDrag();
    // That drag was started by hand, so no native session will end it.
    manager.GetDragSource()->OnDragEnd(kDragDropNone);
    a->RemoveDragSource(&keptSource);
    b->RemoveDropTarget(&keptTarget);
    // The widgets still have the source and target above registered, so they are deleted while
    // those locals exist.
    delete deep;
    delete other;
}

} // namespace
} // namespace Orrin::GUI
