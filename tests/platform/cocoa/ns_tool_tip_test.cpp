/*
 * Checks that a tool tip request finds the registered rectangle under a point and asks that
 * rectangle's owner for the text. The owner is a run-time class that records each question in
 * g_asked and uses the rectangle's user data as its answer. The test registers overlapping
 * rectangles, requests tips at chosen points, then removes rectangles and asks again.
 */
#include <gtest/gtest.h>

#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// The arguments of one question to the owner, kept so the test can check what was passed on.
struct Asked
{
    id view;
    NSInteger tag;
    NSPoint point;
    void* userData;
};
std::vector<Asked> g_asked;

id MakeOwner()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "ToolTipTest_Owner", 0);
        Add(made, "view:stringForToolTip:point:userData:",
            +[](id, SEL, id view, NSInteger tag, NSPoint point, void* userData) -> id {
                g_asked.push_back(Asked{view, tag, point, userData});
                // The user data doubles as the text of the tip; a null pointer makes the owner
                // answer nil.
                return userData ? Str(static_cast<const char*>(userData)) : nil;
            },
            "@@:@q{CGPoint=dd}^v");
        objc_registerClassPair(made);
        return made;
    }();
    return New(class_getName(cls));
}

using NSToolTipTest = AppKitTest;

TEST_F(NSToolTipTest, RequestsAskTheOwnerOfTheRectangleUnderThePoint)
{
    g_asked.clear();
    id view = MakeView(NSMakeRect(0, 0, 100, 100));
    id other = MakeView(NSMakeRect(0, 0, 100, 100));
    id owner = MakeOwner();
    // The rectangle is given only a raw pointer, so the text has to outlive it; static storage
    // ensures that.
    static char knob[] = "Cutoff";
    static char label[] = "Resonance";
    const NSInteger first = objc_msgSend<NSInteger>(view, Sel("addToolTipRect:owner:userData:"),
                                                    NSMakeRect(0, 0, 50, 50), owner, static_cast<void*>(knob));
    // Covers 40 to 90 both ways and so overlaps the first rectangle between 40 and 50, where (45,
    // 45) lies.
    const NSInteger second = objc_msgSend<NSInteger>(view, Sel("addToolTipRect:owner:userData:"),
                                                     NSMakeRect(40, 40, 50, 50), owner, static_cast<void*>(label));
    const NSInteger silent = objc_msgSend<NSInteger>(other, Sel("addToolTipRect:owner:userData:"),
                                                     NSMakeRect(0, 0, 10, 10), owner, nullptr);
    EXPECT_NE(first, second);
    // Tags differ even between rectangles of different views.
    EXPECT_NE(second, silent);
    EXPECT_NE(first, silent);

    EXPECT_EQ(StandIn::Cocoa::RequestToolTip(view, NSMakePoint(10, 10)), "Cutoff");
    EXPECT_EQ(StandIn::Cocoa::RequestToolTip(view, NSMakePoint(45, 45)), "Resonance"); // the later rectangle
    // Outside both rectangles, so no owner is asked. The nil answer below gives the same empty
    // result but does ask, which is why 3 questions are counted for 4 requests.
    EXPECT_EQ(StandIn::Cocoa::RequestToolTip(view, NSMakePoint(95, 5)), std::nullopt);
    EXPECT_EQ(StandIn::Cocoa::RequestToolTip(other, NSMakePoint(5, 5)), std::nullopt); // the owner said nil
    ASSERT_EQ(g_asked.size(), 3u);
    // Entry 1 is the request at (45, 45), in the overlap.
    EXPECT_EQ(g_asked[1].view, view);
    EXPECT_EQ(g_asked[1].tag, second);
    EXPECT_EQ(g_asked[1].point.x, 45);
    EXPECT_EQ(g_asked[1].userData, static_cast<void*>(label));

    objc_msgSend<void>(view, Sel("removeToolTip:"), second);
    // The same point now falls to the first rectangle, which had been covered there.
    EXPECT_EQ(StandIn::Cocoa::RequestToolTip(view, NSMakePoint(45, 45)), "Cutoff");
    ASSERT_EQ(StandIn::Cocoa::GetToolTipRects(view).size(), 1u);
    EXPECT_TRUE(NSEqualRects(StandIn::Cocoa::GetToolTipRects(view)[0], NSMakeRect(0, 0, 50, 50)));
    objc_msgSend<void>(view, Sel("removeAllToolTips"));
    EXPECT_TRUE(StandIn::Cocoa::GetToolTipRects(view).empty());
    objc_release(owner);
    objc_release(other);
    objc_release(view);
}

} // namespace
