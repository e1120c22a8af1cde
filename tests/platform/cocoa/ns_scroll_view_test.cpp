/*
 * Checks the ownership and layout of a scroll view's parts when its clip view is replaced and when
 * it is resized.
 */
#include "platform/cocoa/ns_scroll_view.h"

#include <gtest/gtest.h>

#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

using NSScrollViewTest = AppKitTest;

TEST_F(NSScrollViewTest, AReplacedContentViewTakesTheOldOnesPlace)
{
    id scroll = MakeView(NSMakeRect(0, 0, 120, 80), "NSScrollView");
    id clip = objc_msgSend<id>(scroll, Sel("contentView"));
    ASSERT_NE(clip, nil);
    EXPECT_EQ(objc_msgSend<id>(clip, Sel("superview")), scroll);
    id document = MakeView(NSMakeRect(0, 0, 300, 300));
    objc_msgSend<void>(scroll, Sel("setDocumentView:"), document);
    EXPECT_EQ(objc_msgSend<id>(document, Sel("superview")), clip);
    objc_release(document); // the clip view holds it

    // As a pane makes its content scroll from the top: the document kept,
    // a new clip view put in, the document given to it.
    objc_retain(document);
    id flipped = MakeView(objc_msgSend<NSRect>(clip, Sel("frame")), "NSClipView");
    objc_msgSend<void>(scroll, Sel("setContentView:"), flipped);
    objc_release(flipped);
    objc_msgSend<void>(scroll, Sel("setDocumentView:"), document);
    objc_release(document);
    EXPECT_EQ(objc_msgSend<id>(scroll, Sel("contentView")), flipped);
    EXPECT_EQ(objc_msgSend<id>(scroll, Sel("documentView")), document);
    EXPECT_EQ(objc_msgSend<id>(document, Sel("superview")), flipped);
    // A count of one shows that the old clip view has left the scroll view.
    EXPECT_EQ(objc_msgSend<NSUInteger>(objc_msgSend<id>(scroll, Sel("subviews")), Sel("count")), 1u);

    // The clip view must follow the new size and fill it, going from 120 by 80 to 60 by 40.
    objc_msgSend<void>(scroll, Sel("setFrameSize:"), NSMakeSize(60, 40));
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(flipped, Sel("frame")), NSMakeRect(0, 0, 60, 40)));
    objc_release(scroll);
}

} // namespace
