// The root of a skin: the background wrapper and the right-click target.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/color_drawer.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "skin_ui/graphics_wrapper.h"
#include "skin_ui/internal_skin_light_widget.h"
#include "skin_ui/skin_widget_mouse_target.h"
#include "tests/gui/light_widget_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;

// Receives the rectangles a CRectListener passes to Add, in order of arrival: the number of
// entries is the number of notifications, the last entry the latest one.
struct SRects
{
    void Add(const C2DRectangle& rect) { rects.push_back(rect); }
    std::vector<C2DRectangle> rects;
};
using CRectListener = Core::TArgCommandListener<Core::TArgCommand<SRects, const C2DRectangle&>, const C2DRectangle&>;

// A colour drawer that remembers the rendering scale it was given.
class CScaledDrawer : public Graphics::CColorDrawer
{
public:
    CScaledDrawer() : CColorDrawer(Core::CColor(1, 2, 3), true) {}
    // Only stores the value, so 0.0 means that no scale has arrived yet.
    void SetRenderingScale(double scale) override { renderingScale = scale; }
    // Tells the drawer's own listeners that its whole area changed, from its origin: at a size of
    // 5 by 5 they get the rectangle 0, 0, 5, 5.
    void Invalidate() { GetInvalidateEventProvider().Notify(C2DRectangle(C2DPoint(0, 0), GetSize())); }
    double renderingScale = 0.0;
};

TEST(GraphicsWrapperTest, WithoutABackgroundItMissesIsTransparentAndAcceptsAnyOpacity)
{
    GraphicsWrapper wrapper;
    EXPECT_FALSE(wrapper.HitTest(C2DPoint(0, 0)));
    EXPECT_TRUE(wrapper.SetOpacity(0.3));
    EXPECT_TRUE(wrapper.IsTransparent());
    EXPECT_EQ(wrapper.GetSize(), C2DSize(0, 0));

    Graphics::CDIBBitmap bitmap(C2DSize(10, 10), 32);
    // Declared after the bitmap it was created from, so the surface is released first.
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    // With no background there is nothing opaque to exclude, so the point (5, 5) in the middle of
    // the area must stay in the clipping.
    wrapper.ExcludeOpaqueArea(*surface, C2DPoint(0, 0), C2DRectangle(0, 0, 10, 10));
    EXPECT_TRUE(surface->GetClipping().IsInClip(5, 5));
    wrapper.Draw(*surface);
}

TEST(GraphicsWrapperTest, OnlyTheCurrentBackgroundReachesTheListenersAndItGetsTheLastScale)
{
    // The wrapper does not own its backgrounds: they outlive it.
    CScaledDrawer first, second;
    GraphicsWrapper wrapper;
    SRects invalidated;
    CRectListener listener(&SRects::Add, &invalidated);
    wrapper.GetInvalidateEventProvider().AddListener(&listener);
    // Set while there is no background yet: the wrapper has to remember 2.0 and pass it to each
    // background it is given later, which both drawers check.
    wrapper.SetRenderingScale(2.0);

    wrapper.SetInnerGraphics(&first);
    EXPECT_DOUBLE_EQ(first.renderingScale, 2.0);
    wrapper.SetSize(C2DSize(30, 20));
    EXPECT_EQ(first.GetSize(), C2DSize(30, 20));
    EXPECT_FALSE(wrapper.IsTransparent());
    EXPECT_TRUE(wrapper.HitTest(C2DPoint(1, 1)));
    first.Invalidate();
    ASSERT_EQ(invalidated.rects.size(), 1u);

    // The replaced background comes back to the caller.
    EXPECT_EQ(wrapper.SetInnerGraphics(&second), &first);
    EXPECT_DOUBLE_EQ(second.renderingScale, 2.0);
    first.Invalidate();
    EXPECT_EQ(invalidated.rects.size(), 1u) << "the replaced background is no longer heard";
    // Sized directly rather than through the wrapper, so the rectangle expected below can only
    // come from the second drawer.
    second.SetSize(C2DSize(5, 5));
    second.Invalidate();
    ASSERT_EQ(invalidated.rects.size(), 2u);
    EXPECT_EQ(invalidated.rects.back(), C2DRectangle(0, 0, 5, 5));
    // The listener is a local destroyed before the wrapper, so it is removed while both still
    // exist.
    wrapper.GetInvalidateEventProvider().RemoveListener(&listener);
}

// Records what reaches the next target.
class CRecordingTarget : public GUI::CMouseTarget
{
public:
    CRecordingTarget() : CMouseTarget(nullptr) {}
    void OnLeftClick(const GUI::IMouseEvent&) override { events.push_back("left click"); }
    void OnRightClick(const GUI::IMouseEvent&) override { events.push_back("right click"); }
    void OnLeftButtonDown(const GUI::IMouseEvent&) override { events.push_back("left down"); }
    std::vector<std::string> events;
};

// A mouse event at (3, 4) whose only possible modifier is Ctrl; asked about another key it answers
// false even when built with true.
class CModifierMouseEvent : public GUI::Testing::CTestMouseEvent
{
public:
    explicit CModifierMouseEvent(bool ctrl) : CTestMouseEvent(C2DPoint(3, 4)), m_ctrl(ctrl) {}
    bool IsModifierDown(GUI::EModifierKey key) const override { return m_ctrl && key == GUI::kModifierCtrl; }

private:
    bool m_ctrl;
};

// Counts its runs in an integer of the caller, so the test can read the count without keeping a
// pointer to a command it has handed over.
struct SCount : Core::ICommand
{
    explicit SCount(int& runs) : runs(runs) {}
    void Execute() override { ++runs; }
    int& runs;
};

TEST(SkinWidgetMouseTargetTest, RightClicksAndControlClicksRunTheCommandAndAreNeverHandedOn)
{
    CRecordingTarget next;
    CSkinWidgetMouseTarget target(&next);
    const CModifierMouseEvent plain(false), control(true);

    // Neither command: nothing runs and nothing is handed on.
    target.OnRightClick(plain);
    // A left click with Ctrl held takes the same path as a right click, even when there is no
    // command to run.
    target.OnLeftClick(control);
    EXPECT_TRUE(next.events.empty());

    int fallback = 0, own = 0;
    target.SetFallbackRightClickCommand(new SCount(fallback), true);
    // The runs column is the increase expected from that one click, not a total: 1 for the right
    // click, 1 for the control click, 0 for the plain left click.
    const struct
    {
        bool right;
        bool ctrl;
        int runs;
    } cases[] = {{true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const auto& c : cases) {
        const int before = fallback;
        if (c.right)
            target.OnRightClick(c.ctrl ? control : plain);
        else
            target.OnLeftClick(c.ctrl ? control : plain);
        EXPECT_EQ(fallback - before, c.runs) << c.right << c.ctrl;
    }
    // This includes the plain left click of the last case: it runs no command and does not reach
    // the next target either.
    EXPECT_TRUE(next.events.empty());

    // The skin's own command wins over the fallback.
    target.SetRightClickCommand(new SCount(own), true);
    target.OnLeftClick(control);
    EXPECT_EQ(own, 1);
    // Still the two runs from the cases above, so the control click ran the skin's own command
    // instead of the fallback, not in addition to it.
    EXPECT_EQ(fallback, 2);
    // Other events go on to the next target.
    target.OnLeftButtonDown(plain);
    // Also shows that the next target is really connected, which gives the empty lists above their
    // meaning.
    EXPECT_EQ(next.events, std::vector<std::string>{"left down"});
}

TEST(InternalSkinLightWidgetTest, TheRootIsSizedByItsBackgroundAndAnswersWithTheSkinTarget)
{
    CScaledDrawer background;
    CInternalSkinLightWidget root;
    EXPECT_EQ(root.GetSize(), C2DSize(0, 0));
    EXPECT_EQ(root.GetMouseTarget(), &root.GetSkinMouseTarget());
    background.SetSize(C2DSize(40, 30));
    root.GetGraphicsWrapper().SetInnerGraphics(&background);
    // The root takes on the size the background already had when it was set; below, the size goes
    // the other way, from the root to the background.
    EXPECT_EQ(root.GetSize(), C2DSize(40, 30));
    root.SetSize(C2DSize(10, 12));
    EXPECT_EQ(background.GetSize(), C2DSize(10, 12));
    // The wrapper does not own the background, a local of this test, so it is taken out before the
    // locals are destroyed.
    root.GetGraphicsWrapper().SetInnerGraphics(nullptr);
}

} // namespace
} // namespace Orrin::AppEngine
