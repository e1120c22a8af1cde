/*
 * Exercises a scrollable pane against its native scroll view: settings made before and after
 * creation, the kind of clip view it installs, and who deletes its content. Native state is read
 * back by sending messages to the pane's handle rather than by asking the pane. Content is created
 * with the pane as its parent and then handed over by SetContent, whose second argument decides
 * the ownership.
 */
#include "gui/macos/scrollable_pane.h"

#include <gtest/gtest.h>

#include "tests/gui/macos/native_control_test_support.h"

namespace Orrin::GUI::Widgets {
namespace {

using Testing::Property;
using Testing::Sel;

// Reports its own destruction through a flag. The flag belongs to the test and has to outlive the
// widget, since the destructor writes to it.
class CTrackedContent : public Testing::CPlainWidget
{
public:
    explicit CTrackedContent(bool* deleted) : m_deleted(deleted) {}
    ~CTrackedContent() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

class ScrollablePaneTest : public Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no pane is created in a
        // missing parent.
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
    }
    Testing::CPlainWidget parent;
};

TEST_F(ScrollablePaneTest, ContentViewIsAFlippedClipViewAndSettingsApply)
{
    CScrollablePane pane;
    // Set while there is no native view yet; the 12 read back below shows that Create applies
    // stored settings.
    pane.SetVerticalLineScroll(12);
    ASSERT_TRUE(pane.Create(&parent));
    id scrollView = pane.GetNativeHandle();
    id clip = objc_msgSend<id>(scrollView, Sel("contentView"));
    EXPECT_EQ(YES, objc_msgSend<BOOL>(clip, Sel("isFlipped")));
    const BOOL isClipView = objc_msgSend<BOOL, Class>(clip, Sel("isKindOfClass:"), objc_getClass("NSClipView"));
    EXPECT_EQ(YES, isClipView);
    EXPECT_EQ(YES, objc_msgSend<BOOL>(scrollView, Sel("autohidesScrollers")));
    EXPECT_EQ(12.0, objc_msgSend<CGFloat>(scrollView, Sel("verticalLineScroll")));
    EXPECT_EQ(1.0, objc_msgSend<CGFloat>(scrollView, Sel("horizontalLineScroll")));
    pane.SetHorizontalLineScroll(5);
    EXPECT_EQ(5.0, objc_msgSend<CGFloat>(scrollView, Sel("horizontalLineScroll")));
    pane.SetHasVerticalScroller(true);
    EXPECT_EQ(YES, objc_msgSend<BOOL>(scrollView, Sel("hasVerticalScroller")));
    // The forwarding parts are the targets, for derived panes to override.
    EXPECT_EQ(static_cast<IMouseTarget*>(static_cast<CMouseTarget*>(&pane)), &pane.GetMouseTarget());
    EXPECT_EQ(static_cast<IKeyboardTarget*>(static_cast<CKeyboardTarget*>(&pane)), &pane.GetKeyboardTarget());
}

TEST_F(ScrollablePaneTest, ContentIsShownAndDeletedOnlyWhenOwnedAndReplaced)
{
    bool firstDeleted = false, secondDeleted = false;
    {
        CScrollablePane pane;
        ASSERT_TRUE(pane.Create(&parent));
        auto* first = new CTrackedContent(&firstDeleted);
        first->SetSize(Core::C2DSize(400, 300));
        ASSERT_TRUE(first->Create(&pane));
        pane.SetContent(first, true);
        EXPECT_EQ(first->GetNativeHandle(), objc_msgSend<id>(pane.GetNativeHandle(), Sel("documentView")));
        // Setting the same owned content again must not count as a replacement, or the pane would
        // delete the widget it is about to show.
        pane.SetContent(first, true);
        EXPECT_FALSE(firstDeleted);

        auto* second = new CTrackedContent(&secondDeleted);
        ASSERT_TRUE(second->Create(&pane));
        pane.SetContent(second, true);
        EXPECT_TRUE(firstDeleted);
        EXPECT_FALSE(secondDeleted);
    }
    // The pane's destructor has run at the end of the block and taken the owned content with it.
    EXPECT_TRUE(secondDeleted);

    // Unowned content outlives the pane.
    bool keptDeleted = false;
    // Declared outside the block so that it outlives the pane. It lives on the stack, so a pane
    // that deleted it would corrupt memory.
    CTrackedContent kept(&keptDeleted);
    {
        CScrollablePane pane;
        ASSERT_TRUE(pane.Create(&parent));
        ASSERT_TRUE(kept.Create(&pane));
        pane.SetContent(&kept, false);
    }
    EXPECT_FALSE(keptDeleted);
}

} // namespace
} // namespace Orrin::GUI::Widgets
