/*
 * Paints widgets at scale 1 and scale 2 and compares the pixels with reference images kept per
 * scale. Two paths are checked: the view's own painting, read back through a snapshot of the
 * window, and the recursive drawer, which draws into a bitmap made here. For the first path a test
 * attaches its graphics object, creates the native widget and lets the event loop go idle before
 * it looks at the window. The second path draws during the call and needs no such wait.
 */
#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "graphics/adapted_cairo_surface.h"
#include "gui/macos/widget.h"
#include "platform/coregraphics/cg_bitmap_context.h"
#include "platform/coregraphics/cg_color_space.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/support/reference_image.h"

namespace Orrin::GUI::Testing {
namespace {

using Orrin::Testing::MatchesReferenceImage;

class WidgetPaintTest : public NativeWidgetTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // AppKitTest's SetUp is called directly, not NativeWidgetTest's, and window and content
        // are filled in here. This way the screen already has the scale under test when the window
        // is made.
        StandIn::Cocoa::Testing::AppKitTest::SetUp();
        StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), GetParam());
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 80, 60));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        content = StandIn::Cocoa::Testing::ContentView(window);
    }

    ::testing::AssertionResult WindowMatches(const std::string& name)
    {
        cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
        if (!snapshot)
            return ::testing::AssertionFailure() << "no snapshot";
        // The scale is part of the file name: "opaque_widget" at scale 2 is compared with
        // gui/macos/opaque_widget_2x.png. The result is kept in a variable so that the snapshot
        // can be destroyed before returning.
        auto result = MatchesReferenceImage("gui/macos/" + name + "_" + std::to_string(GetParam()) + "x.png",
                                            snapshot, 0);
        cairo_surface_destroy(snapshot);
        return result;
    }

    // Declared before the widgets that point to them, so the graphics objects are destroyed after
    // those widgets.
    CFillGraphics graphics;
    CFillGraphics childGraphics;
    CPlainWidget widget;
    CPlainWidget child;
};

TEST_P(WidgetPaintTest, AnOpaqueWidgetDrawingNothingIsBlack)
{
    widget.graphics = &graphics;
    ASSERT_TRUE(Create(widget, content, 10, 10, 40, 30));
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_GE(graphics.draws, 1);
    EXPECT_TRUE(WindowMatches("opaque_widget"));
    id view = widget.GetNativeHandle();
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("isOpaque")), YES);
    // The system stand-in reports a major version above 10.
    EXPECT_EQ(StandIn::Cocoa::GetLayerProperty(view, "contentsFormat"), "RGBA8");
    // Changed on the live widget without creating it again: the view must follow the graphics
    // object's current answer, not one remembered from creation.
    graphics.transparent = true;
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("isOpaque")), NO);
}

TEST_P(WidgetPaintTest, APartialInvalidationRepaintsOnlyItsRectangle)
{
    graphics.fill = true;
    graphics.blue = 1;
    widget.graphics = &graphics;
    ASSERT_TRUE(Create(widget, content, 10, 10, 40, 30));
    StandIn::Cocoa::RunUntilIdle();
    graphics.blue = 0;
    graphics.red = 1;
    // The first idle run has painted everything blue, and the fill is red by now. Only the 10 by 8
    // area at (5, 10) may turn red; a full repaint would leave no blue, and a lost invalidation no
    // red.
    widget.InvalidateRect(Core::C2DRectangle(5, 10, 10, 8));
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(WindowMatches("partial_invalidation"));
}

// The widget and its child drawn into a bitmap by the recursive drawer.
cairo_surface_t* DrawRecursively(IWidget& widget, int scale)
{
    const Core::C2DSize size = widget.GetSize();
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // Each pixel takes 4 bytes, so a 40 by 30 widget at scale 2 gets 80 by 60 pixels and rows of
    // 320 bytes.
    CGContextRef context = CGBitmapContextCreate(nullptr, size.GetWidth() * scale, size.GetHeight() * scale, 8,
                                                 size.GetWidth() * scale * 4, space, 8194);
    CGColorSpaceRelease(space);
    // Top-left origin, in points.
    CGContextTranslateCTM(context, 0, size.GetHeight() * scale);
    // Together with the translation this flips the y axis: for height 30 at scale 2, y 0 lands on
    // device row 60 and y 30 on 0. The translation comes first because it is given in pixels;
    // after the scaling it would be counted in points.
    CGContextScaleCTM(context, scale, -scale);
    {
        // The block ends the adapted surface's life before the pixels are read, while the context
        // itself stays in use until its release below.
        std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(
            Graphics::CreateAdaptedDrawSurface(context, size.GetWidth(), size.GetHeight()));
        widget.GetRecursiveDrawer()->Draw(*surface);
        surface->ReleaseNativeContext();
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.GetWidth() * scale,
                                                        size.GetHeight() * scale);
    // Cairo requires a flush before its pixels are written directly and a mark-dirty call
    // afterwards, or it may work from stale contents.
    cairo_surface_flush(image);
    // Copied row by row because the two bitmaps may pad their rows differently; only the pixel
    // bytes of each row are taken.
    for (int y = 0; y < size.GetHeight() * scale; ++y)
        std::memcpy(cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image),
                    static_cast<unsigned char*>(CGBitmapContextGetData(context)) +
                        y * CGBitmapContextGetBytesPerRow(context),
                    static_cast<size_t>(size.GetWidth() * scale * 4));
    cairo_surface_mark_dirty(image);
    CGContextRelease(context);
    // The caller owns the image and must destroy it.
    return image;
}

TEST_P(WidgetPaintTest, TheRecursiveDrawerSnapshotsATranslucentWidgetWithSubviews)
{
    graphics.fill = true;
    graphics.green = 1;
    childGraphics.fill = true;
    childGraphics.red = 1;
    widget.graphics = &graphics;
    child.graphics = &childGraphics;
    ASSERT_TRUE(Create(widget, content, 10, 10, 40, 30));
    ASSERT_TRUE(Create(child, widget.GetNativeHandle(), 5, 5, 10, 10));

    // Opaque, the widget's drawer draws it and its child in place.
    cairo_surface_t* drawn = DrawRecursively(widget, GetParam());
    EXPECT_EQ(graphics.opacities, std::vector<double>{1.0});
    EXPECT_TRUE(MatchesReferenceImage("gui/macos/recursive_drawer_" + std::to_string(GetParam()) + "x.png", drawn, 0));

    // Translucent, it is drawn from a snapshot of its view: its drawer is not
    // asked (no opacity reaches it), and the snapshot shows what the view
    // shows, which is what the drawer drew, to the pixel. A snapshot that
    // took the opacity or lost the child would differ.
    widget.SetOpacity(0.5f);
    // Emptied after the first drawing has logged its 1.0, so that any entry found below must come
    // from the second one.
    graphics.opacities.clear();
    cairo_surface_t* snapshot = DrawRecursively(widget, GetParam());
    EXPECT_TRUE(graphics.opacities.empty());
    EXPECT_TRUE(MatchesReferenceImage("gui/macos/recursive_drawer_" + std::to_string(GetParam()) + "x.png",
                                      snapshot, 0));
    cairo_surface_destroy(snapshot);
    cairo_surface_destroy(drawn);
}

INSTANTIATE_TEST_SUITE_P(Scales, WidgetPaintTest, ::testing::Values(1, 2));

} // namespace
} // namespace Orrin::GUI::Testing
