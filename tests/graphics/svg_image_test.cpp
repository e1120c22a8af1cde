/*
 * Checks SVG documents from text and from files: their natural size, the inputs that are refused,
 * and the bitmaps rendered from them. Texts are parsed with a caller's current colour, rendered at
 * a scale into a bitmap context, and compared pixel by pixel as premultiplied 32-bit words. A
 * small holder releases each context. The last tests write documents to a temporary folder to show
 * that pictures outside the document are not loaded and that embedded ones are limited in pixels.
 */
#include "graphics/svg_image.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "graphics/core_graphics_utilities.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/svg_bitmap.h"
#include "tests/support/reference_image.h"

namespace Orrin::Graphics {
namespace {

std::string Fixture(const char* name)
{
    return Testing::FixturePath(std::string("graphics/svg/") + name);
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadFixture(const char* name)
{
    std::ifstream in(Fixture(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A rendered bitmap context, released at the end of the test.
struct Rendered
{
    // Takes over the context. Null is accepted, so a failed rendering can be held and then caught
    // by an assertion.
    explicit Rendered(CGContextRef context) : context(context) {}
    // A copy would release the same context a second time.
    Rendered(const Rendered&) = delete;
    Rendered& operator=(const Rendered&) = delete;
    ~Rendered()
    {
        if (context)
            CGContextRelease(context);
    }

    int Width() const { return GetNativeBitmapSize(context).width; }
    int Height() const { return GetNativeBitmapSize(context).height; }
    // Needs a context, which is why the tests assert it before they look at pixels.
    uint32_t Pixel(int x, int y) const
    {
        return static_cast<const uint32_t*>(GetNativeBitmapData(context))[y * Width() + x];
    }
    // Also true for a bitmap without pixels, so it says something only about one known to have a
    // size.
    bool AllPixelsAre(uint32_t value) const
    {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (Pixel(x, y) != value)
                    return false;
        return true;
    }

    CGContextRef context;
};

std::unique_ptr<IConstSVGImage> FromText(const std::string& text, int currentColor = 0)
{
    return std::unique_ptr<IConstSVGImage>(CreateSVGImageFromText(text.c_str(), currentColor));
}

// The size text goes into the root tag as it is, so it can hold any attributes, a viewBox
// included.
std::string Document(const char* size, const char* content)
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + ">" + content + "</svg>";
}

TEST(SVGImageTest, SizesArePixelsAtNinetySixDotsPerInch)
{
    const struct
    {
        const char* size;
        double width, height;
    } cases[] = {
        {"width=\"10.4\" height=\"10.6\"", 10.4, 10.6},
        {"width=\"1in\" height=\"0.5in\"", 96, 48},
        {"width=\"72pt\" height=\"2.54cm\"", 96, 96},
        {"viewBox=\"5 5 30 20\"", 30, 20},
        // Relative sizes fall back on the viewBox, and without one on 0.
        {"width=\"50%\" height=\"20\" viewBox=\"0 0 8 6\"", 8, 6},
        {"", 0, 0},
        {"width=\"50%\" height=\"50%\"", 0, 0},
    };
    // At 96 dots per inch, 72pt and 2.54cm are both one inch and so 96 pixels. Fractions such as
    // 10.4 are kept; rounding comes with rendering.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const auto image = FromText(Document(c.size, ""));
        ASSERT_TRUE(image);
        // librsvg keeps lengths in single precision.
        EXPECT_NEAR(image->GetWidth(), c.width, 1e-5);
        EXPECT_NEAR(image->GetHeight(), c.height, 1e-5);
    }
    std::unique_ptr<IConstSVGImage> file(CreateSVGImageFromFile(Fixture("viewbox_only.svg").c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetWidth(), 30);
    EXPECT_EQ(file->GetHeight(), 20);
}

TEST(SVGImageTest, BadInputGivesNull)
{
    EXPECT_EQ(CreateSVGImageFromText(nullptr, 0), nullptr);
    EXPECT_EQ(CreateSVGImageFromText("", 0), nullptr);
    EXPECT_EQ(CreateSVGImageFromText("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", 0), nullptr);
    EXPECT_EQ(CreateSVGImageFromText("not a document", 0), nullptr);
    EXPECT_EQ(CreateSVGImageFromText("<html/>", 0), nullptr);
    EXPECT_EQ(CreateSVGImageFromFile(nullptr), nullptr);
    EXPECT_EQ(CreateSVGImageFromFile(Fixture("malformed.svg").c_str()), nullptr);
    EXPECT_EQ(CreateSVGImageFromFile(Fixture("missing.svg").c_str()), nullptr);
    // The path names a folder, which exists but is no document.
    EXPECT_EQ(CreateSVGImageFromFile(Testing::FixturePath("graphics/svg").c_str()), nullptr);

    for (const char* name : {"malformed.svg", "missing.svg"})
    {
        // Starts as false, so reading true afterwards proves that the flag is written even when no
        // bitmap comes back.
        bool transparent = false;
        EXPECT_EQ(LoadSVGFileBitmap(Fixture(name).c_str(), &transparent, 1), nullptr);
        EXPECT_TRUE(transparent);
    }
    bool transparent = false;
    EXPECT_EQ(LoadSVGFileBitmap(nullptr, &transparent, 1), nullptr);
    EXPECT_TRUE(transparent);
}

TEST(SVGImageTest, RenderingStretchesToWholePixels)
{
    // Starts as true, so the false below has to come from the rendering.
    bool transparent = true;
    Rendered covered(LoadSVGFileBitmap(Fixture("covered.svg").c_str(), &transparent, 1));
    ASSERT_TRUE(covered.context);
    EXPECT_EQ(covered.Width(), 10);
    EXPECT_EQ(covered.Height(), 11);
    EXPECT_FALSE(transparent);
    // Covered edge to edge; unstretched, the last row would be 0.6 covered.
    EXPECT_TRUE(covered.AllPixelsAre(0xFF3366CCu));

    // Half the width lands on a pixel edge only when stretched by 10/10.4.
    const auto half = FromText(Document("width=\"10.4\" height=\"10.6\"", "<rect width=\"5.2\" height=\"10.6\"/>"));
    Rendered halfBitmap(RenderSVGImageBitmap(*half, &transparent, 1));
    ASSERT_TRUE(halfBitmap.context);
    EXPECT_TRUE(transparent);
    // Column 4 is fully black and column 5 fully clear, since 5.2 × 10 / 10.4 is exactly 5.
    // Unstretched, column 5 would be covered by 0.2.
    EXPECT_EQ(halfBitmap.Pixel(4, 10), 0xFF000000u);
    EXPECT_EQ(halfBitmap.Pixel(5, 0), 0u);

    // Rounded half away from zero: 2.5 × 3 = 7.5 gives 8.
    const auto small = FromText(Document("width=\"2.5\" height=\"2\"", ""));
    Rendered eight(RenderSVGImageBitmap(*small, nullptr, 3));
    ASSERT_TRUE(eight.context);
    EXPECT_EQ(eight.Width(), 8);
    EXPECT_EQ(eight.Height(), 6);
}

TEST(SVGImageTest, TransparencyIsReported)
{
    bool transparent = false;
    Rendered hole(LoadSVGFileBitmap(Fixture("hole.svg").c_str(), &transparent, 2));
    ASSERT_TRUE(hole.context);
    EXPECT_TRUE(transparent);
    // At scale 2 this is (5, 5) in the document, inside the hole, while the corner pixel is
    // covered.
    EXPECT_EQ(hole.Pixel(10, 10), 0u);
    EXPECT_EQ(hole.Pixel(0, 0), 0xFF3366CCu);
}

TEST(SVGImageTest, SizesOutOfRangeGiveNull)
{
    const auto ten = FromText(Document("width=\"10\" height=\"10\"", "<rect width=\"10\" height=\"10\"/>"));
    const auto none = FromText(Document("", "<rect width=\"10\" height=\"10\"/>"));
    const auto wide = FromText(Document("width=\"4000\" height=\"1\"", ""));
    const auto large = FromText(Document("width=\"900\" height=\"900\"", ""));
    // Documents that are themselves beyond the caps are refused as a whole.
    EXPECT_EQ(FromText(Document("width=\"40000\" height=\"1\"", "")), nullptr);
    // 9000 is well within the 32767 pixels cairo allows a side; it is the 81 million pixels that
    // are too many.
    EXPECT_EQ(FromText(Document("width=\"9000\" height=\"9000\"", "")), nullptr);
    EXPECT_EQ(FromText(Document("viewBox=\"0 0 1e9 1e9\"", "")), nullptr);
    // These documents parse, so it is the scale, or a missing natural size, that makes the result
    // impossible. Each case has to give null and still set the flag.
    const struct
    {
        const IConstSVGImage& image;
        double scale;
    } cases[] = {
        {*ten, 0.04}, // 0.4 rounds to 0
        {*ten, 0.0},
        {*ten, -1.0},
        {*ten, std::nan("")},
        {*ten, 1e300},
        {*none, 1.0},
        {*wide, 10.0},  // wider than cairo draws
        {*large, 10.0}, // 81 million pixels
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.image.GetWidth() << " at " << c.scale);
        bool transparent = false;
        EXPECT_EQ(RenderSVGImageBitmap(c.image, &transparent, c.scale), nullptr);
        EXPECT_TRUE(transparent);
    }
    bool transparent = false;
    EXPECT_EQ(LoadSVGFileBitmap(Fixture("huge.svg").c_str(), &transparent, 1), nullptr);
    EXPECT_TRUE(transparent);
    // Just above the scale that rounds to nothing.
    Rendered one(RenderSVGImageBitmap(*ten, &transparent, 0.05));
    ASSERT_TRUE(one.context);
    // 10 × 0.05 = 0.5 rounds away from zero to 1, where 0.04 above gave 0.4 and nothing.
    EXPECT_EQ(one.Width(), 1);
}

TEST(SVGImageTest, CurrentColorOfTextsIsTheCallersAndOfFilesBlack)
{
    const std::string text = ReadFixture("current_color.svg");
    // The colour has red in its lowest byte and the pixels have blue there: 0x123456 becomes red
    // 56, green 34, blue 12. The top byte is ignored, so 0x7F or 0xFF there does not change the
    // opaque result.
    const struct
    {
        int currentColor;
        uint32_t pixel;
    } cases[] = {
        {0x0000FF, 0xFFFF0000u},
        {0x00FF00, 0xFF00FF00u},
        {0xFF0000, 0xFF0000FFu},
        {int(0xFF0000FFu), 0xFFFF0000u},
        {0x7F123456, 0xFF563412u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.currentColor);
        const auto image = FromText(text, c.currentColor);
        ASSERT_TRUE(image);
        Rendered bitmap(RenderSVGImageBitmap(*image, nullptr, 1));
        ASSERT_TRUE(bitmap.context);
        EXPECT_EQ(bitmap.Pixel(0, 0), c.pixel);
        // The element's own colour holds.
        EXPECT_EQ(bitmap.Pixel(3, 1), 0xFF00FF00u);
    }
    // A nested document inherits the colour around it.
    const auto nested = FromText(Document("width=\"2\" height=\"1\"",
                                          "<rect width=\"1\" height=\"1\" fill=\"currentColor\"/>"
                                          "<g color=\"#00ff00\"><svg x=\"1\" width=\"1\" height=\"1\">"
                                          "<rect width=\"1\" height=\"1\" fill=\"currentColor\"/></svg></g>"),
                                 0x0000FF);
    ASSERT_TRUE(nested);
    Rendered nestedBitmap(RenderSVGImageBitmap(*nested, nullptr, 1));
    ASSERT_TRUE(nestedBitmap.context);
    EXPECT_EQ(nestedBitmap.Pixel(0, 0), 0xFFFF0000u);
    // The second rectangle takes the green of the group around its nested document, not the
    // caller's red.
    EXPECT_EQ(nestedBitmap.Pixel(1, 0), 0xFF00FF00u);

    Rendered file(LoadSVGFileBitmap(Fixture("current_color.svg").c_str(), nullptr, 1));
    ASSERT_TRUE(file.context);
    // Loading a file offers no colour to pass, so currentColor is black there.
    EXPECT_EQ(file.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(file.Pixel(3, 1), 0xFF00FF00u);
}

TEST(SVGImageTest, OpacityMultipliesPaintAlpha)
{
    // Half of 255 is about 128, and two halves multiply to about 64. The cases differ in where the
    // alpha is written: on the element, on the fill, or in the colour itself.
    const struct
    {
        const char* attributes;
        int alpha;
    } cases[] = {
        {"fill=\"#ff0000\" opacity=\"0.5\"", 128},
        {"fill=\"#ff0000\" fill-opacity=\"0.5\"", 128},
        {"fill=\"#ff000080\"", 128},
        {"fill=\"#ff0000\" opacity=\"0.5\" fill-opacity=\"0.5\"", 64},
        {"opacity=\"0.5\" fill=\"rgba(255,0,0,0.5)\"", 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const std::string rect = std::string("<rect width=\"4\" height=\"4\" ") + c.attributes + "/>";
        const auto image = FromText(Document("width=\"4\" height=\"4\"", rect.c_str()));
        ASSERT_TRUE(image);
        Rendered bitmap(RenderSVGImageBitmap(*image, nullptr, 1));
        ASSERT_TRUE(bitmap.context);
        EXPECT_NEAR(int(bitmap.Pixel(2, 2) >> 24), c.alpha, 1);
        // Pure red multiplied by its alpha equals the alpha, so the two channels have to agree
        // exactly even where rounding moves both.
        EXPECT_EQ(bitmap.Pixel(2, 2) >> 16 & 0xFF, bitmap.Pixel(2, 2) >> 24) << "red, premultiplied";
    }
}

TEST(SVGImageTest, GradientsMatchTheirReference)
{
    // A radial gradient whose focal point lies outside its circle, and linear
    // gradients padded, reflected and repeated.
    Rendered bitmap(LoadSVGFileBitmap(Fixture("gradients.svg").c_str(), nullptr, 1));
    ASSERT_TRUE(bitmap.context);
    // The reference has 64 × 64 pixels of 4 bytes, hence 256 bytes a row. Small differences of up
    // to 2 are tolerated.
    EXPECT_TRUE(Testing::MatchesReferenceImage("graphics/svg/gradients.png", GetNativeBitmapData(bitmap.context),
                                               64, 64, 256, 2));
}

TEST(SVGImageTest, DrawsInTheSurfacesUserSpaceAndKeepsItsState)
{
    CDIBBitmap bitmap(Core::C2DSize(16, 16), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    const auto image = FromText(Document("width=\"4\" height=\"4\"", "<rect width=\"4\" height=\"4\" fill=\"#0000ff\"/>"));
    ASSERT_TRUE(image);
    surface->GetTransform().Translate(4, 4);
    // Applied inside the translation: user x 0 to 4 lands on device 4 + 2 × 0 = 4 to 4 + 2 × 4 =
    // 12.
    surface->GetTransform().Scale(2, 2);
    DrawSVGImage(image.get(), *surface);
    // A null image draws nothing and is no error.
    DrawSVGImage(nullptr, *surface);
    // The surface's own transform and source are untouched: this fills user
    // (0, 0, 1, 1), device (4, 4, 2, 2), in red over the blue.
    surface->GetSource().SetRGB(1, 0, 0);
    surface->GetPath().Clear();
    surface->GetPath().Rectangle(0, 0, 1, 1);
    surface->FillPath();
    // Ends the drawing before the pixels are read.
    surface.reset();
    const uint32_t* pixels = static_cast<const uint32_t*>(bitmap.GetConstData());
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            const bool red = x >= 4 && x < 6 && y >= 4 && y < 6;
            // Red is tested first because it lies on top of the blue square. All other pixels must
            // still be clear.
            EXPECT_EQ(pixels[y * 16 + x], red ? 0xFFFF0000u : inside ? 0xFF0000FFu : 0u) << x << ", " << y;
        }
    }
}

// Writes a small opaque PNG and an SVG that refers to it beside each other.
class SVGExternalReferenceTest : public testing::Test
{
protected:
    // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
    // array. The picture is opaque red, which would show in the bitmaps below if it were loaded.
    void SetUp() override
    {
        char pattern[] = "/tmp/svg_references_XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_folder = pattern;
        cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
        cairo_t* cr = cairo_create(png);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(png, (m_folder + "/dot.png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(png);
    }

    // rmdir takes an empty folder only, so both files are removed first. Removing the SVG fails
    // harmlessly when a test wrote none.
    void TearDown() override
    {
        std::remove((m_folder + "/dot.png").c_str());
        std::remove((m_folder + "/image.svg").c_str());
        rmdir(m_folder.c_str());
    }

    // Overwrites the same file on each call, so one document has to be loaded before the next is
    // written. It lies beside dot.png, where a relative reference would find it. The temporary
    // stream closes at the end of its statement, so the file is complete when the path is
    // returned.
    std::string WriteSVG(const std::string& href)
    {
        const std::string path = m_folder + "/image.svg";
        std::ofstream(path) << Document("width=\"4\" height=\"4\"",
                                        ("<image width=\"4\" height=\"4\" href=\"" + href + "\"/>").c_str());
        return path;
    }

    std::string m_folder;
};

TEST_F(SVGExternalReferenceTest, NothingIsFetched)
{
    // The first two name the existing picture, once relative to the document and once by its full
    // path. The third goes to a port of the local machine.
    for (const std::string& href : {std::string("dot.png"), "file://" + m_folder + "/dot.png",
                                     std::string("http://127.0.0.1:9/dot.png")})
    {
        SCOPED_TRACE(href);
        bool transparent = false;
        Rendered bitmap(LoadSVGFileBitmap(WriteSVG(href).c_str(), &transparent, 1));
        // The reference does not make the document fail: a bitmap still comes back, with the
        // picture left out.
        ASSERT_TRUE(bitmap.context);
        EXPECT_TRUE(transparent);
        EXPECT_TRUE(bitmap.AllPixelsAre(0));
    }
    // The same picture inside the document is drawn.
    Rendered embedded(LoadSVGFileBitmap(WriteSVG("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1"
                                                "PeAAAABmJLR0QA/wD/AP+gvaeTAAAADElEQVQImWP4z8AAAAMBAQCc479ZAAAAAElFTkSuQmCC")
                                           .c_str(),
                                       nullptr, 1));
    ASSERT_TRUE(embedded.context);
    // This shows that image elements do draw, so the empty bitmaps above come from the references
    // and not from the element.
    EXPECT_EQ(embedded.Pixel(1, 1), 0xFFFF0000u);
}

// Turns three bytes at a time into a 24-bit group and cuts it into four digits of 6 bits. A last
// group of n bytes gives n + 1 digits and is filled up with '='. The single byte 0x41 makes the
// group 0x410000, the digits 16, 16 and thus "QQ==".
std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended over the bits
        // already in the group. Missing bytes count as 0.
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? uint8_t(bytes[i + k]) : 0u);
        // The shifts are 18, 12, 6 and 0, so the highest bits come first.
        for (size_t k = 0; k < 4; ++k)
            text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// A PNG of one-bit black pixels: small as a file, huge as pixels.
std::string BlackPNG(int width, int height)
{
    // A new surface starts with all bits 0, so nothing has to be drawn. At one bit a pixel even
    // 8193 × 8193 takes only about 8 MB here.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
    std::string bytes;
    // The callback may be called with several pieces and appends each to the string given as its
    // closure.
    cairo_surface_write_to_png_stream(
        image,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(image);
    return bytes;
}

TEST_F(SVGExternalReferenceTest, EmbeddedImagesMeetThePixelCapsOfImageFiles)
{
    // 8193 × 8193 is just over 2^26 pixels: a few kilobytes of PNG that would
    // decode into hundreds of megabytes; 4000 × 4000 is below.
    const struct
    {
        // 8193 × 8193 is 67,125,249 pixels against a cap of 67,108,864, and 4000 × 4000 is 16
        // million. The tiny case shows that this kind of PNG is drawn at all.
        int width, height;
        bool drawn;
    } cases[] = {{16, 16, true}, {8193, 8193, false}, {4000, 4000, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::string href = "data:image/png;base64," + Base64(BlackPNG(c.width, c.height));
        Rendered bitmap(LoadSVGFileBitmap(WriteSVG(href).c_str(), nullptr, 1));
        ASSERT_TRUE(bitmap.context);
        // A picture over the cap is left out and its place stays clear, while the document still
        // renders. One within it shows as opaque black, scaled down to 4 × 4.
        EXPECT_EQ(bitmap.Pixel(0, 0), c.drawn ? 0xFF000000u : 0u);
    }
}

} // namespace
} // namespace Orrin::Graphics
