/*
 * Exercises the adapters that stand in as widgets for native views no widget created, and the
 * child iterator that can make them on demand. GetWidgetForView binds an adapter to a view, and
 * the binding ends through Detach, deletion of the adapter or deallocation of the view. The tests
 * compare GetLiveAdapterCount with a baseline taken beforehand, so they depend on changes in the
 * count, not on its absolute value.
 */
#include "gui/macos/widget_adapter.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gui/macos/widget_iterator.h"
#include "tests/gui/macos/native_widget_test_support.h"

namespace Orrin::GUI::Testing {
namespace {

using StandIn::Cocoa::Testing::AddTo;
using StandIn::Cocoa::Testing::MakeView;

class WidgetAdapterTest : public NativeWidgetTest
{
};

TEST_F(WidgetAdapterTest, AViewGetsOneAdapterThatDetachingUndoes)
{
    id view = AddTo(content, MakeView(NSMakeRect(10, 20, 30, 40)));
    const int live = GetLiveAdapterCount();
    IWidget* first = CWidgetAdapter::GetWidgetForView(view);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CWidgetAdapter::GetWidgetForView(view), first);
    EXPECT_EQ(GetLiveAdapterCount(), live + 1);
    EXPECT_EQ(FindAdaptedView(view), first);
    // Searching from position 0 makes this a prefix check: binding switches the view object itself
    // to a class with this name prefix, and detaching must restore NSView.
    EXPECT_EQ(std::string(class_getName(object_getClass(view))).rfind("GUIWidgetAdapter", 0), 0u);
    EXPECT_EQ(first->GetSize(), Core::C2DSize(30, 40));
    // Widget positions count from the top, native ones from the bottom: in a content view 100
    // high, 100 - 20 - 40 gives y = 40.
    EXPECT_EQ(first->GetPosition(), Core::C2DPoint(10, 40));
    EXPECT_EQ(CWidgetAdapter::GetWidgetForView(nil), nullptr);

    auto* adapter = dynamic_cast<CWidgetAdapter*>(first);
    ASSERT_NE(adapter, nullptr);
    adapter->Detach();
    EXPECT_EQ(object_getClass(view), objc_getClass("NSView"));
    EXPECT_EQ(FindAdaptedView(view), nullptr);
    EXPECT_FALSE(adapter->IsCreated());
    // Once detached, the adapter no longer goes with its view, so the test has to delete it.
    delete adapter;
    EXPECT_EQ(GetLiveAdapterCount(), live);

    // Deleting one still bound detaches it.
    IWidget* second = CWidgetAdapter::GetWidgetForView(view);
    delete second;
    EXPECT_EQ(object_getClass(view), objc_getClass("NSView"));
    EXPECT_EQ(FindAdaptedView(view), nullptr);
}

TEST_F(WidgetAdapterTest, DeallocatingTheAdaptedViewDeletesItsAdapter)
{
    id view = AddTo(content, MakeView(NSMakeRect(0, 0, 30, 40)));
    const int live = GetLiveAdapterCount();
    IWidget* adapter = CWidgetAdapter::GetWidgetForView(view);
    CEventCounter destroyed;
    adapter->GetDestroyedEventProvider().AddListener(&destroyed);
    ASSERT_EQ(GetLiveAdapterCount(), live + 1);
    // The superview holds the last reference, so removal deallocates the view and the adapter with
    // it; neither may be used afterwards except as a lookup key.
    objc_msgSend<void>(view, Sel("removeFromSuperview"));
    EXPECT_EQ(destroyed.count, 1);
    EXPECT_EQ(GetLiveAdapterCount(), live);
    EXPECT_EQ(FindAdaptedView(view), nullptr);
}

TEST_F(WidgetAdapterTest, AnAdaptedViewFollowsItsFrame)
{
    id view = AddTo(content, MakeView(NSMakeRect(0, 0, 30, 40)));
    IWidget* adapter = CWidgetAdapter::GetWidgetForView(view);
    CEventCounter sized;
    adapter->GetSizeChangedEventProvider().AddListener(&sized);
    objc_msgSend<void, NSSize>(view, Sel("setFrameSize:"), NSSize{50, 40});
    EXPECT_EQ(adapter->GetSize(), Core::C2DSize(50, 40));
    EXPECT_EQ(sized.count, 1);
    // The listener must come off first, because the removal below deletes the adapter.
    adapter->GetSizeChangedEventProvider().RemoveListener(&sized);
    objc_msgSend<void>(view, Sel("removeFromSuperview"));
}

TEST_F(WidgetAdapterTest, TheIteratorSkipsViewsWithoutWidgetsUnlessItAdapts)
{
    // Lists of subviews are autoreleased: the pool lets the views go.
    void* pool = objc_autoreleasePoolPush();
    CPlainWidget parent, child;
    ASSERT_TRUE(Create(parent, content, 0, 0, 100, 100));
    id first = AddTo(parent.GetNativeHandle(), MakeView(NSMakeRect(0, 0, 10, 10)));
    AddTo(parent.GetNativeHandle(), MakeView(NSMakeRect(0, 0, 10, 10)));
    ASSERT_TRUE(Create(child, parent.GetNativeHandle(), 0, 0, 10, 10));

    std::unique_ptr<CWidgetIterator> it(parent.CreateChildrenIterator(0));
    EXPECT_TRUE(it->IsEnd());
    it->First();
    // Both plain views were added before the child, yet First passes over them.
    EXPECT_EQ(it->GetValue(), static_cast<IWidget*>(&child));
    it->Next();
    EXPECT_EQ(it->GetValue(), nullptr);
    EXPECT_TRUE(it->IsEnd());
    it->Last();
    EXPECT_EQ(it->GetValue(), static_cast<IWidget*>(&child));
    it->Previous();
    EXPECT_EQ(it->GetValue(), nullptr);

    // Counted before First, which adapts just the view it stops at: one more adapter, not two.
    const int live = GetLiveAdapterCount();
    std::unique_ptr<CWidgetIterator> adapting(parent.CreateChildrenIterator(1));
    adapting->First();
    ASSERT_NE(adapting->GetValue(), nullptr);
    EXPECT_EQ(adapting->GetValue()->GetNativeHandle(), first);
    EXPECT_EQ(GetLiveAdapterCount(), live + 1);
    parent.Destroy();
    objc_autoreleasePoolPop(pool);
    // The adapter went with its view.
    EXPECT_EQ(GetLiveAdapterCount(), live);

    // Never created, so it has no native view to list children from.
    CPlainWidget none;
    std::unique_ptr<CWidgetIterator> empty(none.CreateChildrenIterator(0));
    empty->First();
    EXPECT_TRUE(empty->IsEnd());
    empty->Last();
    EXPECT_TRUE(empty->IsEnd());
}

} // namespace
} // namespace Orrin::GUI::Testing
