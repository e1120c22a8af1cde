/*
 * Checks how a tab view changes its selection: it asks the delegate, switches, tells the delegate,
 * and puts the chosen item's view inside itself. The delegate is a class built at run time whose
 * methods append to g_told, while g_allow holds the answer it gives when asked. The test walks one
 * tab view through an accepted, a refused and an out-of-range selection and then removes its tabs,
 * so each step depends on the state left by the one before.
 */
#include "platform/cocoa/ns_tab_view.h"

#include <gtest/gtest.h>

#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

std::vector<std::string> g_told;
BOOL g_allow = YES;

// Returns a delegate the caller must release. The class is built once, in a static initializer,
// because a class name can be registered only once in a process.
id MakeDelegate()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "TabViewTest_Delegate", 0);
        Add(made, "tabView:shouldSelectTabViewItem:", +[](id, SEL, id, id item) -> BOOL {
            g_told.push_back("should " + TextOf(objc_msgSend<id>(item, Sel("label"))));
            return g_allow;
        }, "c@:@@");
        Add(made, "tabView:didSelectTabViewItem:", +[](id, SEL, id tabView, id item) {
            // The log holds the item's label and its index, for example "did Audio 1".
            g_told.push_back("did " + TextOf(objc_msgSend<id>(item, Sel("label"))) + " " +
                             std::to_string(objc_msgSend<NSInteger>(tabView, Sel("indexOfTabViewItem:"), item)));
        }, "v@:@@");
        objc_registerClassPair(made);
        return made;
    }();
    return New(class_getName(cls));
}

using NSTabViewTest = AppKitTest;

TEST_F(NSTabViewTest, SelectionAsksAndTellsTheDelegateAndShowsThePage)
{
    g_told.clear();
    g_allow = YES;
    id tabView = MakeView(NSMakeRect(0, 0, 200, 200), "NSTabView");
    id delegate = MakeDelegate();
    objc_msgSend<void>(tabView, Sel("setDelegate:"), delegate);
    std::vector<id> pages;
    for (const char* label : {"General", "Audio"})
    {
        id item = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSTabViewItem"), Sel("alloc")),
                                   Sel("initWithIdentifier:"), nil);
        objc_msgSend<void>(item, Sel("setLabel:"), Str(label));
        // The test keeps its own reference to each page, so pages[1] can still be asked for its
        // superview after its tab is removed.
        pages.push_back(MakeView(NSMakeRect(0, 0, 10, 10)));
        objc_msgSend<void>(item, Sel("setView:"), pages.back());
        objc_msgSend<void>(tabView, Sel("addTabViewItem:"), item);
        objc_release(item);
    }
    // Adding tabs selects none of them and asks the delegate nothing; the exact log below would
    // show it.
    EXPECT_EQ(objc_msgSend<id>(tabView, Sel("selectedTabViewItem")), nil);
    objc_msgSend<void>(tabView, Sel("selectTabViewItemAtIndex:"), NSInteger{1});
    EXPECT_EQ(g_told, (std::vector<std::string>{"should Audio", "did Audio 1"}));
    EXPECT_EQ(objc_msgSend<id>(pages[1], Sel("superview")), tabView);
    // The page was made 10 by 10. Showing it gives it the full width of 200 and 200 - 26 = 174 of
    // the height.
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(pages[1], Sel("frame")), NSMakeRect(0, 0, 200, 174)));

    g_allow = NO;
    // The refusal is logged as "should General" with no "did" after it, and index 1 stays
    // selected.
    objc_msgSend<void>(tabView, Sel("selectTabViewItemAtIndex:"), NSInteger{0});
    EXPECT_EQ(objc_msgSend<NSInteger>(tabView, Sel("indexOfTabViewItem:"),
                                      objc_msgSend<id>(tabView, Sel("selectedTabViewItem"))),
              1);
    g_allow = YES;
    objc_msgSend<void>(tabView, Sel("selectTabViewItemAtIndex:"), NSInteger{5}); // ignored
    objc_msgSend<void>(tabView, Sel("setDelegate:"), nil);
    // Ends because index 0 gives nil once no tab is left.
    while (id item = objc_msgSend<id>(tabView, Sel("tabViewItemAtIndex:"), NSInteger{0}))
        objc_msgSend<void>(tabView, Sel("removeTabViewItem:"), item);
    EXPECT_EQ(objc_msgSend<NSInteger>(tabView, Sel("numberOfTabViewItems")), 0);
    EXPECT_EQ(objc_msgSend<id>(pages[1], Sel("superview")), nil);
    // Two entries from the accepted selection and one from the refused one. Index 5 asked nothing,
    // and the delegate was cleared before the removals.
    EXPECT_EQ(g_told.size(), 3u);
    for (id page : pages)
        objc_release(page);
    objc_release(delegate);
    objc_release(tabView);
}

} // namespace
