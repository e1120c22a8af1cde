/*
 * Checks CTextDrawer from two sides: sizes, colours and opacity are read back through its getters,
 * and its pixels are compared with those of a direct DrawTextInRect call. Each drawer is given the
 * address of a TValue string, and setting that value is what makes an automatic drawer resize and
 * report a rectangle to its listeners. Expected sizes and widths are measured with the drawer's
 * own font, so the tests hold whichever font it picked.
 */
#include "graphics/text_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/events/value.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_text_in_rect.h"
#include "graphics/font.h"
#include "graphics/text_measuring.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

// Keeps each reported rectangle in order, so a test can check both the count and the area. The
// drawer is handed its address, and the tests remove it before it goes out of scope, ahead of the
// drawer.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// Measures the bare text, then lets ComputeRotatedTextSize with default options turn the extent
// into whole pixels with padding. An empty text gives 3 by 3.
Core::C2DSize PaddedExtent(const char* text, const IFont* font)
{
    const Geometry::Rectangle<double> extent = MeasureText(text, font, nullptr, 1.0);
    const double size[2] = {extent.width, extent.height};
    return ComputeRotatedTextSize(size, STextOptions());
}

std::vector<uint32_t> DrawnBy(CTextDrawer& drawer)
{
    const Core::C2DSize size = drawer.GetSize();
    CDIBBitmap bitmap(size, 32);
    bitmap.Clear();
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    drawer.Draw(*surface);
    // The surface goes before the pixels are read, and before the bitmap it was created from.
    surface.reset();
    return Testing::WordsOf(bitmap);
}

// What DrawTextInRect shows for the text, in black, with the drawer's font.
std::vector<uint32_t> Expected(const char* text, const CTextDrawer& drawer, Core::C2DSize size)
{
    CDIBBitmap bitmap(size, 32);
    bitmap.Clear();
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    surface->GetSource().SetRGB(0, 0, 0);
    surface->GetFont().SetFont(drawer.GetFont());
    DrawTextInRect(*surface, text, Core::C2DRectangle(0, 0, size.width, size.height), drawer.GetTextOptions(),
                   nullptr);
    surface.reset();
    return Testing::WordsOf(bitmap);
}

int TextWidth(const char* text, const IFont* font)
{
    // Rounds to the nearest pixel without padding: 12.4 gives 12 and 12.5 gives 13.
    return int(std::trunc(MeasureText(text, font, nullptr, 1.0).width + 0.5));
}

TEST(TextDrawerTest, AutomaticSizesFollowThePaddedTextExtent)
{
    Core::TValue<const char*> text("Hello");
    CTextDrawer drawer(&text, true);
    ASSERT_NE(drawer.GetFont(), nullptr);
    EXPECT_EQ(drawer.GetSize(), PaddedExtent("Hello", drawer.GetFont()));
    SInvalidations invalidations;
    drawer.GetInvalidateEventProvider().AddListener(&invalidations);

    text.SetValue("Hello, world");
    const Core::C2DSize longer = PaddedExtent("Hello, world", drawer.GetFont());
    EXPECT_EQ(drawer.GetSize(), longer);
    // One text change gives one notification, even though the size changed as well.
    ASSERT_EQ(invalidations.rectangles.size(), 1u);

    // Automatic height only: the width stays.
    drawer.SetFitFlagsHV(false, true);
    text.SetValue("Hi");
    EXPECT_EQ(drawer.GetSize(), Core::C2DSize(longer.width, PaddedExtent("Hi", drawer.GetFont()).height));
    // An empty text measures to the padding alone.
    drawer.SetFitFlags(true);
    text.SetValue("");
    EXPECT_EQ(drawer.GetSize(), Core::C2DSize(3, 3));
    drawer.GetInvalidateEventProvider().RemoveListener(&invalidations);

    // Without automatic size the owner's size stays.
    CTextDrawer fixed(&text, false);
    // Automatic size is off, so this value must survive the text change that follows.
    fixed.SetSize(Core::C2DSize(40, 20));
    text.SetValue("A much longer text than before");
    EXPECT_EQ(fixed.GetSize(), Core::C2DSize(40, 20));
}

TEST(TextDrawerTest, OnlyATransparentDrawerTakesAnOpacity)
{
    Core::TValue<const char*> text("x");
    CTextDrawer drawer(&text, false);
    EXPECT_FALSE(drawer.IsTransparent());
    // A refused opacity returns false and leaves the old value of 1.0 in place.
    EXPECT_FALSE(drawer.SetOpacity(0.5));
    EXPECT_EQ(drawer.GetOpacity(), 1.0);
    drawer.SetSingleLine(true);
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    EXPECT_EQ(drawer.GetOpacity(), 0.5);
    // The point lies left of the origin and far down, yet it counts as a hit: the drawer doesn't
    // compare it with its bounds here.
    EXPECT_TRUE(drawer.HitTest(Core::C2DPoint(-4, 1000)));
}

TEST(TextDrawerTest, ColoursReadBackPackedAndRedrawOnlyWhenTheyChange)
{
    Core::TValue<const char*> text("x");
    CTextDrawer drawer(&text, false);
    drawer.SetSize(Core::C2DSize(8, 6));
    SInvalidations invalidations;
    drawer.GetInvalidateEventProvider().AddListener(&invalidations);
    // Both colours start out black, so setting black again must report nothing.
    drawer.SetTextColor(Core::CColor(0, 0, 0));
    drawer.SetBackgroundColor(Core::CColor(0, 0, 0));
    EXPECT_TRUE(invalidations.rectangles.empty());
    drawer.SetTextColor(Core::CColor(1, 2, 3));
    drawer.SetBackgroundColor(Core::CColor(0x10, 0x20, 0x30));
    // Red sits in the lowest byte: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(drawer.GetTextColor(), 1u + 2u * 256 + 3u * 65536);
    EXPECT_EQ(drawer.GetBackgroundColor(), 0x302010u);
    // Each of the two changes reports the whole 8 by 6 area.
    EXPECT_EQ(invalidations.rectangles, std::vector<Core::C2DRectangle>(2, Core::C2DRectangle(0, 0, 8, 6)));
    drawer.GetInvalidateEventProvider().RemoveListener(&invalidations);

    // Opaque: the background fills the area behind the text.
    text.SetValue("");
    // 8 by 6 gives 48 pixels. Bitmap words hold red above green above blue, with full alpha on
    // top, the reverse of the getter's 0x302010.
    EXPECT_EQ(DrawnBy(drawer), std::vector<uint32_t>(48, 0xFF102030u));
}

TEST(TextDrawerTest, EllipsisModeAppendsNothingToAFittingTextAndShowsTheDotsAloneInANarrowBox)
{
    Core::TValue<const char*> text("Gain");
    CTextDrawer drawer(&text, true);
    drawer.SetSingleLine(true);
    drawer.SetFitMode(CTextDrawer::kFitEllipsis);
    EXPECT_EQ(DrawnBy(drawer), Expected("Gain", drawer, drawer.GetSize()));

    drawer.SetFitFlags(false);
    // Two pixels less than the dots need, so not even they fit. The height is still the one from
    // automatic sizing, which is switched off first so that the narrow size stays.
    const Core::C2DSize narrow(TextWidth("...", drawer.GetFont()) - 2, drawer.GetSize().height);
    drawer.SetSize(narrow);
    EXPECT_EQ(DrawnBy(drawer), Expected("...", drawer, narrow));
}

TEST(TextDrawerTest, TruncationRemovesWholeCharacters)
{
    // Each é is two bytes: removing one byte at a time would leave a broken
    // character to draw.
    Core::TValue<const char*> text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // Starts with automatic size only to get the height of one line, which is used for the box
    // below.
    CTextDrawer drawer(&text, true);
    drawer.SetSingleLine(true);
    drawer.SetFitFlags(false);
    drawer.SetFitMode(CTextDrawer::kFitTruncate);
    // Room for exactly two of the five characters, so four of the ten bytes should remain.
    const Core::C2DSize size(TextWidth("\xC3\xA9\xC3\xA9", drawer.GetFont()), drawer.GetSize().height);
    drawer.SetSize(size);
    EXPECT_EQ(DrawnBy(drawer), Expected("\xC3\xA9\xC3\xA9", drawer, size));
    drawer.SetFitMode(CTextDrawer::kFitEllipsis);
    // In the same box the ellipsis mode must not give the plain two-character result.
    EXPECT_NE(DrawnBy(drawer), Expected("\xC3\xA9\xC3\xA9", drawer, size));
    // Modes the skins never set draw the whole text.
    drawer.SetFitMode(9);
    EXPECT_EQ(DrawnBy(drawer), Expected(text.GetValue(), drawer, size));
}

TEST(TextDrawerTest, LetterCaseChangesWhatIsDrawnAndMeasured)
{
    Core::TValue<const char*> text("Mix");
    CTextDrawer drawer(&text, true);
    drawer.SetSingleLine(true);
    drawer.SetLetterCase(CTextDrawer::kCaseUpper);
    // The value still holds "Mix"; changing the letter case alone is enough for the size to match
    // "MIX".
    EXPECT_EQ(drawer.GetSize(), PaddedExtent("MIX", drawer.GetFont()));
    EXPECT_EQ(DrawnBy(drawer), Expected("MIX", drawer, drawer.GetSize()));
}

} // namespace
} // namespace Orrin::Graphics
