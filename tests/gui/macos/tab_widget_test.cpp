/*
 * Follows the selected index of a tab widget as it is changed by code, by the native view and by
 * adding or removing tabs. The index is stored apart from the native tabs, so it can name a tab
 * that does not exist. The tests therefore compare it with the item count of the native view.
 */
#include "gui/macos/tab_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/gui/macos/native_control_test_support.h"

namespace Orrin::GUI::Widgets {
namespace {

using Testing::CPlainWidget;
using Testing::Sel;

class TabWidgetTest : public Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
    }
    CPlainWidget parent;
};

TEST_F(TabWidgetTest, SelectionBeforeCreationGivesWayToTheFirstTabAdded)
{
    CTabWidget tabs;
    tabs.SelectTab(2);
    EXPECT_EQ(2, tabs.GetSelectedTab());
    ASSERT_TRUE(tabs.Create(&parent));
    CPlainWidget pages[3];
    // A position other than the origin, so that the zeros checked below prove AddTab moved the
    // page.
    pages[0].SetPosition(Core::C2DPoint(7, 9));
    for (CPlainWidget& page : pages)
        tabs.AddTab(page, "Page");
    // The 2 chosen earlier is dropped when the first page arrives, and the two further pages leave
    // the selection at 0.
    EXPECT_EQ(0, tabs.GetSelectedTab());
    EXPECT_EQ(3, objc_msgSend<NSInteger>(tabs.GetNativeHandle(), Sel("numberOfTabViewItems")));
    id first = objc_msgSend<id, NSInteger>(tabs.GetNativeHandle(), Sel("tabViewItemAtIndex:"), 0);
    EXPECT_EQ(pages[0].GetNativeHandle(), objc_msgSend<id>(first, Sel("view")));
    EXPECT_EQ(0, pages[0].GetPosition().GetX());
    EXPECT_EQ(0, pages[0].GetPosition().GetY());
    // Compares just the leading part of the class name, so a delegate class with a suffix after
    // the constant also passes.
    EXPECT_EQ(CTabWidget::kDelegateClassName,
              std::string(class_getName(object_getClass(objc_msgSend<id>(tabs.GetNativeHandle(), Sel("delegate")))))
                  .substr(0, std::string(CTabWidget::kDelegateClassName).size()));
}

TEST_F(TabWidgetTest, UsersChoiceIsRecordedAndRemovingAllTabsKeepsIt)
{
    CTabWidget tabs;
    ASSERT_TRUE(tabs.Create(&parent));
    CPlainWidget pages[3];
    for (CPlainWidget& page : pages)
        tabs.AddTab(page, "Page");
    // The person picks the third tab.
    id tabView = tabs.GetNativeHandle();
    // Selects through the native view, without SelectTab, so the widget has to learn of the change
    // from the view.
    objc_msgSend<void, id>(tabView, Sel("selectTabViewItem:"),
                           objc_msgSend<id, NSInteger>(tabView, Sel("tabViewItemAtIndex:"), 2));
    EXPECT_EQ(2, tabs.GetSelectedTab());

    tabs.RemoveAllTabs();
    EXPECT_EQ(0, objc_msgSend<NSInteger>(tabView, Sel("numberOfTabViewItems")));
    EXPECT_EQ(2, tabs.GetSelectedTab());

    // With no tabs left the index is stored without a range check.
    tabs.SelectTab(7);
    EXPECT_EQ(7, tabs.GetSelectedTab());
    CPlainWidget again;
    tabs.AddTab(again, "Again");
    tabs.SelectTab(0);
    EXPECT_EQ(0, tabs.GetSelectedTab());
}

} // namespace
} // namespace Orrin::GUI::Widgets
