// The text light widget: its initial size and the background it paints.
#include "gui/text_light_widget.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "gui/native_conversions.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/support/reference_image.h"

namespace Orrin::GUI::LightWidgets {
namespace {

using Core::C2DSize;

class TextLightWidgetTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    // A 16 x 16 grey bitmap with the widget drawn at (2, 2).
    void Draw(CTextLightWidget& widget, Graphics::CDIBBitmap& bitmap)
    {
        // The surface is destroyed when this function returns, before a caller reads the pixels. A
        // failed assertion leaves this function only, not the test that called it.
        std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
        ASSERT_TRUE(surface);
        surface->GetSource().SetRGB(0.5, 0.5, 0.5);
        surface->Paint();
        // Moves the widget's (0, 0) to the bitmap's (2, 2), which leaves a grey margin to compare
        // with.
        surface->GetTransform().Translate(2, 2);
        widget.GetRecursiveGraphics()->Draw(*surface);
    }
};

TEST_F(TextLightWidgetTest, ANewAutomaticWidgetIsEmptyAndHasThePaddingSize)
{
    CTextLightWidget widget(true, true);
    EXPECT_STREQ(widget.text.GetValue(), "");
    // The widget paints with its own drawer member, so what is set on that member shows up in what
    // is drawn.
    EXPECT_EQ(widget.GetGraphics(), &widget.drawer);
    // With no text the size is the padding alone.
    EXPECT_EQ(widget.GetSize(), C2DSize(3, 3));
    EXPECT_TRUE(widget.drawer.IsTransparent());
    EXPECT_EQ(widget.drawer.GetBackgroundColor(), GetSystemColor(3));
    EXPECT_EQ(widget.drawer.GetTextColor(), GetSystemColor(0));
}

TEST_F(TextLightWidgetTest, SettingTheTextResizesTheWidget)
{
    CTextLightWidget widget(true, true);
    widget.text.SetValue("Level");
    // Setting the value is enough to measure again. The text's size depends on the font, so the
    // test asks only for more than the empty widget's 3.
    EXPECT_GT(widget.GetSize().width, 3);
    EXPECT_GT(widget.GetSize().height, 3);
}

TEST_F(TextLightWidgetTest, AnOpaqueWidgetPaintsTheControlBackground)
{
    CTextLightWidget widget(false, false);
    // At (2, 2) this covers columns 2 to 13 and rows 2 to 9, so grey stays visible on all four
    // sides.
    widget.SetSize(C2DSize(12, 8));
    Graphics::CDIBBitmap bitmap(C2DSize(16, 16), 32);
    Draw(widget, bitmap);
    EXPECT_TRUE(
        Orrin::Testing::MatchesReferenceImage("gui/text_light_opaque.png", bitmap.GetConstData(), 16, 16, 64, 2));

    CTextLightWidget transparent(true, false);
    transparent.SetSize(C2DSize(12, 8));
    Graphics::CDIBBitmap untouched(C2DSize(16, 16), 32);
    Draw(transparent, untouched);
    const auto* pixels = static_cast<const uint32_t*>(untouched.GetConstData());
    // Pixel (5, 5), index 85, lies inside the widget and pixel 0 in the margin, so equal colours
    // show that a transparent widget without text paints nothing there. The mask leaves the top
    // byte out of the comparison.
    EXPECT_EQ(pixels[5 * 16 + 5] & 0xFFFFFF, pixels[0] & 0xFFFFFF);
}

} // namespace
} // namespace Orrin::GUI::LightWidgets
