/*
 * Runs the native mouse, keyboard and widget event targets against fakes that record what reaches
 * them. A fake event carries a pointer to a native event, or null; a target that leaves the event
 * to the platform passes that native event to its owner's ProcessNativeEvent. The recording owner
 * keeps the addresses in order of arrival, so the tests can tell which callbacks hand an event
 * back and that a null one is dropped. The widget part checks that the forwarding target relays
 * its calls, answers included, to the target it wraps, and that the handler accepts creation by
 * itself.
 */
#include "gui/native_targets.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/native_event.h"
#include "gui/widget_events_target.h"

namespace Orrin::GUI {
namespace {

// The tests compare this object by address alone, so its getters can return nil or null and its
// calls can do nothing.
class CFakeNativeEvent : public INativeEvent
{
public:
    void CallSuper(Class) override {}
    void SendTo(id) override {}
    id GetReceiver() const override { return nil; }
    SEL GetSelector() const override { return nullptr; }
    id GetNSEvent() const override { return nil; }
    void* GetArguments() override { return nullptr; }
};

// One event of every kind; null carries no native part, as events the
// system makes itself.
class CFakeEvent : public IMouseEvent, public IMouseWheelEvent, public IKeyEvent
{
public:
    // The pointer is borrowed: the native event has to outlive this object, and null is a valid
    // argument.
    explicit CFakeEvent(INativeEvent* native) : m_native(native) {}
    INativeEvent* GetNativeEvent() const override { return m_native; }
    Core::C2DPoint GetPosition() const override { return {}; }
    bool IsModifierDown(EModifierKey) const override { return false; }
    bool IsButtonDown(int) const override { return false; }
    bool IsAnyButtonDown() const override { return false; }
    int GetWheelDelta() const override { return 0; }
    Keys::EVirtualKey GetVirtualKey() const override { return Keys::kCharacter; }
    int GetCharacter() const override { return 'a'; }
    const char* GetText() const override { return "a"; }
    bool IsValid() const override { return true; }

private:
    INativeEvent* m_native;
};

// Keeps addresses, not copies, so an entry is good only while the event it points to lives.
// Duplicates are kept too, which lets a test notice an event handed back twice.
struct CRecordingOwner : IWindowProc
{
    void ProcessNativeEvent(INativeEvent& event) override { processed.push_back(&event); }
    std::vector<INativeEvent*> processed;
};

TEST(NativeTargetsTest, TheMouseTargetHandsBackWhatThePlatformHandles)
{
    struct Case
    {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer, and one loop can drive callbacks that differ in name and return type.
        void (*call)(IMouseTarget&, const CFakeEvent&);
        // True when the owner should get the native event exactly once, false when it should get
        // nothing.
        bool handedBack;
    };
    // The left double click and drag entries also check the returned false. Both events run
    // through each entry, so that answer has to hold with and without a native part.
    const Case cases[] = {
        {"left down", [](IMouseTarget& t, const CFakeEvent& e) { t.OnLeftButtonDown(e); }, true},
        {"left up", [](IMouseTarget& t, const CFakeEvent& e) { t.OnLeftButtonUp(e); }, true},
        {"left click", [](IMouseTarget& t, const CFakeEvent& e) { t.OnLeftClick(e); }, true},
        {"left double", [](IMouseTarget& t, const CFakeEvent& e) { EXPECT_FALSE(t.OnLeftDoubleClick(e)); }, true},
        {"right down", [](IMouseTarget& t, const CFakeEvent& e) { t.OnRightButtonDown(e); }, true},
        {"right up", [](IMouseTarget& t, const CFakeEvent& e) { t.OnRightButtonUp(e); }, true},
        {"right click", [](IMouseTarget& t, const CFakeEvent& e) { t.OnRightClick(e); }, false},
        {"right double", [](IMouseTarget& t, const CFakeEvent& e) { t.OnRightDoubleClick(e); }, true},
        {"enter", [](IMouseTarget& t, const CFakeEvent& e) { t.OnMouseEnter(e); }, false},
        {"move", [](IMouseTarget& t, const CFakeEvent& e) { t.OnMouseMove(e); }, false},
        {"over", [](IMouseTarget& t, const CFakeEvent& e) { t.OnMouseOver(e); }, true},
        {"leave", [](IMouseTarget& t, const CFakeEvent& e) { t.OnMouseLeave(e); }, false},
        {"drag", [](IMouseTarget& t, const CFakeEvent& e) { EXPECT_FALSE(t.OnMouseDrag(e)); }, true},
        {"wheel", [](IMouseTarget& t, const CFakeEvent& e) { t.OnMouseWheel(e); }, true},
    };
    CFakeNativeEvent native;
    const CFakeEvent event(&native);
    // This event has nothing to hand back, so it must add no entry even for the callbacks marked
    // true.
    const CFakeEvent synthetic(nullptr);
    for (const Case& c : cases) {
        // A new owner and target for each case keep one callback's entry out of the next
        // comparison.
        CRecordingOwner owner;
        CNativeMouseTarget target(owner);
        c.call(target, event);
        c.call(target, synthetic);
        // Comparing whole vectors checks count and identity at once: "left down" is called twice,
        // yet the expected list has the single entry &native.
        EXPECT_EQ(owner.processed, c.handedBack ? std::vector<INativeEvent*>{&native} : std::vector<INativeEvent*>{})
            << c.name;
    }
}

TEST(NativeTargetsTest, TheKeyboardTargetWantsEveryKeyAndHandsEachBack)
{
    CFakeNativeEvent native;
    const CFakeEvent event(&native);
    CRecordingOwner owner;
    CNativeKeyboardTarget target(owner);
    EXPECT_TRUE(target.WantsKey(event));
    // Asking whether a key is wanted must not hand the event over already, or the platform would
    // get it twice.
    EXPECT_TRUE(owner.processed.empty());
    target.OnKeyDown(event);
    target.OnKeyUp(event);
    target.OnKeyChar(event);
    target.OnFocusGained(event);
    target.OnFocusLost(event);
    target.OnKeyDown(CFakeEvent(nullptr));
    // Six callbacks ran, but the last one had no native event, so the count is 5: three for keys
    // and two for focus.
    EXPECT_EQ(owner.processed.size(), 5u);
}

// Notes the callbacks by name in the order they arrive, so one comparison shows both that none is
// lost and that none is turned into another.
struct CRecordingTarget : IWidgetEventsTarget
{
    void OnSize(const ISizeEvent&) override { calls.push_back("size"); }
    void OnMove(const IPositionEvent&) override { calls.push_back("move"); }
    void OnEnable(const IEnableEvent&) override { calls.push_back("enable"); }
    void OnNotify(const IEvent&) override { calls.push_back("notify"); }
    bool OnCreate(const IWindowCreateEvent&) override
    {
        calls.push_back("create");
        return createAnswer;
    }
    void OnDestroy(const IEvent&) override { calls.push_back("destroy"); }
    void OnWindowChanged(const IEvent&) override { calls.push_back("window"); }
    std::vector<std::string> calls;
    // False is the opposite of the handler's own answer, so a forwarding target that returned a
    // fixed true instead of relaying this value would be noticed.
    bool createAnswer = false;
};

// Implements the event interfaces that the widget callbacks take, so one object can be passed to
// all of them. The native event is borrowed here as well.
class CFakeWidgetEvent : public ISizeEvent, public IPositionEvent, public IEnableEvent, public IWindowCreateEvent
{
public:
    explicit CFakeWidgetEvent(INativeEvent* native) : m_native(native) {}
    INativeEvent* GetNativeEvent() const override { return m_native; }
    Core::C2DSize GetSize() const override { return {}; }
    Core::C2DPoint GetPosition() const override { return {}; }
    bool IsEnabled() const override { return true; }
    Core::C2DRectangle GetRectangle() const override { return {}; }

private:
    INativeEvent* m_native;
};

TEST(WidgetEventsTargetTest, TheForwardingTargetPassesEverythingOnAndTheHandlerAcceptsCreation)
{
    CFakeNativeEvent native;
    const CFakeWidgetEvent event(&native);
    CRecordingTarget wrapped;
    // The forwarding target is built on a reference to the wrapped one, which is therefore
    // declared first and destroyed last.
    CWidgetEventsTarget forwarding(wrapped);
    forwarding.OnSize(event);
    forwarding.OnMove(event);
    forwarding.OnEnable(event);
    forwarding.OnNotify(event);
    EXPECT_FALSE(forwarding.OnCreate(event));
    forwarding.OnDestroy(event);
    forwarding.OnWindowChanged(event);
    EXPECT_EQ(wrapped.calls,
              (std::vector<std::string>{"size", "move", "enable", "notify", "create", "destroy", "window"}));

    CRecordingOwner owner;
    CNativeWidgetEventsHandler handler(owner);
    EXPECT_TRUE(handler.OnCreate(event));
    handler.OnSize(event);
    // Creation and a size change are dealt with by the handler itself and do not reach the owner.
    // OnUnhandledEvent is the way there, and with a null native event it adds nothing, so a single
    // entry is expected below.
    EXPECT_TRUE(owner.processed.empty());
    handler.OnUnhandledEvent(event);
    handler.OnUnhandledEvent(CFakeWidgetEvent(nullptr));
    EXPECT_EQ(owner.processed, std::vector<INativeEvent*>{&native});
}

} // namespace
} // namespace Orrin::GUI
