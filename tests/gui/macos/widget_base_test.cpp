#include "gui/macos/widget_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "core/command.h"
#include "gui/macos/generic_window.h"
#include "gui/macos/scrollable_pane.h"
#include "gui/macos/tab_widget.h"
#include "gui/macos/widget_adapter.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/gui/macos/window_test_support.h"

namespace Orrin::GUI::Testing {
namespace {

using StandIn::Cocoa::Testing::MakeView;

class WidgetBaseTest : public NativeWidgetTest
{
protected:
    // A window showing a plain widget as its content, as a host's window does.
    bool MakeWindowWithContent(CCocoaTestWindow& window, CPlainWidget& holder)
    {
        if (!window.CreateForNativeParent(nil) || !Create(holder, content, 0, 0, 100, 50))
            return false;
        window.SetContent(&holder, false);
        return true;
    }
};

TEST_F(WidgetBaseTest, GrowingANonFlippedParentMovesItsFrameworkSubviewsUp)
{
    CPlainWidget parent, moving, staying;
    ASSERT_TRUE(Create(parent, content, 0, 0, 100, 50));
    id parentView = parent.GetNativeHandle();
    ASSERT_TRUE(Create(moving, parentView, 10, 10, 20, 20));
    ASSERT_TRUE(Create(staying, parentView, 40, 10, 20, 20));
    objc_msgSend<void, BOOL>(staying.GetNativeHandle(), Sel("qnaExtSetShouldNotMoveWhileResize:"), YES);
    id plain = StandIn::Cocoa::Testing::AddTo(parentView, MakeView(NSMakeRect(70, 5, 10, 10)));

    const NSRect movingBefore = FrameOf(moving.GetNativeHandle());
    const NSRect stayingBefore = FrameOf(staying.GetNativeHandle());
    CEventCounter sizeEvents, clientSizeEvents, positionEvents;
    parent.GetSizeChangedEventProvider().AddListener(&sizeEvents);
    parent.GetClientSizeChangedEventProvider().AddListener(&clientSizeEvents);
    parent.GetNativePositionChangedEventProvider().AddListener(&positionEvents);
    CNativeEventLog native;
    parent.GetNativeEventProvider().AddListener(&native);

    parent.SetSize(Core::C2DSize(100, 70));

    EXPECT_EQ(FrameOf(moving.GetNativeHandle()).origin.y, movingBefore.origin.y + 20);
    EXPECT_EQ(FrameOf(staying.GetNativeHandle()).origin.y, stayingBefore.origin.y);
    EXPECT_EQ(FrameOf(plain).origin.y, 5);
    EXPECT_EQ(sizeEvents.count, 1);
    EXPECT_EQ(clientSizeEvents.count, 1);
    EXPECT_EQ(positionEvents.count, 0);
    EXPECT_EQ(native.names, std::vector<std::string>{""});
    EXPECT_EQ(parent.GetSize(), Core::C2DSize(100, 70));

    // A move without a change of size raises the position only.
    parent.SetPosition(Core::C2DPoint(5, 6));
    EXPECT_EQ(sizeEvents.count, 1);
    EXPECT_EQ(positionEvents.count, 1);
    EXPECT_EQ(parent.GetPosition(), Core::C2DPoint(5, 6));

    parent.GetNativeEventProvider().RemoveListener(&native);
    parent.GetSizeChangedEventProvider().RemoveListener(&sizeEvents);
    parent.GetClientSizeChangedEventProvider().RemoveListener(&clientSizeEvents);
    parent.GetNativePositionChangedEventProvider().RemoveListener(&positionEvents);
}

// Runs `run` as a posted command or as an event's listener.
struct CRun : Core::ICommand, Core::INotify
{
    std::function<void()> run;
    void Execute() override { run(); }
    void Notify() override { run(); }
};

struct CCount : Core::ICommand
{
    explicit CCount(int& ran) : ran(ran) {}
    void Execute() override { ++ran; }
    int& ran;
};

// Counts the displays a widget's deferred display asks for.
int g_displays = 0;

void CountingDisplayIfNeeded(id self, SEL selector)
{
    ++g_displays;
    objc_super super{self, class_getSuperclass(object_getClass(self))};
    objc_msgSendSuper<void>(&super, selector);
}

class CCountingWidget : public CPlainWidget
{
public:
    bool CreateInView(id parentView) { return CreateNativeView(parentView, objc_getClass("NSView"), "CountingWidget"); }
    Class CreateObjCClass(Class superclass, const char* className) override
    {
        Class cls = CPlainWidget::CreateObjCClass(superclass, className);
        class_addMethod(cls, Sel("displayIfNeeded"), reinterpret_cast<IMP>(&CountingDisplayIfNeeded), "v@:");
        return cls;
    }
};

TEST_F(WidgetBaseTest, InvalidationsCollapseIntoOneDeferredDisplay)
{
    CCountingWidget widget;
    widget.SetSize(Core::C2DSize(20, 20));
    ASSERT_TRUE(widget.CreateInView(content));
    StandIn::Cocoa::RunUntilIdle();
    g_displays = 0;

    widget.Invalidate();
    EXPECT_FALSE(widget.HasDisplayPending());
    widget.SetUpdateOnInvalidate(true);
    widget.Invalidate();
    widget.InvalidateRect(Core::C2DRectangle(1, 1, 5, 5));
    EXPECT_TRUE(widget.HasDisplayPending());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(g_displays, 1);
    EXPECT_FALSE(widget.HasDisplayPending());

    widget.Invalidate();
    EXPECT_TRUE(widget.HasDisplayPending());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(g_displays, 2);
}

TEST_F(WidgetBaseTest, BecomingFirstResponderTwiceRaisesFocusOnce)
{
    CPlainWidget widget;
    ASSERT_TRUE(Create(widget, content, 0, 0, 20, 20));
    CEventCounter focus;
    widget.GetFocusChangedEventProvider().AddListener(&focus);
    id view = widget.GetNativeHandle();
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("becomeFirstResponder")), YES);
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("becomeFirstResponder")), YES);
    EXPECT_EQ(focus.count, 1);
    EXPECT_TRUE(widget.HasFocus());
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("resignFirstResponder")), YES);
    EXPECT_EQ(focus.count, 2);
    EXPECT_FALSE(widget.HasFocus());
    widget.GetFocusChangedEventProvider().RemoveListener(&focus);
}

TEST_F(WidgetBaseTest, AViewDeallocatedUnderItsWidgetEndsTheBinding)
{
    CPlainWidget widget;
    ASSERT_TRUE(Create(widget, content, 0, 0, 20, 20));
    int ran = 0;
    CCount command(ran);
    ASSERT_TRUE(widget.GetThreadInvoker().InvokeAsync(&command, false));
    CEventCounter destroyed;
    widget.GetDestroyedEventProvider().AddListener(&destroyed);

    objc_msgSend<void>(widget.GetNativeHandle(), Sel("removeFromSuperview"));

    EXPECT_EQ(ran, 1);
    EXPECT_EQ(destroyed.count, 1);
    EXPECT_FALSE(widget.IsCreated());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(ran, 1);

    EXPECT_TRUE(widget.CreateInView(content));
    EXPECT_TRUE(widget.IsCreated());
    EXPECT_EQ(SubviewCount(content), 1u);
    widget.Destroy();
    EXPECT_EQ(destroyed.count, 2);
    EXPECT_FALSE(widget.IsCreated());
    EXPECT_EQ(SubviewCount(content), 0u);
    widget.GetDestroyedEventProvider().RemoveListener(&destroyed);
}

// Destroyed while something else holds the view (a window drawing it), or
// freed: what the queue held runs once, as at a dealloc; a display it held
// drew the view in its dealloc.
TEST_F(WidgetBaseTest, WhatTheQueueHeldRunsOnceHoweverTheViewGoes)
{
    for (const bool kept : {false, true})
    {
        SCOPED_TRACE(kept ? "kept alive elsewhere" : "freed");
        CCountingWidget widget;
        widget.SetSize(Core::C2DSize(20, 20));
        ASSERT_TRUE(widget.CreateInView(content));
        StandIn::Cocoa::RunUntilIdle();
        g_displays = 0;
        int ran = 0;
        CCount command(ran);
        ASSERT_TRUE(widget.GetThreadInvoker().InvokeAsync(&command, false));
        widget.SetUpdateOnInvalidate(true);
        widget.Invalidate();
        ASSERT_TRUE(widget.HasDisplayPending());
        id view = kept ? objc_retain(widget.GetNativeHandle()) : nil;
        widget.Destroy();
        EXPECT_EQ(ran, 1);
        EXPECT_FALSE(widget.IsCreated());
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(g_displays, 0);
        if (view != nil)
            objc_release(view);
    }
}

// What a view's going runs (the destroyed event's listener) shows the widget
// again or destroys it again: the new view was left in the window bound to
// the widget, which forgot it, and the event was told twice. A command that
// was pending runs once the going has ended, as any later post would: a show
// it asks for is made then.
TEST_F(WidgetBaseTest, AViewsGoingNeitherGoesTwiceNorLeavesANewViewBehind)
{
    enum EFrom { kCommand, kDestroyedEvent };
    enum EAsks { kShowsAgain, kDestroysAgain };
    for (const bool kept : {false, true})
        for (const EFrom from : {kCommand, kDestroyedEvent})
            for (const EAsks asks : {kShowsAgain, kDestroysAgain})
            {
                SCOPED_TRACE(::testing::Message() << "kept " << kept << " from " << from << " asks " << asks);
                CPlainWidget widget;
                ASSERT_TRUE(Create(widget, content, 0, 0, 20, 20));
                CEventCounter destroyed;
                widget.GetDestroyedEventProvider().AddListener(&destroyed);
                bool shown = false, ranInGoing = false;
                CRun inGoing;
                inGoing.run = [&] {
                    ranInGoing = !widget.IsCreated() && widget.GetNativeHandle() == nil && destroyed.count == 0;
                    if (asks == kShowsAgain)
                        shown = widget.CreateInView(content);
                    else
                        widget.Destroy();
                };
                if (from == kCommand)
                    ASSERT_TRUE(widget.GetThreadInvoker().InvokeAsync(&inGoing, false));
                else
                    widget.GetDestroyedEventProvider().AddListener(&inGoing);
                id view = kept ? objc_retain(widget.GetNativeHandle()) : nil;
                widget.Destroy();
                widget.GetDestroyedEventProvider().RemoveListener(&inGoing);
                EXPECT_EQ(destroyed.count, 1);
                const bool showsAfter = from == kCommand && asks == kShowsAgain;
                EXPECT_EQ(shown, showsAfter);
                EXPECT_EQ(widget.IsCreated(), showsAfter);
                EXPECT_EQ(SubviewCount(content), showsAfter ? 1u : 0u);
                if (from == kCommand)
                    EXPECT_FALSE(ranInGoing) << "the pending command ran inside the going";
                if (view != nil)
                {
                    EXPECT_EQ(GetWidgetFromNativeHandle(view), nullptr);
                    objc_release(view);
                }
                if (showsAfter)
                {
                    EXPECT_EQ(GetWidgetFromNativeHandle(widget.GetNativeHandle()), &widget);
                    widget.Destroy();
                    EXPECT_EQ(destroyed.count, 2);
                    destroyed.count = 1;
                }
                // Once it has gone the widget shows again as ever.
                EXPECT_TRUE(widget.CreateInView(content));
                EXPECT_EQ(SubviewCount(content), 1u);
                widget.Destroy();
                EXPECT_EQ(destroyed.count, 2);
                widget.GetDestroyedEventProvider().RemoveListener(&destroyed);
            }
}

// Asked to show in a window while its view goes: the window took the going
// view for its content (freed once the removal let it go), and the widget
// could never show there again.
TEST_F(WidgetBaseTest, AWindowKeepsItsContentWhileTheWidgetsViewGoes)
{
    for (const bool kept : {false, true})
    {
        SCOPED_TRACE(kept ? "kept alive elsewhere" : "freed");
        CCocoaTestWindow window;
        CPlainWidget holder;
        ASSERT_TRUE(MakeWindowWithContent(window, holder));
        id holderView = holder.GetNativeHandle();
        CPlainWidget widget;
        ASSERT_TRUE(Create(widget, content, 0, 0, 20, 20));
        bool created = true;
        CRun inGoing;
        inGoing.run = [&] { created = widget.CreateInWindow(&window); };
        widget.GetDestroyedEventProvider().AddListener(&inGoing);
        id view = kept ? objc_retain(widget.GetNativeHandle()) : nil;
        widget.Destroy();
        widget.GetDestroyedEventProvider().RemoveListener(&inGoing);
        EXPECT_FALSE(created);
        EXPECT_EQ(objc_msgSend<id>(window.GetNativeHandle(), Sel("contentView")), holderView);
        EXPECT_EQ(window.GetContent(), static_cast<IWidget*>(&holder));
        if (view != nil)
            objc_release(view);
        EXPECT_TRUE(widget.CreateInWindow(&window));
        EXPECT_TRUE(widget.IsCreated());
        window.SetContent(nullptr, false);
        window.Close();
        widget.Destroy();
        holder.Destroy();
    }
}

// An adapter's view whose only owner is its superview: the removal frees the
// view, whose dealloc deletes the adapter, and Destroy went on in it.
TEST_F(WidgetBaseTest, DestroyingAnAdapterWhoseViewItFreesEndsThere)
{
    id view = StandIn::Cocoa::Testing::AddTo(content, MakeView(NSMakeRect(0, 0, 30, 40)));
    IWidget* adapter = CWidgetAdapter::GetWidgetForView(view);
    ASSERT_NE(adapter, nullptr);
    CEventCounter destroyed;
    adapter->GetDestroyedEventProvider().AddListener(&destroyed);
    adapter->Destroy();
    EXPECT_EQ(destroyed.count, 1);
    EXPECT_EQ(SubviewCount(content), 0u);
}

// From the start of its view's going the widget answers as if it had no
// view. Each host call is asked from each thing the going runs (a pending
// command, the destroyed event, a child's going within it), for each way a
// view goes: kept alive by an owner that the going lets go of, freed by the
// removal, freed under the widget, freed with its parent. Before, a resize or
// a move posted a frame change that freed the view a second time, a reparent
// left a freed view in another, and a kept view let go of was freed under the
// rest of Destroy.
TEST_F(WidgetBaseTest, FromItsGoingAWidgetAnswersAsIfItHadNoView)
{
    enum EGoing { kKeptThenLetGo, kFreedByTheRemoval, kFreedUnderIt, kFreedWithItsParent };
    enum EFrom { kCommand, kDestroyedEvent, kChildsGoing };
    using FAsk = std::function<void(CPlainWidget& widget, CPlainWidget& other)>;
    const std::pair<const char*, FAsk> asks[] = {
        {"resize", [](CPlainWidget& w, CPlainWidget&) { w.SetSize(Core::C2DSize(7, 9)); }},
        {"move", [](CPlainWidget& w, CPlainWidget&) { w.SetPosition(Core::C2DPoint(3, 4)); }},
        {"move by", [](CPlainWidget& w, CPlainWidget&) { w.MoveBy(Core::C2DVector(2, 2)); }},
        {"reparent", [](CPlainWidget& w, CPlainWidget& o) { w.SetParent(&o); }},
        {"place above", [](CPlainWidget& w, CPlainWidget& o) { w.PlaceAbove(&o); }},
        {"place below", [](CPlainWidget& w, CPlainWidget& o) { w.PlaceBelow(&o); }},
        {"to the back", [](CPlainWidget& w, CPlainWidget&) { w.SendToBack(); }},
        {"to the front", [](CPlainWidget& w, CPlainWidget&) { w.BringToFront(); }},
        {"hide and show", [](CPlainWidget& w, CPlainWidget&) { w.SetVisible(false), w.SetVisible(true); }},
        {"disable", [](CPlainWidget& w, CPlainWidget&) { w.SetEnabled(false), w.SetEnabled(true); }},
        {"opacity", [](CPlainWidget& w, CPlainWidget&) { w.SetOpacity(0.5f); }},
        {"redraw",
         [](CPlainWidget& w, CPlainWidget&) {
             w.SetUpdateOnInvalidate(true);
             w.Invalidate();
             w.InvalidateRect(Core::C2DRectangle(Core::C2DPoint(), Core::C2DSize(4, 4)));
         }},
        {"focus", [](CPlainWidget& w, CPlainWidget&) { w.SetFocus(true); }},
        {"a child made in it",
         [](CPlainWidget& w, CPlainWidget& o) {
             o.Destroy();
             EXPECT_FALSE(o.CreateInView(w.GetNativeHandle()));
         }},
        {"shown again", [](CPlainWidget& w, CPlainWidget&) { EXPECT_FALSE(w.CreateInView(w.GetNativeHandle())); }},
        {"destroyed again", [](CPlainWidget& w, CPlainWidget&) { w.Destroy(); }},
    };
    for (const EGoing going : {kKeptThenLetGo, kFreedByTheRemoval, kFreedUnderIt, kFreedWithItsParent})
        for (const EFrom from : {kCommand, kDestroyedEvent, kChildsGoing})
            for (const auto& entry : asks)
            {
                const char* const name = entry.first;
                const FAsk& ask = entry.second;
                SCOPED_TRACE(::testing::Message() << name << ", going " << going << ", from " << from);
                CPlainWidget parent, widget, child, other;
                ASSERT_TRUE(Create(parent, content, 0, 0, 100, 60));
                ASSERT_TRUE(Create(widget, parent.GetNativeHandle(), 0, 0, 40, 30));
                ASSERT_TRUE(Create(child, widget.GetNativeHandle(), 0, 0, 10, 10));
                ASSERT_TRUE(Create(other, content, 50, 0, 20, 20));
                id view = widget.GetNativeHandle();
                id kept = going == kKeptThenLetGo ? objc_retain(view) : nil;
                bool asked = false;
                CRun inGoing;
                inGoing.run = [&] {
                    if (asked)
                        return;
                    asked = true;
                    // Whatever the widget answers, its view is not named.
                    EXPECT_EQ(widget.GetNativeHandle(), nil);
                    ask(widget, other);
                    if (kept != nil)
                        objc_release(std::exchange(kept, nil));
                };
                CEventCounter destroyed;
                widget.GetDestroyedEventProvider().AddListener(&destroyed);
                if (from == kCommand)
                    ASSERT_TRUE(widget.GetThreadInvoker().InvokeAsync(&inGoing, false));
                else
                    (from == kDestroyedEvent ? widget : child).GetDestroyedEventProvider().AddListener(&inGoing);

                if (going == kFreedUnderIt)
                    objc_msgSend<void>(view, Sel("removeFromSuperview"));
                else if (going == kFreedWithItsParent)
                    parent.Destroy();
                else
                    widget.Destroy();
                // A child goes only once the kept view is let go of.
                if (kept != nil)
                    objc_release(std::exchange(kept, nil));
                StandIn::Cocoa::RunUntilIdle();
                widget.GetDestroyedEventProvider().RemoveListener(&inGoing);
                child.GetDestroyedEventProvider().RemoveListener(&inGoing);

                EXPECT_TRUE(asked);
                EXPECT_EQ(destroyed.count, 1);
                EXPECT_FALSE(widget.IsCreated());
                EXPECT_FALSE(child.IsCreated());
                if (other.IsCreated())
                    EXPECT_EQ(SubviewCount(other.GetNativeHandle()), 0u);
                // The widget shows again as ever.
                ASSERT_TRUE(widget.CreateInView(content));
                widget.Destroy();
                EXPECT_EQ(destroyed.count, 2);
                widget.GetDestroyedEventProvider().RemoveListener(&destroyed);
                other.Destroy();
                parent.Destroy();
                EXPECT_EQ(SubviewCount(content), 0u);
            }
}

// A window's content widget destroyed: the window showed its view, bound to
// nothing, and named no content; it now shows a plain view, in which the
// widget is made again. Shown again in the window it fills, each showing in
// its own pool as host events run: the new view was made in the old one,
// which its own replacement had freed.
TEST_F(WidgetBaseTest, AWidgetThatFillsAWindowGoesOrIsShownThereAgain)
{
    for (const bool showsAgain : {false, true})
        for (const bool kept : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << (showsAgain ? "shown again" : "destroyed") << ", kept " << kept);
            CCocoaTestWindow window;
            CPlainWidget holder;
            ASSERT_TRUE(MakeWindowWithContent(window, holder));
            CPlainWidget widget;
            widget.SetSize(Core::C2DSize(30, 20));
            void* pool = objc_autoreleasePoolPush();
            const bool shown = widget.CreateInWindow(&window);
            objc_autoreleasePoolPop(pool);
            ASSERT_TRUE(shown);
            holder.Destroy();
            id first = widget.GetNativeHandle();
            id view = kept ? objc_retain(first) : nil;
            if (!showsAgain)
            {
                widget.Destroy();
                id now = objc_msgSend<id>(window.GetNativeHandle(), Sel("contentView"));
                EXPECT_NE(now, first);
                EXPECT_NE(now, nil);
                EXPECT_EQ(SubviewCount(now), 0u);
                if (view != nil)
                    EXPECT_EQ(objc_msgSend<id>(view, Sel("window")), nil);
            }
            EXPECT_TRUE(widget.CreateInWindow(&window));
            EXPECT_EQ(objc_msgSend<id>(window.GetNativeHandle(), Sel("contentView")), widget.GetNativeHandle());
            EXPECT_EQ(window.GetContent(), static_cast<IWidget*>(&widget));
            if (view != nil)
                objc_release(view);
            window.SetContent(nullptr, false);
            window.Close();
            widget.Destroy();
        }
}

// The host deletes a window's content widget without taking it out first:
// the window went on naming it, and reached it again as the window went.
TEST_F(WidgetBaseTest, AWindowOutlivesItsDeletedContentWidget)
{
    for (const bool closedFirst : {false, true})
    {
        SCOPED_TRACE(closedFirst ? "window closed first" : "window open");
        auto window = std::make_unique<CCocoaTestWindow>();
        ASSERT_TRUE(window->CreateForNativeParent(nil));
        auto widget = std::make_unique<CPlainWidget>();
        widget->SetSize(Core::C2DSize(30, 20));
        ASSERT_TRUE(widget->CreateInWindow(window.get()));
        if (closedFirst)
            window->Close();
        widget.reset();
        EXPECT_EQ(window->GetContent(), nullptr);
        window.reset();
    }
}

// A window's owned content replaced, and what the old content's deleted
// event runs reaches the window: the window still owned the widget being
// deleted, and deleted it again or named it.
// A content the window owns, shown again in that window, stays the window's
// to delete: it was left to nobody.
TEST_F(WidgetBaseTest, AnOwnedContentShownAgainInItsWindowStaysOwned)
{
    enum ELetGo { kContentNull, kAnotherContent, kWindowDeleted };
    for (const ELetGo letGo : {kContentNull, kAnotherContent, kWindowDeleted})
        for (const int shows : {1, 2})
        {
            SCOPED_TRACE(::testing::Message() << "let go " << letGo << ", shown again " << shows);
            auto window = std::make_unique<CCocoaTestWindow>();
            ASSERT_TRUE(window->CreateForNativeParent(nil));
            auto* owned = new CPlainWidget();
            owned->SetSize(Core::C2DSize(80, 40));
            ASSERT_TRUE(owned->CreateInWindow(window.get()));
            window->SetContent(owned, true);
            CEventCounter deleted;
            owned->GetDeletedEventProvider().AddListener(&deleted);
            for (int i = 0; i < shows; ++i)
                ASSERT_TRUE(owned->CreateInWindow(window.get()));
            EXPECT_EQ(window->GetContent(), owned);
            CPlainWidget other;
            if (letGo == kContentNull)
                window->SetContent(nullptr, false);
            else if (letGo == kAnotherContent)
                window->SetContent(&other, false);
            else
                window.reset();
            EXPECT_EQ(deleted.count, 1);
            if (deleted.count == 0)
            {
                owned->GetDeletedEventProvider().RemoveListener(&deleted);
                delete owned;
            }
            if (window)
                window->SetContent(nullptr, false);
        }
}

// Posted in order, the view's going and a show: the show runs once the going
// has ended and is made, rather than inside it, where it was refused.
TEST_F(WidgetBaseTest, AShowPostedAfterTheGoingIsMadeOnceTheGoingHasEnded)
{
    enum EGoes { kDestroyed, kRemoved };
    enum EShows { kInWindow, kInView };
    for (const EGoes goes : {kDestroyed, kRemoved})
        for (const EShows shows : {kInWindow, kInView})
        {
            SCOPED_TRACE(::testing::Message() << "goes " << goes << ", shown " << shows);
            CCocoaTestWindow window;
            CPlainWidget holder;
            ASSERT_TRUE(MakeWindowWithContent(window, holder));
            CPlainWidget widget;
            widget.SetSize(Core::C2DSize(20, 20));
            ASSERT_TRUE(shows == kInWindow ? widget.CreateInWindow(&window) : widget.CreateInView(content));
            bool shown = false;
            CRun go, show;
            go.run = [&] {
                if (goes == kDestroyed)
                    widget.Destroy();
                else
                    objc_msgSend<void>(widget.GetNativeHandle(), Sel("removeFromSuperview"));
            };
            show.run = [&] { shown = shows == kInWindow ? widget.CreateInWindow(&window) : widget.CreateInView(content); };
            std::thread worker([&] {
                widget.GetThreadInvoker().InvokeAsync(&go, false);
                widget.GetThreadInvoker().InvokeAsync(&show, false);
            });
            worker.join();
            StandIn::Cocoa::RunUntilIdle();
            EXPECT_TRUE(shown);
            EXPECT_TRUE(widget.IsCreated());
            EXPECT_EQ(GetWidgetFromNativeHandle(widget.GetNativeHandle()), &widget);
            widget.Destroy();
            window.SetContent(nullptr, false);
            window.Close();
        }
}

// A command pending when the view goes runs once the going has ended, and may
// end the widget there: nothing of the widget is touched after it.
TEST_F(WidgetBaseTest, APendingCommandMayEndTheWidgetOnceItsViewHasGone)
{
    for (const bool freed : {false, true})
    {
        SCOPED_TRACE(freed ? "freed under it" : "destroyed");
        auto* widget = new CPlainWidget();
        ASSERT_TRUE(Create(*widget, content, 0, 0, 20, 20));
        bool ended = false;
        CRun end;
        end.run = [&] {
            delete widget;
            ended = true;
        };
        ASSERT_TRUE(widget->GetThreadInvoker().InvokeAsync(&end, false));
        if (freed)
            objc_msgSend<void>(widget->GetNativeHandle(), Sel("removeFromSuperview"));
        else
            widget->Destroy();
        EXPECT_TRUE(ended);
        EXPECT_EQ(SubviewCount(content), 0u);
    }
}

TEST_F(WidgetBaseTest, AWindowsReplacedContentGoesOnceTheWindowNamesTheNew)
{
    enum EReach { kSetsContentAgain, kDeletesTheWindow, kAsksTheContent, kAsksTheClosedWindow };
    for (const EReach reach : {kSetsContentAgain, kDeletesTheWindow, kAsksTheContent, kAsksTheClosedWindow})
    {
        SCOPED_TRACE(reach);
        auto window = std::make_unique<CCocoaTestWindow>();
        ASSERT_TRUE(window->CreateForNativeParent(nil));
        auto* first = new CPlainWidget();
        first->SetSize(Core::C2DSize(30, 20));
        ASSERT_TRUE(first->CreateInWindow(window.get()));
        window->SetContent(first, true);
        const IWidget* const deleted = first;
        if (reach == kAsksTheClosedWindow)
            window->Close();
        CPlainWidget second, placeholder;
        const IWidget* seen = nullptr;
        CRun inDeletion;
        inDeletion.run = [&] {
            if (reach == kSetsContentAgain)
                window->SetContent(&placeholder, false);
            else if (reach == kDeletesTheWindow)
                window.reset();
            else
                seen = window->GetContent();
        };
        first->GetDeletedEventProvider().AddListener(&inDeletion);
        window->SetContent(&second, false);
        EXPECT_NE(seen, deleted);
        EXPECT_EQ(window == nullptr, reach == kDeletesTheWindow);
        if (window)
            window->SetContent(nullptr, false);
    }
}

// An adapter destroyed while its view lives on: it was never deleted, the
// view kept the adapter's class and the table still named the adapter.
TEST_F(WidgetBaseTest, AnAdapterDestroyedWhileItsViewLivesOnEndsWithTheBinding)
{
    id view = StandIn::Cocoa::Testing::AddTo(content, MakeView(NSMakeRect(0, 0, 30, 40)));
    objc_retain(view);
    Class viewClass = object_getClass(view);
    const int live = GetLiveAdapterCount();
    IWidget* adapter = CWidgetAdapter::GetWidgetForView(view);
    ASSERT_NE(adapter, nullptr);
    ASSERT_EQ(GetLiveAdapterCount(), live + 1);
    adapter->Destroy();
    EXPECT_EQ(GetLiveAdapterCount(), live);
    EXPECT_EQ(object_getClass(view), viewClass);
    EXPECT_EQ(FindAdaptedView(view), nullptr);
    EXPECT_EQ(GetWidgetFromNativeHandle(view), nullptr);
    objc_release(view);
}

// A view that goes has no widget to give: asked from the going, an adapter
// was made again on a view in its dealloc and left naming freed memory.
TEST_F(WidgetBaseTest, AViewThatGoesHasNoWidgetToGive)
{
    const int live = GetLiveAdapterCount();
    for (const bool adapted : {false, true})
        for (const bool freedUnderIt : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "adapted " << adapted << " freed under it " << freedUnderIt);
            CPlainWidget plain;
            IWidget* widget = &plain;
            id view = nil;
            if (adapted)
            {
                view = StandIn::Cocoa::Testing::AddTo(content, MakeView(NSMakeRect(0, 0, 30, 40)));
                widget = CWidgetAdapter::GetWidgetForView(view);
                ASSERT_NE(widget, nullptr);
            }
            else
            {
                ASSERT_TRUE(Create(plain, content, 0, 0, 30, 40));
                view = plain.GetNativeHandle();
            }
            IWidget* asked = widget;
            CRun inGoing;
            inGoing.run = [&] { asked = CWidgetAdapter::GetWidgetForView(view); };
            widget->GetDestroyedEventProvider().AddListener(&inGoing);
            if (freedUnderIt)
                objc_msgSend<void>(view, Sel("removeFromSuperview"));
            else
                widget->Destroy();
            if (!adapted)
                plain.GetDestroyedEventProvider().RemoveListener(&inGoing);
            EXPECT_EQ(asked, nullptr);
            EXPECT_EQ(GetLiveAdapterCount(), live);
            EXPECT_EQ(SubviewCount(content), 0u);
        }
}

// A window that made its own content outlives that content's going: it no
// longer named the content it showed, deleted it and then reached it.
TEST_F(WidgetBaseTest, AGenericWindowOutlivesItsInitialContentsGoing)
{
    for (const bool closed : {false, true})
    {
        SCOPED_TRACE(closed ? "closed" : "open");
        CGenericWindow window;
        ASSERT_TRUE(window.CreateForNativeParent(nil));
        IWidget* initial = window.GetContent();
        ASSERT_NE(initial, nullptr);
        initial->Destroy();
        if (closed)
            window.Close();
    }
}

// A focused widget goes, or the widget whose view holds it: it kept
// answering that it had the focus, the loss was never told, and the focus of
// its next view went untold. A focused view inside the one that goes, kept
// alive elsewhere, kept its focus flag.
TEST_F(WidgetBaseTest, AWidgetGivesUpTheFocusAsItsViewGoes)
{
    for (const bool itsParentGoes : {false, true})
        for (const bool freedUnderIt : {false, true})
            for (const bool kept : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "its parent goes " << itsParentGoes << ", freed under it "
                                                  << freedUnderIt << ", kept " << kept);
                CCocoaTestWindow window;
                CPlainWidget holder;
                ASSERT_TRUE(MakeWindowWithContent(window, holder));
                objc_msgSend<void>(window.GetNativeHandle(), Sel("makeKeyAndOrderFront:"), nil);
                CPlainWidget parent, widget;
                CWindowKeysRecorder keys;
                widget.keyboardTarget = &keys;
                ASSERT_TRUE(Create(parent, holder.GetNativeHandle(), 0, 0, 60, 40));
                ASSERT_TRUE(Create(widget, parent.GetNativeHandle(), 0, 0, 20, 20));
                int told = 0;
                CRun focus;
                focus.run = [&] { ++told; };
                widget.GetFocusChangedEventProvider().AddListener(&focus);
                widget.SetFocus(true);
                ASSERT_TRUE(widget.HasFocus());
                id view = widget.GetNativeHandle();
                id keptView = kept ? objc_retain(view) : nil;
                CPlainWidget& going = itsParentGoes ? parent : widget;
                if (freedUnderIt)
                    objc_msgSend<void>(going.GetNativeHandle(), Sel("removeFromSuperview"));
                else
                    going.Destroy();
                EXPECT_FALSE(widget.HasFocus());
                EXPECT_EQ(told, 2);
                EXPECT_NE(objc_msgSend<id>(window.GetNativeHandle(), Sel("firstResponder")), view);
                widget.Destroy();
                if (keptView != nil)
                    objc_release(keptView);
                ASSERT_TRUE(Create(widget, holder.GetNativeHandle(), 0, 0, 20, 20));
                widget.SetFocus(true);
                EXPECT_TRUE(widget.HasFocus());
                EXPECT_EQ(told, 3);
                widget.GetFocusChangedEventProvider().RemoveListener(&focus);
                widget.Destroy();
                parent.Destroy();
                window.SetContent(nullptr, false);
                window.Close();
                holder.Destroy();
            }
}

// A scroll pane and a tab widget asked, from their going, to take another
// widget's view: it was moved into the going view and lost with it. And a
// pane whose content went named that freed view when given the next.
TEST_F(WidgetBaseTest, PanesTakeNoViewIntoTheirGoingNorNameAContentThatWent)
{
    for (const bool tabs : {false, true})
        for (const bool kept : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << (tabs ? "tab widget" : "scroll pane") << " kept " << kept);
            Widgets::CScrollablePane pane;
            Widgets::CTabWidget tabWidget;
            CWidget& going = tabs ? static_cast<CWidget&>(tabWidget) : static_cast<CWidget&>(pane);
            going.SetSize(Core::C2DSize(60, 40));
            CPlainWidget host, other;
            ASSERT_TRUE(Create(host, content, 0, 0, 100, 80));
            ASSERT_TRUE(going.Create(&host));
            ASSERT_TRUE(Create(other, content, 0, 0, 20, 20));
            id otherView = other.GetNativeHandle();
            CRun inGoing;
            inGoing.run = [&] { tabs ? tabWidget.AddTab(other, "late") : pane.SetContent(&other, false); };
            going.GetDestroyedEventProvider().AddListener(&inGoing);
            id keptView = kept ? objc_retain(going.GetNativeHandle()) : nil;
            going.Destroy();
            going.GetDestroyedEventProvider().RemoveListener(&inGoing);
            EXPECT_TRUE(other.IsCreated());
            EXPECT_EQ(objc_msgSend<id>(otherView, Sel("superview")), content);
            if (keptView != nil)
                objc_release(keptView);
            pane.SetContent(nullptr, false);
            other.Destroy();
            host.Destroy();
        }

    Widgets::CScrollablePane pane;
    pane.SetSize(Core::C2DSize(60, 40));
    CPlainWidget host, document, next;
    ASSERT_TRUE(Create(host, content, 0, 0, 100, 80));
    ASSERT_TRUE(pane.Create(&host));
    ASSERT_TRUE(Create(document, content, 0, 0, 200, 200));
    pane.SetContent(&document, false);
    ASSERT_TRUE(Create(next, content, 0, 0, 150, 150));
    document.Destroy();
    pane.SetContent(&next, false);
    EXPECT_EQ(objc_msgSend<id>(pane.GetNativeHandle(), Sel("documentView")), next.GetNativeHandle());
    pane.SetContent(nullptr, false);
    next.Destroy();
    pane.Destroy();
    host.Destroy();
}

TEST_F(WidgetBaseTest, AViewOutlivingItsWidgetReachesNothing)
{
    id view = nil;
    {
        CPlainWidget widget;
        ASSERT_TRUE(Create(widget, content, 0, 0, 20, 20));
        view = objc_retain(widget.GetNativeHandle());
    }
    EXPECT_EQ(GetWidgetFromNativeHandle(view), nullptr);
    EXPECT_EQ(SubviewCount(content), 0u);
    // Every method answers its neutral value without a widget.
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("qnaExtShouldNotMoveWhileResize")), YES);
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("acceptsFirstResponder")), NO);
    objc_release(view);
}

TEST_F(WidgetBaseTest, ARefusedCreationLeavesNoView)
{
    CPlainWidget widget;
    widget.acceptCreate = false;
    CEventCounter created;
    widget.GetCreatedEventProvider().AddListener(&created);
    EXPECT_FALSE(Create(widget, content, 0, 0, 20, 20));
    EXPECT_FALSE(widget.IsCreated());
    EXPECT_EQ(created.count, 1);
    EXPECT_EQ(SubviewCount(content), 0u);
    // Nor does a creation without a parent view.
    widget.acceptCreate = true;
    EXPECT_FALSE(widget.CreateInView(nil));
    EXPECT_FALSE(widget.IsCreated());
    widget.GetCreatedEventProvider().RemoveListener(&created);
}

TEST_F(WidgetBaseTest, TheViewGetsTheWidgetsStateAndATrackingArea)
{
    CPlainWidget widget;
    widget.SetVisible(false);
    widget.SetOpacity(0.5f);
    ASSERT_TRUE(Create(widget, content, 10, 20, 30, 40));
    id view = widget.GetNativeHandle();
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("isHidden")), YES);
    EXPECT_DOUBLE_EQ(objc_msgSend<CGFloat>(view, Sel("alphaValue")), 0.5);
    // Top-left 10, 20 in a content view 100 high: native y = 99 - 20 - 39.
    EXPECT_EQ(FrameOf(view).origin.x, 10);
    EXPECT_EQ(FrameOf(view).origin.y, 40);
    EXPECT_EQ(StandIn::Cocoa::GetLayerProperty(view, "drawsAsynchronously"), "YES");
    id area = widget.GetTrackingArea();
    ASSERT_NE(area, nil);
    EXPECT_EQ(objc_msgSend<NSUInteger>(area, Sel("options")), 0x623u);

    CEventCounter visibility;
    widget.GetVisibleChangedEventProvider().AddListener(&visibility);
    objc_msgSend<void, BOOL>(view, Sel("setHidden:"), NO);
    EXPECT_TRUE(widget.IsVisible());
    EXPECT_EQ(visibility.count, 1);
    widget.GetVisibleChangedEventProvider().RemoveListener(&visibility);
}

} // namespace
} // namespace Orrin::GUI::Testing
