/*
 * Exercises the common base of the 2D graphics objects through a subclass that draws nothing: the
 * stored size and its change event, the cutting of opaque areas from a clip, and the invalidate
 * event's guard against re-entry. The clip tests take a draw surface from a bitmap and probe its
 * clip after each exclusion. Listeners are registered by address and live on the stack, so each
 * test removes its own before it ends.
 */
#include "graphics/2d_graphics_base.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/command.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"

namespace Orrin::Graphics {
namespace {

// Fills in the overrides with the least that compiles. Only the transparency can be chosen, as it
// decides whether ExcludeOpaqueArea touches the clip.
class CBox : public C2DGraphicsBase
{
public:
    explicit CBox(bool transparent) : m_transparent(transparent) {}
    void Draw(IDrawSurface&) override {}
    bool HitTest(const Core::C2DPoint&) override { return false; }
    bool IsTransparent() override { return m_transparent; }

private:
    bool m_transparent;
};

struct SCounter
{
    void Count() { ++count; }
    int count = 0;
};

TEST(C2DGraphicsBaseTest, ClampsNegativeSizesAndNotifiesOnlyRealChanges)
{
    CBox box(false);
    SCounter counter;
    Core::TCommandListener<Core::TCommand<SCounter>> listener(&SCounter::Count, &counter);
    box.GetSizeChangedEventProvider().AddListener(&listener);

    // Each side is clamped by itself: (-5, 7) is stored as (0, 7), which still differs from the
    // initial size and so notifies once.
    box.SetSize(Core::C2DSize(-5, 7));
    EXPECT_EQ(box.GetSize(), Core::C2DSize(0, 7));
    EXPECT_EQ(counter.count, 1);
    // The same negative size again stores the same clamped size: no change.
    box.SetSize(Core::C2DSize(-5, 7));
    box.SetSize(Core::C2DSize(0, 7));
    EXPECT_EQ(counter.count, 1);
    box.SetSize(Core::C2DSize(3, 7));
    box.SetSize(Core::C2DSize(3, 7));
    EXPECT_EQ(counter.count, 2);
    box.GetSizeChangedEventProvider().RemoveListener(&listener);
    EXPECT_FALSE(box.SetOpacity(0.5));
}

// The extents are a bounding box, so a hole in the middle would not alter them; IsInClip probes
// single points for that.
Geometry::Rectangle<double> ClipOf(IDrawSurface& surface)
{
    return surface.GetClipping().GetClipExtents();
}

TEST(C2DGraphicsBaseTest, OpaqueObjectsLeaveTheClipOnlyWhereTheyMeetTheArea)
{
    CDIBBitmap bitmap(Core::C2DSize(20, 20), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    const Geometry::Rectangle<double> whole(0, 0, 20, 20);

    CBox opaque(false);
    // Placed at (12, 12) it spans 12 to 16, past the area's end at 10, so the overlap is empty.
    opaque.SetSize(Core::C2DSize(5, 5));
    // Outside the area: the clip stays.
    opaque.ExcludeOpaqueArea(*surface, Core::C2DPoint(12, 12), Core::C2DRectangle(0, 0, 10, 10));
    EXPECT_EQ(ClipOf(*surface), whole);
    EXPECT_TRUE(surface->GetClipping().IsInClip(13, 13));

    // The clip persists between calls on one surface, so the transparent object has to be tried
    // before the opaque one cuts its hole. As it covers the whole bitmap, (5, 5) would be lost if
    // transparency were ignored.
    CBox transparent(true);
    transparent.SetSize(Core::C2DSize(20, 20));
    transparent.ExcludeOpaqueArea(*surface, Core::C2DPoint(0, 0), Core::C2DRectangle(0, 0, 20, 20));
    EXPECT_TRUE(surface->GetClipping().IsInClip(5, 5));

    opaque.ExcludeOpaqueArea(*surface, Core::C2DPoint(2, 2), Core::C2DRectangle(0, 0, 20, 20));
    EXPECT_FALSE(surface->GetClipping().IsInClip(3, 3));
    EXPECT_TRUE(surface->GetClipping().IsInClip(8, 8));
    EXPECT_TRUE(surface->GetClipping().IsInClip(1, 1));
}

TEST(C2DGraphicsBaseTest, AnOpaqueObjectLeavesTheClipExactlyWhereItMeetsTheArea)
{
    CDIBBitmap bitmap(Core::C2DSize(60, 60), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    CBox opaque(false);
    opaque.SetSize(Core::C2DSize(50, 50));
    // The object spans 10 to 59 and the area 0 to 29, so they share 10 to 29. The pixel (50, 50)
    // lies under the object but outside the area, and therefore stays in the clip.
    opaque.ExcludeOpaqueArea(*surface, Core::C2DPoint(10, 10), Core::C2DRectangle(0, 0, 30, 30));
    // (10, 10, 20, 20) is out, its surroundings stay.
    const struct {
        int x, y;
        bool inClip;
    } points[] = {{11, 11, false}, {29, 29, false}, {20, 15, false}, {9, 9, true},
                  {30, 30, true},  {30, 15, true},  {15, 30, true},  {50, 50, true}};
    for (const auto& p : points)
        EXPECT_EQ(surface->GetClipping().IsInClip(p.x, p.y), p.inClip) << p.x << "," << p.y;
}

// Raises the event it listens to from inside its own notification.
class CReentrantListener : public Core::TIArgNotify<const Core::C2DRectangle&>
{
public:
    explicit CReentrantListener(C2DGraphicsBase& graphics) : m_graphics(graphics) {}
    void Notify(const Core::C2DRectangle& rectangle) override
    {
        ++calls;
        // Without a guard in the event this call would come straight back here and recurse without
        // end.
        m_graphics.GetInvalidateEventProvider().Notify(rectangle);
    }
    int calls = 0;

private:
    C2DGraphicsBase& m_graphics;
};

TEST(C2DGraphicsBaseTest, AnInvalidateListenerIsNeverReentered)
{
    CBox box(true);
    CReentrantListener listener(box);
    box.GetInvalidateEventProvider().AddListener(&listener);
    box.GetInvalidateEventProvider().Notify(Core::C2DRectangle(1, 2, 3, 4));
    EXPECT_EQ(listener.calls, 1);
    // The nested notification was dropped, but the guard must be lifted once the outer one
    // returns, or this second one would be lost too.
    box.GetInvalidateEventProvider().Notify(Core::C2DRectangle(1, 2, 3, 4));
    EXPECT_EQ(listener.calls, 2);
    box.GetInvalidateEventProvider().RemoveListener(&listener);
}

} // namespace
} // namespace Orrin::Graphics
