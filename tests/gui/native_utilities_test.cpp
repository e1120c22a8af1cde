#include "gui/native_utilities.h"

#include <gtest/gtest.h>

#include "platform/objc/stand_in.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using namespace Orrin::GUI::Testing;
using Core::C2DPoint;

class NativeUtilitiesTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the screen set on the next line is the one the test
        // sees.
        AppKitTest::SetUp();
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
    }
};

TEST_F(NativeUtilitiesTest, WindowObjectsAndNullMarksLiveInTheWindowVariables)
{
    CTestWindow window;
    id native = window.CreateWindow(NSRect{{100, 100}, {300, 200}});
    EXPECT_EQ(GetWindowFromNativeHandle(native), static_cast<IWindow*>(&window));
    EXPECT_EQ(GetNativeHandle(GetWindowFromNativeHandle(native)), native);
    EXPECT_FALSE(IsNullWindow(native));
    // The mark has to work both ways: setting it and clearing it again are each read back.
    MarkNullWindow(native, true);
    EXPECT_TRUE(IsNullWindow(native));
    MarkNullWindow(native, false);
    EXPECT_FALSE(IsNullWindow(native));

    // Windows of other classes carry neither variable.
    id plain = MakeWindow(NSRect{{0, 0}, {10, 10}});
    // With no variable to store in, this call and the next must do nothing, so the reads below
    // still give null and false.
    AttachWindowObject(plain, &window);
    MarkNullWindow(plain, true);
    EXPECT_EQ(GetWindowFromNativeHandle(plain), nullptr);
    EXPECT_FALSE(IsNullWindow(plain));
    EXPECT_TRUE(IsWindowOpaque(plain));
    SetWindowOpacity(plain, 0.25f);
    EXPECT_FALSE(IsWindowOpaque(plain));
    EXPECT_EQ(GetWindowFromNativeHandle(nil), nullptr);
    objc_msgSend<void>(plain, Sel("close"));
    objc_release(plain);
}

TEST_F(NativeUtilitiesTest, WindowPointsGoToTopLeftScreenCoordinates)
{
    id window = MakeWindow(NSRect{{100, 100}, {300, 200}});
    // The content's top-left row is the screen's row 800 - 1 - (100 + 199).
    EXPECT_EQ(ConvertWindowToScreen(window, C2DPoint(0, 0)), C2DPoint(100, 500));
    // Row 199 is the last of the content's 200 rows: 500 + 199 = 699, and x is 100 + 10 = 110.
    EXPECT_EQ(ConvertWindowToScreen(window, C2DPoint(10, 199)), C2DPoint(110, 699));
    // Without a window there is nothing to convert by, and the point comes back unchanged.
    EXPECT_EQ(ConvertWindowToScreen(nil, C2DPoint(3, 4)), C2DPoint(3, 4));
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

TEST_F(NativeUtilitiesTest, PoolSlotsAndHeldObjects)
{
    // Pools may have been pushed and popped before this test, so the checks below compare with the
    // counts read here.
    const long pushed = StandIn::ObjC::GetAutoreleasePoolPushCount();
    const long popped = StandIn::ObjC::GetAutoreleasePoolPopCount();
    void* slot = nullptr;
    Private::PushAutoreleasePool(&slot);
    EXPECT_NE(slot, nullptr);
    Private::PopAutoreleasePool(&slot);
    EXPECT_EQ(slot, nullptr);
    // The first pop set the slot to null, so this one and the one on a null address do nothing:
    // the pop count rises by 1, not by 3.
    Private::PopAutoreleasePool(&slot);
    Private::PopAutoreleasePool(nullptr);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPushCount(), pushed + 1);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPopCount(), popped + 1);

    id object = New("NSObject");
    // Makes a second reference. The holder gives up one, and the other keeps the object alive so
    // that its count can still be read.
    objc_retain(object);
    id holder = object;
    Private::ReleaseHeldObjCObject(&holder);
    EXPECT_EQ(holder, nil);
    EXPECT_EQ(StandIn::ObjC::GetRetainCount(object), 1);
    // An empty holder and a null address must leave the count alone, since the last reference is
    // released by the test itself.
    Private::ReleaseHeldObjCObject(&holder);
    Private::ReleaseHeldObjCObject(nullptr);
    objc_release(object);

    EXPECT_EQ(GetDefaultScaleFactor(), 1.0);
    EXPECT_EQ(GetNullNativeHandle(), nil);
}

} // namespace
} // namespace Orrin::GUI
