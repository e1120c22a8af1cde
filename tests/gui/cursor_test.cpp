/*
 * Checks how CCursor shares and releases a native cursor, and which native cursor each system type
 * gets. Ownership is observed through an Objective-C class made at run time, whose dealloc counts
 * its calls; system cursors are set and then identified by the current cursor's name.
 */
#include "gui/cursor.h"

#include <memory>

#include <gtest/gtest.h>

#include "gui/cursor_type.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

int g_deallocs = 0;

// Stands in for dealloc, so it must pass the call on to the superclass. The lookup starts from the
// object's own class, so a subclass of the test class would find this function again and recurse.
void CountDealloc(id self, SEL selector)
{
    ++g_deallocs;
    auto super = reinterpret_cast<void (*)(id, SEL)>(
        class_getMethodImplementation(class_getSuperclass(object_getClass(self)), selector));
    super(self, selector);
}

class CursorTest : public AppKitTest
{
};

TEST_F(CursorTest, ClonesShareTheNativeCursorWhichIsReleasedOnce)
{
    // Static because a class name can be registered only once per process.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "CursorTest_Native", 0);
        Add(c, "dealloc", &CountDealloc, "v@:");
        objc_registerClassPair(c);
        return c;
    }();
    g_deallocs = 0;
    // The test never releases this reference: CCursor takes it over.
    id native = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Sel("alloc")), Sel("init"));
    auto* cursor = new CCursor(native);
    ICursor* first = cursor->Clone();
    ICursor* second = static_cast<const ICursor*>(first)->Clone();
    EXPECT_EQ(second->GetNativeCursor(), native);
    delete cursor;
    delete first;
    // One clone is still alive and keeps the native object.
    EXPECT_EQ(g_deallocs, 0);
    delete second;
    EXPECT_EQ(g_deallocs, 1);

    // Replacing the native cursor releases the old one when unshared.
    id another = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Sel("alloc")), Sel("init"));
    CCursor replaced(another);
    replaced.SetNativeCursor(nil);
    EXPECT_EQ(g_deallocs, 2);
    EXPECT_EQ(replaced.GetNativeCursor(), nullptr);
    std::unique_ptr<ICursor> empty(replaced.Clone());
    EXPECT_EQ(empty->GetNativeCursor(), nullptr);
}

TEST_F(CursorTest, SystemCursorsOfEveryKind)
{
    for (int type : {0, 1, 3, 12, 13, 20}) {
        std::unique_ptr<CCursor> cursor(CCursor::CreateSystemCursor(type));
        SetCursor(cursor->GetNativeCursor());
        EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), GetSystemCursorSelectorName(type)) << type;
    }
    std::unique_ptr<CCursor> wait(CCursor::CreateSystemCursor(kCursorWait));
    SetCursor(wait->GetNativeCursor());
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "arrowCursor");
    std::unique_ptr<CCursor> beyond(CCursor::CreateSystemCursor(20));
    // A type past the known ones falls back to the same native object as the wait cursor.
    EXPECT_EQ(beyond->GetNativeCursor(), wait->GetNativeCursor());
}

} // namespace
} // namespace Orrin::GUI
