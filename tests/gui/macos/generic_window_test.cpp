#include "gui/macos/generic_window.h"

#include <gtest/gtest.h>

#include "tests/gui/widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

class GenericWindowTest : public AppKitTest
{
};

TEST_F(GenericWindowTest, TheStyleFlagsChooseTheNativeWindowAtCreation)
{
    const struct
    {
        int flags;
        bool panel;
        NSUInteger mask;
    } cases[] = {
        // What a skin window gets by default: close, minimize, maximize, menu, title bar.
        {0x01 | 0x02 | 0x04 | 0x10 | 0x20, false, 1 | 2 | 4 | 8},
        {0x01 | 0x20 | 0x80, false, 1 | 2 | 8},
        // Borderless and the system menu have no mask of their own.
        {0x08 | 0x10, false, 0},
        {0x40 | 0x20 | 0x01, true, 1 | 2 | 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CGenericWindow window;
        EXPECT_EQ(window.GetStyleFlags(), 0);
        window.SetStyleFlags(c.flags);
        ASSERT_TRUE(window.CreateForNativeParent(nil));
        id native = window.GetNativeHandle();
        const bool panel = objc_msgSend<BOOL, Class>(native, Sel("isKindOfClass:"), objc_getClass("NSPanel")) == YES;
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(objc_msgSend<NSUInteger>(native, Sel("styleMask")), c.mask);
    }
}

} // namespace
} // namespace Orrin::GUI
