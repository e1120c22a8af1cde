/*
 * Tests the drawer that wraps SVG markup in a generated document, and the inner drawer that shows
 * a parsed image stretched to its size. Markup, root attributes, scale, margins and size all feed
 * the document text, which is parsed on use rather than in each setter; hit tests and transparency
 * then work on a separately rendered copy. Most tests set up a drawer through one helper and look
 * at its text, its counters or its pixels on a cleared bitmap, some of them against reference
 * images.
 */
#include "graphics/svg_graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>
#include <memory>
#include <string>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "tests/support/reference_image.h"

namespace Orrin::Graphics {
namespace {

// Keeps a copy of each announced rectangle in order. It has to be taken off the provider before it
// goes out of scope.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// Covers x and y 0 to 9 in user space; the pixel checks below derive their edges from that.
const char* const kRedRect = "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"red\"/>";

Containers::CNamedAttributes RootAttributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetValue(name, value);
    return attributes;
}

// The namespace is what makes the generated root an SVG element. Size and viewBox are left out, so
// the drawer has to supply them.
const Containers::CNamedAttributes kNamespaceOnly = RootAttributes({{"xmlns", "http://www.w3.org/2000/svg"}});

// A drawer rendered onto a fresh transparent bitmap of its size.
struct Rendered
{
    // Draws once, in the constructor, and ends the surface there, so the pixels are complete when
    // they are read. A size that yields no surface skips the drawing and does not crash the test.
    explicit Rendered(I2DGraphics& graphics) : bitmap(graphics.GetSize(), 32)
    {
        bitmap.Clear();
        std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
        if (surface)
            graphics.Draw(*surface);
    }
    uint32_t Pixel(int x, int y) const
    {
        // Assumes rows without padding, which holds for 32-bit pixels; Matches relies on the same
        // with its row length of width × 4.
        return static_cast<const uint32_t*>(bitmap.GetConstData())[y * bitmap.GetSize().width + x];
    }
    ::testing::AssertionResult Matches(const char* reference) const
    {
        const Core::C2DSize size = bitmap.GetSize();
        return Testing::MatchesReferenceImage(reference, bitmap.GetConstData(), size.width, size.height,
                                              size.width * 4, 2);
    }
    CDIBBitmap bitmap;
};

// Applies markup, scale, margins and size in turn. Each of them changes the document, yet they
// lead to a single parse later, as the counting test checks.
struct Source
{
    Source(const char* markup, const Containers::CNamedAttributes& root, Core::C2DSize size, double scale = 1,
           double hMargin = 0, double vMargin = 0)
    {
        graphics.SetSource(markup, root);
        graphics.SetScale(scale);
        graphics.SetHMargin(hMargin);
        graphics.SetVMargin(vMargin);
        graphics.SetSize(size);
    }
    // The document is brought up to date when the image is needed, not by the setters. SetOpacity
    // is called for that effect, so the text read next reflects the latest settings. The reference
    // stays tied to this object.
    const std::string& Document()
    {
        graphics.SetOpacity(1);
        return graphics.GetDocumentText();
    }
    CSVGSourceGraphics graphics;
};

TEST(SVGSourceGraphicsTest, DocumentCarriesRootAttributesSizeAndViewBox)
{
    Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50));
    // Sizes are printed with six decimals, and the markup goes in unchanged between the root tags.
    EXPECT_EQ(source.Document(),
              std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100.000000\" height=\"50.000000\" "
                          "viewBox=\"0 0 100.000000 50.000000\">\n") +
                  kRedRect + "</svg>\n");
    EXPECT_FALSE(source.graphics.SetOpacity(0.5));
}

TEST(SVGSourceGraphicsTest, DocumentSizesFollowMarginsScaleAndGivenViewBox)
{
    struct Case
    {
        double scale, hMargin, vMargin;
        Containers::CNamedAttributes root;
        const char* expected;
    };
    // Sizes are (size - 2 × margin) / scale. With margins 5 and 10, 100 × 50 gives 90 × 30; with
    // scale 2 it gives 50 × 25. A viewBox among the root attributes is kept, and none is generated
    // beside it.
    const Case cases[] = {
        {1, 5, 10, kNamespaceOnly, " width=\"90.000000\" height=\"30.000000\" viewBox=\"0 0 90.000000 30.000000\">"},
        {2, 0, 0, kNamespaceOnly, " width=\"50.000000\" height=\"25.000000\" viewBox=\"0 0 50.000000 25.000000\">"},
        {1, 0, 0, RootAttributes({{"viewBox", "0 0 20 20"}}), " width=\"100.000000\" height=\"50.000000\">"},
        // Without a user space the sizes are 0, never "nan" or "inf".
        {0, 5, 5, kNamespaceOnly, " width=\"0.000000\" height=\"0.000000\" viewBox=\"0 0 0.000000 0.000000\">"},
        {-1, 5, 5, kNamespaceOnly, " width=\"0.000000\" height=\"0.000000\" viewBox=\"0 0 0.000000 0.000000\">"},
    };
    for (const Case& c : cases)
    {
        Source source(kRedRect, c.root, Core::C2DSize(100, 50), c.scale, c.hMargin, c.vMargin);
        const std::string& document = source.Document();
        EXPECT_NE(document.find(c.expected), std::string::npos) << document;
        EXPECT_EQ(document.find("nan"), std::string::npos) << document;
        // The first and the last occurrence coincide, so the attribute appears once.
        EXPECT_EQ(document.find("viewBox"), document.rfind("viewBox")) << document;
    }
}

TEST(SVGSourceGraphicsTest, QuoteInRootValueIsEscaped)
{
    Source source("", RootAttributes({{"id", "a\"b"}}), Core::C2DSize(10, 10));
    // A bare quote would end the attribute early and break the document.
    EXPECT_NE(source.Document().find(" id=\"a&quot;b\""), std::string::npos) << source.Document();
}

TEST(SVGSourceGraphicsTest, DrawingsMatchReferences)
{
    {
        Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50));
        EXPECT_TRUE(Rendered(source.graphics).Matches("graphics/svg_source_plain.png"));
    }
    {
        Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50), 1, 5, 10);
        Rendered rendered(source.graphics);
        // The margins move the square to x 5 to 14 and y 10 to 19. The pixels checked are its
        // first and last ones and their neighbours just outside.
        EXPECT_EQ(rendered.Pixel(4, 10) >> 24, 0u);
        EXPECT_EQ(rendered.Pixel(5, 10), 0xFFFF0000u);
        EXPECT_EQ(rendered.Pixel(14, 19), 0xFFFF0000u);
        EXPECT_EQ(rendered.Pixel(15, 19) >> 24, 0u);
        EXPECT_TRUE(rendered.Matches("graphics/svg_source_margins.png"));
    }
    {
        Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50), 2);
        Rendered rendered(source.graphics);
        // Ten units at scale 2 cover pixels 0 to 19, so 20 is the first clear one.
        EXPECT_EQ(rendered.Pixel(19, 19), 0xFFFF0000u);
        EXPECT_EQ(rendered.Pixel(20, 20) >> 24, 0u);
        EXPECT_TRUE(rendered.Matches("graphics/svg_source_scale2.png"));
    }
}

TEST(SVGSourceGraphicsTest, ParsesOncePerChangeAndRendersHitCopyOncePerImageOrSize)
{
    Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50));
    CSVGGraphics& inner = source.graphics.GetInnerGraphics();
    for (int i = 0; i < 3; ++i)
    {
        Rendered rendered(source.graphics);
        source.graphics.HitTest(Core::C2DPoint(1, 1));
        source.graphics.IsTransparent();
    }
    // Drawing, hit tests and transparency share one parse over all three rounds, and the last two
    // share one rendered copy.
    EXPECT_EQ(source.graphics.GetParseCount(), 1);
    EXPECT_EQ(inner.GetHitBitmapRenderCount(), 1);

    source.graphics.SetScale(1); // unchanged: nothing to redo
    // Also unchanged, as 0 is the colour the drawer starts with.
    source.graphics.SetCurrentColor(0);
    source.graphics.HitTest(Core::C2DPoint(1, 1));
    EXPECT_EQ(source.graphics.GetParseCount(), 1);

    // A new colour needs a new parse even though this markup does not refer to it. The second
    // point below reuses the copy made for the first.
    source.graphics.SetCurrentColor(0x00FF00);
    source.graphics.HitTest(Core::C2DPoint(1, 1));
    source.graphics.HitTest(Core::C2DPoint(2, 1));
    EXPECT_EQ(source.graphics.GetParseCount(), 2);
    EXPECT_EQ(inner.GetHitBitmapRenderCount(), 2);

    // The width and height are part of the document text, so a new size costs a parse as well as a
    // new copy.
    source.graphics.SetSize(Core::C2DSize(60, 50));
    source.graphics.HitTest(Core::C2DPoint(1, 1));
    source.graphics.IsTransparent();
    EXPECT_EQ(source.graphics.GetParseCount(), 3);
    EXPECT_EQ(inner.GetHitBitmapRenderCount(), 3);
}

TEST(SVGSourceGraphicsTest, SettersRequestRedrawOfWholeArea)
{
    Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50));
    SInvalidations invalidations;
    source.graphics.GetInvalidateEventProvider().AddListener(&invalidations);
    source.graphics.SetHMargin(2);
    // The same value again announces nothing, so the three calls leave two rectangles, both of the
    // full size.
    source.graphics.SetHMargin(2);
    source.graphics.SetInnerSVG("");
    source.graphics.GetInvalidateEventProvider().RemoveListener(&invalidations);
    EXPECT_EQ(invalidations.rectangles,
              (std::vector<Core::C2DRectangle>(2, Core::C2DRectangle(0, 0, 100, 50))));
    EXPECT_STREQ(source.graphics.GetInnerSVG(), "");
}

TEST(SVGSourceGraphicsTest, HitTestFollowsBrightness)
{
    const std::string markup = "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"black\"/>"
                               "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"white\"/>";
    Source source(markup.c_str(), kNamespaceOnly, Core::C2DSize(30, 10));
    struct Case
    {
        int x, y;
        bool hit;
    };
    // Black is opaque but too dark to hit, and x = 25 lies on clear ground. The other points are
    // one step outside the 30 × 10 area.
    for (const Case& c : {Case{5, 5, false}, Case{15, 5, true}, Case{25, 5, false}, Case{-1, 5, false},
                          Case{30, 5, false}, Case{15, 10, false}})
        EXPECT_EQ(source.graphics.HitTest(Core::C2DPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // Margins move the drawing but not the point.
    source.graphics.SetHMargin(5);
    // 30 + 2 × 5 = 40, which keeps the user space 30 wide.
    source.graphics.SetSize(Core::C2DSize(40, 10));
    // On screen the white square now covers x 15 to 24 and x = 12 shows black. The point still
    // hits because it is looked up without the margin, where white covers 10 to 19.
    EXPECT_TRUE(source.graphics.HitTest(Core::C2DPoint(12, 5)));
}

TEST(SVGSourceGraphicsTest, TransparencyOfOpaqueAntialiasedAndBrokenImages)
{
    {
        Source full("<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"blue\"/>", kNamespaceOnly,
                    Core::C2DSize(100, 50));
        EXPECT_FALSE(full.graphics.IsTransparent());
    }
    {
        // Column 100 is covered by half: its edge is smoothed.
        Source edge("<rect x=\"0\" y=\"0\" width=\"100.5\" height=\"50\" fill=\"blue\"/>",
                    kNamespaceOnly, Core::C2DSize(101, 50));
        EXPECT_TRUE(edge.graphics.IsTransparent());
    }
    {
        // The tag is left unclosed, so the document does not parse. The drawer then acts as if it
        // had no image: transparent, not hit, nothing drawn.
        Source broken("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"white\"", kNamespaceOnly,
                      Core::C2DSize(10, 10));
        EXPECT_TRUE(broken.graphics.IsTransparent());
        EXPECT_FALSE(broken.graphics.HitTest(Core::C2DPoint(5, 5)));
        EXPECT_EQ(broken.graphics.GetInnerGraphics().GetImage(), nullptr);
        Rendered rendered(broken.graphics);
        EXPECT_EQ(rendered.Pixel(5, 5), 0u);
    }
    {
        Source empty("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"white\"/>", kNamespaceOnly,
                     Core::C2DSize(0, 0));
        // Not even the origin lies inside an empty area.
        EXPECT_FALSE(empty.graphics.HitTest(Core::C2DPoint(0, 0)));
    }
}

TEST(SVGSourceGraphicsTest, FitToContentScalesNaturalSizeAndAddsMargins)
{
    CSVGSourceGraphics graphics;
    graphics.SetSource("<rect width=\"40\" height=\"20\"/>",
                       RootAttributes({{"xmlns", "http://www.w3.org/2000/svg"}, {"width", "40"}, {"height", "20"}}));
    graphics.SetScale(1.5);
    graphics.SetHMargin(2);
    graphics.SetVMargin(3);
    graphics.FitToContent();
    // 40 × 1.5 + 2 × 2 = 64 and 20 × 1.5 + 2 × 3 = 36. The inner drawer gets the scaled size
    // without the margins, 60 × 30.
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(64, 36));
    EXPECT_EQ(graphics.GetInnerGraphics().GetSize(), Core::C2DSize(60, 30));
}

TEST(SVGSourceGraphicsTest, HostileNumbersGiveEmptySizes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    for (double bad : {nan, huge, -huge})
    {
        // The bad number serves as scale and as both margins, so divisions and differences that
        // end in NaN or infinity are met as well.
        Source source(kRedRect, kNamespaceOnly, Core::C2DSize(100, 50), bad, bad, bad);
        EXPECT_EQ(source.Document().find("nan"), std::string::npos) << source.Document();
        EXPECT_EQ(source.Document().find("inf"), std::string::npos) << source.Document();
        // From here on nothing is asserted: fitting, drawing and hit testing just have to return.
        source.graphics.FitToContent();
        Rendered rendered(source.graphics);
        source.graphics.HitTest(Core::C2DPoint(1, 1));
    }
}

TEST(SVGGraphicsTest, DrawsImageStretchedToItsSize)
{
    CSVGGraphics graphics;
    graphics.SetImage(CreateSVGImageFromText("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                             "<rect width=\"10\" height=\"10\" fill=\"white\"/></svg>",
                                             0),
                      true);
    graphics.SetSize(Core::C2DSize(20, 40));
    Rendered rendered(graphics);
    // The square image is stretched by 2 across and by 4 down without keeping its proportions.
    // This last pixel is white only if both sides are filled.
    EXPECT_EQ(rendered.Pixel(19, 39), 0xFFFFFFFFu);
    EXPECT_FALSE(graphics.IsTransparent());
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(19, 39)));
    EXPECT_FALSE(graphics.SetOpacity(0.5));
}

} // namespace
} // namespace Orrin::Graphics
