/*
 * Runs short AngelScript snippets against the "Orn::Graphics" module and checks what they did
 * through cairo: by reading back pixels, by asking the cairo context for its matrix, line width or
 * operator, or by comparing text the script returns. The fixture makes a canvas's draw surface the
 * current one, which is where the scripts' GetCurrentContext() gets its context. Canvas state
 * lasts from one script to the next within a test, so the tests erase, clear the path or reset the
 * matrix between steps. Several tests swap or destroy the current surface while script globals
 * still hold handles to it; the surface must be unset before it is destroyed. Both suites are
 * instantiated over a bool, so each test runs twice.
 */
#include "script/gui/graphics_script_api.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "graphics/cairo_draw_surface.h"
#include "graphics/current_draw_surface.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/script/script_test_support.h"
#include "tests/support/reference_image.h"

// cairo keeps the fontconfig patterns of its toy font faces in caches that
// only a reset of its static data would empty; fontconfig also keeps what it
// reads in a form the leak checker cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker finds this hook by its C name, hence extern "C". A "leak:" line hides
    // reports whose allocation stack has a frame matching the text after the colon.
    return "leak:libfontconfig.so\n";
}

namespace Orrin::Graphics {
namespace {

// Colours are written as CAIRO_FORMAT_ARGB32 stores them: one native-endian 32-bit word, alpha in
// the top byte, colour premultiplied by alpha. With alpha 0xFF the premultiplication changes
// nothing, so these compare directly with CCanvas::Pixel().
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// What a canvas paints on: a draw surface over a 100 × 100 image surface.
class CCanvas
{
public:
    // The new image starts out fully transparent, so an untouched pixel reads 0.
    CCanvas()
    {
        m_image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
        cairo_t* cr = cairo_create(m_image);
        m_surface = std::make_unique<CairoDrawSurface>(cr);
        // Gives up the constructor's own reference. Cairo() goes on using the context later, so
        // this relies on the draw surface holding a reference of its own.
        cairo_destroy(cr);
    }
    ~CCanvas()
    {
        // Released by hand so that the draw surface and its context go before the image reference
        // is dropped; left to the member's own destructor, it would go after.
        m_surface.reset();
        cairo_surface_destroy(m_image);
    }
    // m_image is one owned reference kept in a bare pointer; two objects sharing it would both
    // release it.
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    IDrawSurface* Surface() { return m_surface.get(); }
    cairo_t* Cairo() { return m_surface->GetCairoContext(); }
    // Returns the raw ARGB word. There is no bounds check, so x and y must both lie in 0 to 99.
    uint32_t Pixel(int x, int y)
    {
        // cairo may hold back drawing; the flush completes it before the memory is read directly.
        cairo_surface_flush(m_image);
        // The stride counts bytes, so the row offset is added to the byte pointer and the cast to
        // 32-bit pixels comes after. With a stride of 400, Pixel(5, 2) reads at byte 2 * 400 + 5 *
        // 4 = 820.
        const auto* row = cairo_image_surface_get_data(m_image) + y * cairo_image_surface_get_stride(m_image);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    // Pixels that are not transparent in the columns [x0, x1).
    int InkedPixels(int x0, int x1)
    {
        int count = 0;
        // Covers the full height of the image. Callers keep x0 and x1 within 0 to 100, as Pixel()
        // does not check.
        for (int y = 0; y < 100; ++y)
            for (int x = x0; x < x1; ++x)
                count += Pixel(x, y) != 0;
        return count;
    }
    // Makes the pixels transparent again through a context of its own. The canvas's context keeps
    // its source, mask, path, matrix and operator, so a test that needs those reset must do it
    // separately.
    void Erase()
    {
        cairo_t* cr = cairo_create(m_image);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
    }

private:
    cairo_surface_t* m_image;
    std::unique_ptr<CairoDrawSurface> m_surface;
};

// A skin engine with the "Orn::Graphics" module while a canvas is painting:
// its surface is the current draw surface.
class GraphicsScriptAPI : public AngelScriptEngine::Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        // The base sets up first, because the lines below already use the engine.
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterModule("Orn::Graphics"));
        // Script globals live as long as the built module, not just one Run(), so a test can store
        // a handle in one script and use it in a later one after the surface has changed. cur() is
        // a shorthand the test scripts rely on. The section names the module's types, so the
        // module has to be registered before this is built.
        ASSERT_TRUE(engine.AddScriptSection("helpers",
                                            "Orn::Graphics::Context@ kept;\n"
                                            "Orn::Graphics::DrawPattern@ keptPattern;\n"
                                            "Orn::Graphics::DrawFont@ keptFont;\n"
                                            "Orn::Graphics::Context@ cur() { return Orn::Graphics::GetCurrentContext(); }\n",
                                            nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
        // From here on cur() gives scripts a context for the canvas. The former surface is
        // remembered for TearDown().
        m_previous = SetCurrentDrawSurface(canvas.Surface());
    }
    void TearDown() override
    {
        // The base tears down while the canvas and its draw surface still exist. The current
        // surface is put back afterwards, before the canvas member is destroyed, so that the
        // global pointer is not left on a dead surface.
        ScriptEngineTest::TearDown();
        SetCurrentDrawSurface(m_previous);
    }

    // False when the script raised an exception; the hostile value tests depend on that.
    bool Run(const std::string& script) { return engine.ExecuteScript(script.c_str(), nullptr); }
    // Runs the script as a function body and gives the text it returns, which lets one comparison
    // cover several facts gathered in the script.
    std::string Text(const std::string& script) { return AngelScriptEngine::Testing::EvaluateText(engine, script); }

    CCanvas canvas;

private:
    // Stays null if an ASSERT ends SetUp() before the swap; TearDown() then leaves no surface
    // current.
    IDrawSurface* m_previous = nullptr;
};

// Quarter turns have to give whole matrix entries. Plain cos(M_PI / 2) is about 6e-17 rather than
// 0, so a rotation that merely converts degrees to radians would fail the exact cases.
TEST_P(GraphicsScriptAPI, TransformsAndSettingsReachTheSurfaceExactly)
{
    // About 0.866 and 0.5. A turn by 30 degrees gives xx = cos, yx = sin, xy = -sin and yy = cos;
    // 390 degrees has to give the same.
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const struct
    {
        const char* angle;
        double xx, yx, xy, yy;
        // True for multiples of 90 degrees, compared with ==; the others are compared within
        // 1e-12. The == comparison accepts -0.0 for 0.
        bool exact;
    } cases[] = {
        {"90", 0, 1, -1, 0, true},       {"450", 0, 1, -1, 0, true},    {"-270", 0, 1, -1, 0, true},
        {"180", -1, 0, 0, -1, true},     {"-180", -1, 0, 0, -1, true},  {"270", 0, -1, 1, 0, true},
        {"-90", 0, -1, 1, 0, true},      {"360", 1, 0, 0, 1, true},     {"0", 1, 0, 0, 1, true},
        {"-720", 1, 0, 0, 1, true},      {"30", c30, s30, -s30, c30, false}, {"390", c30, s30, -s30, c30, false},
    };
    for (const auto& c : cases)
    {
        // Rotate() multiplies onto the current matrix, so without this each case would add to the
        // turns before it.
        cairo_identity_matrix(canvas.Cairo());
        ASSERT_TRUE(Run(std::string("cur().transform.Rotate(") + c.angle + ");")) << c.angle;
        cairo_matrix_t m;
        cairo_get_matrix(canvas.Cairo(), &m);
        if (c.exact)
        {
            EXPECT_EQ(m.xx, c.xx) << c.angle;
            EXPECT_EQ(m.yx, c.yx) << c.angle;
            EXPECT_EQ(m.xy, c.xy) << c.angle;
            EXPECT_EQ(m.yy, c.yy) << c.angle;
        }
        else
        {
            EXPECT_NEAR(m.xx, c.xx, 1e-12) << c.angle;
            EXPECT_NEAR(m.yx, c.yx, 1e-12) << c.angle;
            EXPECT_NEAR(m.xy, c.xy, 1e-12) << c.angle;
            EXPECT_NEAR(m.yy, c.yy, 1e-12) << c.angle;
        }
        // A rotation about the origin must not bring in a translation.
        EXPECT_EQ(m.x0, 0);
        EXPECT_EQ(m.y0, 0);
    }

    cairo_identity_matrix(canvas.Cairo());
    // The order matters: translating first leaves the offset at (3, 4), since the later scale acts
    // inside the moved system. Scaling first would give (2 * 3, 5 * 4) = (6, 20).
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur(); c.transform.Translate(3, 4); c.transform.Scale(2, 5);"
                    "c.settings.lineWidth = 3.5; c.settings.blendMode = Orn::Graphics::kDrawOpDifference;"));
    cairo_matrix_t m;
    cairo_get_matrix(canvas.Cairo(), &m);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.yy, 5);
    EXPECT_EQ(m.x0, 3);
    EXPECT_EQ(m.y0, 4);
    EXPECT_EQ(cairo_get_line_width(canvas.Cairo()), 3.5);
    EXPECT_EQ(cairo_get_operator(canvas.Cairo()), CAIRO_OPERATOR_DIFFERENCE);
}

// A single Rectangle() serves both the stroke and the fill, so StrokePath() and FillPath() must
// leave the path in place. The blue fill after Clear() must then find nothing to fill.
TEST_P(GraphicsScriptAPI, StrokingThenFillingDrawsBothAndClearEmptiesThePath)
{
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur();"
                    "c.settings.lineWidth = 2;"
                    "c.path.Rectangle(10, 10, 20, 20);"
                    "c.source.SetRGB(1, 0, 0); c.StrokePath();"
                    "c.source.SetRGB(0, 1, 0); c.FillPath();"
                    "c.path.Clear();"
                    "c.source.SetRGB(0, 0, 1); c.FillPath();"));
    // The stroke covers 9 to 11 around each edge, the fill 10 to 30.
    EXPECT_EQ(canvas.Pixel(9, 20), kRed);
    // Column 30 spans 30 to 31: inside the stroke's outer half and just past the fill.
    EXPECT_EQ(canvas.Pixel(30, 20), kRed);
    // Column 10 was stroked red too, but the later fill covers the stroke's inner half.
    EXPECT_EQ(canvas.Pixel(10, 20), kGreen);
    // Would be blue if Clear() had left the rectangle in the path.
    EXPECT_EQ(canvas.Pixel(20, 20), kGreen);
    EXPECT_EQ(canvas.Pixel(5, 5), 0u);
}

// Arc() runs through growing angles, which is clockwise on screen as y grows downwards.
// ArcNegative() from 0 to 90 runs the other way, from 0 down to -270, and so covers the three
// quadrants that Arc() leaves out.
TEST_P(GraphicsScriptAPI, ArcsTakeDegreesAndTurnEitherWay)
{
    // Samples in the quadrants right-below, left-below, left-above and
    // right-above the centre (y grows downwards).
    const int samples[][2] = {{55, 55}, {44, 55}, {44, 44}, {55, 44}};
    const struct
    {
        const char* call;
        // In the order of the samples above.
        bool filled[4];
    } cases[] = {
        {"Arc(50, 50, 10, 0, 90)", {true, false, false, false}},
        {"ArcNegative(50, 50, 10, 0, 90)", {false, true, true, true}},
        {"Arc(50, 50, 10, 180, 270)", {false, false, true, false}},
    };
    for (const auto& c : cases)
    {
        // The cases share one canvas, so a slice from the case before would count as filled.
        canvas.Erase();
        // Starting at the centre makes the arc's first point join it with a line, and Close()
        // brings the outline back, so the fill is a pie slice rather than the segment between arc
        // and chord.
        ASSERT_TRUE(Run(std::string("Orn::Graphics::Context@ c = cur(); c.source.SetRGB(1, 1, 1);"
                                    "c.path.MoveTo(50, 50); c.path.") +
                        c.call + "; c.path.Close(); c.FillPath(); c.path.Clear();"))
            << c.call;
        // The sample pixels have their centres 5.5 from the circle's centre on both axes, about
        // 7.8 away and so well inside the radius of 10. Antialiased edges therefore do not reach
        // them.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(canvas.Pixel(samples[i][0], samples[i][1]) != 0, c.filled[i]) << c.call << " sample " << i;
        // Nothing outside the circle.
        EXPECT_EQ(canvas.Pixel(62, 62), 0u) << c.call;
    }
}

// With no mask set, PaintWithMask() has to cover the whole canvas like Paint(). A mask set between
// SaveState() and RestoreState() stays in force afterwards, unlike the source.
TEST_P(GraphicsScriptAPI, PaintWithMaskPaintsLikePaintUntilAMaskOutlivesRestoreState)
{
    ASSERT_TRUE(Run("cur().source.SetRGB(1, 0, 0); cur().PaintWithMask();"));
    EXPECT_EQ(canvas.Pixel(0, 0), kRed);
    EXPECT_EQ(canvas.Pixel(99, 99), kRed);

    // The mask is no part of the saved state.
    canvas.Erase();
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur(); c.SaveState(); c.mask.SetRGBA(0, 0, 0, 0.5);"
                    "c.RestoreState(); c.source.SetRGB(1, 0, 0); c.PaintWithMask();"));
    // The top byte is alpha: opaque red through a mask of 0.5 gives 0.5 * 255 = 127.5, hence 128
    // with a tolerance of 1. Had RestoreState() dropped the mask, this would read 255.
    EXPECT_NEAR(double(canvas.Pixel(50, 50) >> 24), 128, 1);

    // A pattern selected as mask stays in use after the script let go of it.
    canvas.Erase();
    // The pattern's handle is a temporary, gone by the end of its statement. The mask of 0.5 from
    // the script before is still set here, as Erase() touches just the pixels; if the new, fully
    // transparent mask did not hold, red would show at half or full strength.
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur(); c.SaveState(); c.patterns.NewRGBA(0, 0, 0, 0).SelectAsMask();"
                    "c.RestoreState(); c.source.SetRGB(1, 0, 0); c.PaintWithMask();"));
    EXPECT_EQ(canvas.Pixel(50, 50), 0u);
}

// SetBitmap(b, x, y) names the bitmap point that lands on the origin, so canvas pixel (px, py)
// shows bitmap pixel (px + x, py + y).
TEST_P(GraphicsScriptAPI, SetBitmapPutsTheBitmapPointAtTheOrigin)
{
    // Two neighbouring pixels are marked, (10, 5) red and (11, 5) blue, to tell the direction of
    // the shift. FillPath() keeps the path, so without the Clear() between them the blue fill
    // would paint over the red pixel too.
    ASSERT_TRUE(Run("Orn::Graphics::Bitmap@ b = Orn::Graphics::CreateBitmap(20, 20);"
                    "Orn::Graphics::Context@ bc = b.BuildContext();"
                    "bc.source.SetRGB(1, 0, 0); bc.path.Rectangle(10, 5, 1, 1); bc.FillPath(); bc.path.Clear();"
                    "bc.source.SetRGB(0, 0, 1); bc.path.Rectangle(11, 5, 1, 1); bc.FillPath();"
                    "cur().source.SetBitmap(b, 10, 5); cur().Paint();"));
    EXPECT_EQ(canvas.Pixel(0, 0), kRed);
    EXPECT_EQ(canvas.Pixel(1, 0), kBlue);
    // Shows bitmap pixel (10, 6), which was not painted. The next check, at column 15, falls on
    // bitmap column 25, past the width of 20.
    EXPECT_EQ(canvas.Pixel(0, 1), 0u);
    // Without extend nothing shows past the bitmap's edge.
    EXPECT_EQ(canvas.Pixel(15, 0), 0u);

    // A bitmap without pixels: the source turns transparent black, the mask
    // goes, so painting through it covers everything.
    canvas.Erase();
    // CreateBitmap(0, 10) still returns a handle, not null. The mask is first made fully
    // transparent, which would block the green paint entirely; green in both corners shows that
    // setting the empty bitmap removed that mask.
    ASSERT_TRUE(Run("Orn::Graphics::Bitmap@ empty = Orn::Graphics::CreateBitmap(0, 10);"
                    "Orn::Graphics::Context@ c = cur(); c.source.SetRGB(1, 0, 0); c.source.SetBitmap(empty); c.Paint();"
                    "c.mask.SetRGBA(0, 0, 0, 0); c.mask.SetBitmap(empty, 1, 1);"
                    "c.source.SetRGB(0, 1, 0); c.PaintWithMask();"));
    EXPECT_EQ(canvas.Pixel(0, 0), kGreen);
    EXPECT_EQ(canvas.Pixel(99, 99), kGreen);
}

// A size that is zero or negative in either direction gives a bitmap object whose width and height
// both read 0: "10, 0" reports 0x0, not 10x0. BuildContext() then returns null and SaveImageFile()
// returns false, neither of them raising an exception.
TEST_P(GraphicsScriptAPI, BitmapsWithoutPixelsReadZeroAndGiveNoContext)
{
    const struct
    {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"0, 10", "0x0 none unsaved"},
        {"10, 0", "0x0 none unsaved"},
        {"-3, 4", "0x0 none unsaved"},
        {"3, 4", "3x4 context saved"},
        {"3, 4, Orn::Graphics::k8Bits", "3x4 context saved"},
        {"3, 4, Orn::Graphics::k24Bits", "3x4 context saved"},
    };
    Orrin::Testing::CScopedTempDirectory directory;
    // The script joins size, context and save result into one line, so each case needs a single
    // comparison. No case expects "null": CreateBitmap() has to return an object even for unusable
    // sizes.
    for (const auto& c : cases)
        EXPECT_EQ(Text(std::string("Orn::Graphics::Bitmap@ b = Orn::Graphics::CreateBitmap(") + c.arguments +
                       "); if (b is null) return \"null\";"
                       "return \"\" + b.width + \"x\" + b.height + (b.BuildContext() is null ? \" none\" : \" context\")"
                       " + (Orn::Graphics::SaveImageFile(b, \"" +
                       directory / "b.png" + "\") ? \" saved\" : \" unsaved\");"),
                  c.expected)
            << c.arguments;
}

// Loading covers an empty path, an absent file and a file that does not decode, which must all
// give null, then three formats. Saving writes PNG data whatever the name ends in.
TEST_P(GraphicsScriptAPI, ImageFilesLoadByExtensionAndSaveAsPNGWhateverTheExtension)
{
    const struct
    {
        std::string path;
        const char* expected;
    } loads[] = {
        {"", "null"},
        {Orrin::Testing::FixturePath("graphics/images/missing.png"), "null"},
        {Orrin::Testing::FixturePath("graphics/images/not_png.png"), "null"},
        {Orrin::Testing::FixturePath("graphics/images/rgb_opaque.png"), "2x1"},
        {Orrin::Testing::FixturePath("graphics/images/blue_4x3.jpg"), "4x3"},
        {Orrin::Testing::FixturePath("graphics/svg/viewbox_only.svg"), "30x20"},
    };
    // The script also asks for a context, so a loaded bitmap has to be one that can be drawn on,
    // not merely one with a size.
    for (const auto& load : loads)
        EXPECT_EQ(Text("Orn::Graphics::Bitmap@ b = Orn::Graphics::LoadImageFile(\"" + load.path +
                       "\"); if (b is null) return \"null\"; if (b.BuildContext() is null) return \"no context\";"
                       "return \"\" + b.width + \"x\" + b.height;"),
                  load.expected)
            << load.path;

    Orrin::Testing::CScopedTempDirectory directory;
    // Ends inside the open quote of the file name; each use appends the path and the rest of the
    // statement.
    const std::string save = "Orn::Graphics::Bitmap@ b = Orn::Graphics::CreateBitmap(4, 3);"
                             "Orn::Graphics::Context@ c = b.BuildContext(); c.source.SetRGB(1, 0, 0); c.Paint();"
                             "return Orn::Graphics::SaveImageFile(b, \"";
    for (const char* name : {"red.jpg", "red.png", "red"})
    {
        // The / binds tighter than the +, so directory / name is joined into a path first and then
        // added to the script text.
        ASSERT_EQ(Text(save + directory / name + "\") ? \"saved\" : \"failed\";"), "saved") << name;
        // Read back with cairo's PNG reader, which fails on other formats; that is what proves
        // "red.jpg" and "red" hold PNG data.
        cairo_surface_t* image = cairo_image_surface_create_from_png((directory / name).c_str());
        // cairo reports a failed load through the status of the surface it returns, not through a
        // null pointer, so this must be checked before the size and pixels are used.
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << name;
        EXPECT_EQ(cairo_image_surface_get_width(image), 4);
        EXPECT_EQ(cairo_image_surface_get_height(image), 3);
        cairo_surface_flush(image);
        EXPECT_EQ(*reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image)), kRed) << name;
        cairo_surface_destroy(image);
    }
    // A folder that does not exist makes SaveImageFile() return false; the script still runs to
    // its end.
    EXPECT_EQ(Text(save + directory / "no/such/folder.png" + "\") ? \"saved\" : \"failed\";"), "failed");
}

// A pattern belongs to the context that created it. "red" comes from the bitmap's context, so
// selecting it changes the bitmap's source and leaves the canvas's blue source alone.
TEST_P(GraphicsScriptAPI, PatternsActOnTheSurfaceThatMadeThemOnly)
{
    ASSERT_TRUE(Run("Orn::Graphics::Bitmap@ b = Orn::Graphics::CreateBitmap(10, 10);"
                    "Orn::Graphics::Context@ bc = b.BuildContext();"
                    "Orn::Graphics::Context@ c = cur();"
                    "c.source.SetRGB(0, 0, 1);"
                    "Orn::Graphics::DrawPattern@ red = bc.patterns.NewRGB(1, 0, 0);"
                    "red.SelectAsSource();"
                    "c.path.Rectangle(0, 0, 10, 10); c.FillPath(); c.path.Clear();"
                    "bc.Paint();"
                    // Shows the bitmap at (20, 0).
                    "c.source.SetBitmap(b, -20, 0); c.path.Rectangle(20, 0, 10, 10); c.FillPath(); c.path.Clear();"
                    // A gradient across x 40 to 60, padded beyond.
                    "Orn::Graphics::GradientDrawPattern@ g = c.patterns.NewLinearGradient(40, 0, 60, 0);"
                    "g.AddColorStopRGB(0, 1, 0, 0); g.AddColorStopRGBA(1, 0, 0, 1, 1); g.SetExtend(Orn::Graphics::kExtendPad);"
                    "g.SelectAsSource(); c.path.Rectangle(30, 20, 40, 10); c.FillPath(); c.path.Clear();"));
    // Blue, as the canvas's source was not replaced by "red"; the bitmap painted red appears at
    // (20, 0), because bitmap point (-20, 0) was put at the origin.
    EXPECT_EQ(canvas.Pixel(5, 5), kBlue);
    EXPECT_EQ(canvas.Pixel(25, 5), kRed);
    EXPECT_EQ(canvas.Pixel(32, 25), kRed);
    EXPECT_EQ(canvas.Pixel(65, 25), kBlue);
    // The centre of column 50 lies at (50.5 - 40) / 20 = 0.525 of the gradient, so red is near 121
    // and blue near 134. Requiring more than 0x40 (64) of each leaves room for rounding.
    const uint32_t middle = canvas.Pixel(50, 25);
    EXPECT_GT((middle >> 16) & 0xFF, 0x40u);
    EXPECT_GT(middle & 0xFF, 0x40u);
    EXPECT_EQ(Text("Orn::Graphics::DrawPatternFactory@ f = cur().patterns;"
                   "return (f.NewRGBA(1, 0, 0, 0.5) is null ? \"null\" : \"rgba\") + "
                   "(f.NewRadialGradient(0, 0, 1, 0, 0, 5) is null ? \" null\" : \" radial\");"),
              "rgba radial");
}

// The default measure is the typographic line, so its height is the same for "a" and "Ag", while
// kTextBoundaries follows the ink and gives "Ag" more height. The origin's y is negative because
// the box starts above the baseline.
TEST_P(GraphicsScriptAPI, TextMeasuresItsTypographicLineAndDraws)
{
    // Each word of the result stands for one group of conditions; a "?" or "differ" in the failure
    // message tells which group broke.
    EXPECT_EQ(Text("Orn::Graphics::DrawFont@ f = cur().font;"
                   "f.SelectFontFace(\"DejaVu Sans\"); f.SetFontSize(20);"
                   "Orn::Graphics::XYCoordinates a = f.GetTextSize(\"a\");"
                   "Orn::Graphics::XYCoordinates ag = f.GetTextSize(\"Ag\");"
                   "Orn::Graphics::Rectangle ea = f.GetTextExtents(\"a\");"
                   "Orn::Graphics::Rectangle eag = f.GetTextExtents(\"Ag\", Orn::Graphics::kTextAsTypographicLine);"
                   "Orn::Graphics::XYCoordinates ia = f.GetTextSize(\"a\", Orn::Graphics::kTextBoundaries);"
                   "Orn::Graphics::XYCoordinates iag = f.GetTextSize(\"Ag\", Orn::Graphics::kTextBoundaries);"
                   "return (a.y == ag.y && a.y == ea.size.y ? \"line\" : \"differ\")"
                   " + (ea.origin.y == eag.origin.y && ea.origin.y < 0 ? \" above\" : \" ?\")"
                   " + (iag.y > ia.y && ia.y < a.y ? \" ink\" : \" ?\")"
                   " + (ag.x > a.x && a.x > 0 ? \" wider\" : \" ?\");"),
              "line above ink wider");

    // Draws the same text in two ways, directly at the current point in the left half and as
    // outlines added to the path and filled in the right half. The two halves are counted
    // separately.
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur(); c.font.SetFontSize(20); c.source.SetRGB(0, 0, 0);"
                    "c.path.MoveTo(5, 60); c.WriteText(\"Ag\"); c.path.Clear();"
                    "c.path.MoveTo(55, 60); c.path.Text(\"Ag\"); c.FillPath(); c.path.Clear();"));
    // A low bound on purpose-free detail such as hinting: the exact number of inked pixels depends
    // on the font and its rendering, so the check asks just for clearly visible text.
    EXPECT_GT(canvas.InkedPixels(0, 50), 20);
    EXPECT_GT(canvas.InkedPixels(50, 100), 20);
}

// A context borrowed from the current surface works while that surface is current. It goes inert
// when another one, or none, takes its place, and works again once its surface returns.
TEST_P(GraphicsScriptAPI, ContextsAndPatternsOfGoneSurfacesDoNothing)
{
    // No canvas painting: no context.
    SetCurrentDrawSurface(nullptr);
    EXPECT_EQ(Text("return Orn::Graphics::GetCurrentContext() is null ? \"null\" : \"context\";"), "null");
    SetCurrentDrawSurface(canvas.Surface());

    // A borrowed context and a pattern kept past the canvas's painting.
    ASSERT_TRUE(Run("@kept = cur(); @keptPattern = cur().patterns.NewRGB(1, 0, 0);"));
    auto other = std::make_unique<CCanvas>();
    // The first canvas still exists but is no longer current, which is already enough to make the
    // kept handles inert.
    SetCurrentDrawSurface(other->Surface());
    // Uses the kept handles in many ways, then paints the current canvas with whatever source it
    // has. If keptPattern had acted on the current surface instead of its own, that paint would
    // come out red.
    const std::string useKept = "kept.source.SetRGB(1, 0, 0); kept.Paint(); kept.path.Rectangle(0, 0, 5, 5);"
                                "kept.FillPath(); kept.WriteText(\"a\"); kept.transform.Rotate(90);"
                                "kept.font.GetTextSize(\"a\"); kept.SaveState(); kept.RestoreState();"
                                "keptPattern.SelectAsSource(); keptPattern.SelectAsMask(); cur().Paint();"
                                "return kept.patterns.NewRGB(0, 1, 0) is null ? \"inert\" : \"live\";";
    EXPECT_EQ(Text(useKept), "inert");
    // The kept context's Paint() and FillPath() must not have reached the first canvas either.
    EXPECT_EQ(canvas.Pixel(0, 0), 0u);
    // The other canvas kept its own (black) source and has no mask.
    EXPECT_EQ(other->Pixel(0, 0), 0xFF000000u);
    // Gone for good: still nothing happens, and nothing is touched.
    SetCurrentDrawSurface(nullptr);
    // Destroyed after the current surface was unset, so that pointer does not dangle.
    other.reset();
    // With no current surface cur() returns null and calling Paint() on it would raise an
    // exception, so the script is cut just before its first "cur()" and given a new ending.
    EXPECT_EQ(Text("keptPattern.SetExtend(Orn::Graphics::kExtendRepeat);" + useKept.substr(0, useKept.find("cur()")) +
                   "return \"inert\";"),
              "inert");
    SetCurrentDrawSurface(canvas.Surface());
    // Current again: the kept context draws.
    ASSERT_TRUE(Run("kept.source.SetRGB(0, 1, 0); kept.Paint();"));
    // The handle itself was never replaced; making its surface current again was enough to revive
    // it.
    EXPECT_EQ(canvas.Pixel(0, 0), kGreen);
}

// A context built from a bitmap owns a share of its surface, and so do the patterns and factories
// made from it. Handles are dropped in the script while one dependent object is kept and then
// used.
TEST_P(GraphicsScriptAPI, OwnedSurfacesLiveAsLongAsTheirContextsAndPatterns)
{
    // The bitmap goes first, then the context: the pattern keeps the surface.
    EXPECT_EQ(Text("Orn::Graphics::DrawPattern@ p;"
                   "Orn::Graphics::Context@ c = Orn::Graphics::CreateBitmap(4, 4).BuildContext();"
                   "c.source.SetRGB(1, 0, 0); c.Paint();"
                   "@p = c.patterns.NewRGB(0, 1, 0);"
                   "@c = null;"
                   "p.SelectAsSource(); p.SelectAsMask(); p.SetFilter(Orn::Graphics::kFilterNearest);"
                   "return \"done\";"),
              "done");
    // A factory kept past its context keeps the surface, and still makes.
    EXPECT_EQ(Text("Orn::Graphics::DrawPatternFactory@ f;"
                   "{ Orn::Graphics::Context@ c = Orn::Graphics::CreateBitmap(4, 4).BuildContext(); @f = c.patterns; }"
                   "return (f.NewRGB(1, 0, 0) is null ? \"null\" : \"pattern\")"
                   " + (f.NewLinearGradient(0, 0, 1, 1) is null ? \" null\" : \" pattern\");"),
              "pattern pattern");
    // An exception or a refused call would have left a message in the log.
    EXPECT_TRUE(log.lines.empty());
}

// Font, settings, path, transform, source, mask and patterns are views of a context. A view of a
// bitmap's surface must keep working after the context's last handle is gone, whereas a view of
// the canvas must do nothing once that surface is gone.
TEST_P(GraphicsScriptAPI, ViewsKeepOwnedSurfacesAliveAndTurnInertWithBorrowedOnes)
{
    // Each view is taken from a context released at the end of its statement.
    EXPECT_EQ(Text("Orn::Graphics::DrawFont@ f = Orn::Graphics::CreateBitmap(64, 64).BuildContext().font;"
                   "Orn::Graphics::DrawSettings@ s = Orn::Graphics::CreateBitmap(8, 8).BuildContext().settings;"
                   "Orn::Graphics::DrawPath@ p = Orn::Graphics::CreateBitmap(8, 8).BuildContext().path;"
                   "Orn::Graphics::DrawTransform@ t = Orn::Graphics::CreateBitmap(8, 8).BuildContext().transform;"
                   "Orn::Graphics::DrawPatternSelect@ src = Orn::Graphics::CreateBitmap(8, 8).BuildContext().source;"
                   "Orn::Graphics::DrawPatternSelect@ m = Orn::Graphics::CreateBitmap(8, 8).BuildContext().mask;"
                   "Orn::Graphics::DrawPatternFactory@ pf = Orn::Graphics::CreateBitmap(8, 8).BuildContext().patterns;"
                   "f.SetFontSize(12); s.lineWidth = 2; s.blendMode = Orn::Graphics::kDrawOpAdd;"
                   "p.Rectangle(0, 0, 4, 4); p.Text(\"a\"); t.Rotate(30); t.Scale(2, 2);"
                   "src.SetRGB(1, 0, 0); m.SetRGBA(0, 0, 0, 0.5); pf.NewRGB(1, 0, 0).SelectAsSource();"
                   "return f.GetTextSize(\"a\").x > 0 ? \"alive\" : \"gone\";"),
              "alive");

    // A font view kept from the canvas after its surface has gone.
    auto gone = std::make_unique<CCanvas>();
    // Makes the temporary canvas current, so that the two handles stored next are borrowed from
    // it.
    SetCurrentDrawSurface(gone->Surface());
    ASSERT_TRUE(Run("@keptFont = cur().font; @kept = cur();"));
    // Must come before the reset, or the current surface would point at a destroyed object while
    // the script runs.
    SetCurrentDrawSurface(nullptr);
    gone.reset();
    // A live font would give "a" a width above 0, as in the script above; an inert one returns 0.
    // The setters before it must pass without touching the destroyed surface.
    EXPECT_EQ(Text("keptFont.SetFontSize(12); keptFont.SelectFontFace(\"Sans\");"
                   "kept.settings.lineWidth = 3; kept.path.MoveTo(1, 1);"
                   "return keptFont.GetTextSize(\"a\").x == 0 ? \"inert\" : \"live\";"),
              "inert");
    SetCurrentDrawSurface(canvas.Surface());
}

// NaN and infinities as script values.
const double s_nan = std::nan("");
const double s_infinity = INFINITY;

// Adds kNaN and kInf to the scripts. As a fixture of its own it forms a separate suite, which
// needs its own INSTANTIATE_TEST_SUITE_P below.
class GraphicsScriptHostileValues : public GraphicsScriptAPI
{
protected:
    void SetUp() override
    {
        GraphicsScriptAPI::SetUp();
        // The engine is given the address, not the value, so the doubles have static storage and
        // outlive it. The cast just fits the parameter type: the declaration says const, so
        // scripts cannot write to them.
        ASSERT_TRUE(engine.RegisterGlobalProperty("const double kNaN", const_cast<double*>(&s_nan), nullptr));
        ASSERT_TRUE(engine.RegisterGlobalProperty("const double kInf", const_cast<double*>(&s_infinity), nullptr));
    }
};

// The bad value must be caught before it reaches cairo, where an error would stick to the context
// and silence later drawing.
TEST_P(GraphicsScriptHostileValues, RaiseScriptExceptionsAndLeaveTheContextUnchanged)
{
    const struct
    {
        const char* call;
        const char* exception;
    } cases[] = {
        {"c.settings.blendMode = Orn::Graphics::BlendMode(29); c.Paint();", "Invalid blend mode"},
        {"c.settings.blendMode = Orn::Graphics::BlendMode(-1);", "Invalid blend mode"},
        {"c.font.SetFontSize(kNaN); c.WriteText(\"a\");", "Font size is not a number or out of range"},
        {"c.font.SetFontSize(kInf);", "Font size is not a number or out of range"},
        {"c.font.SetFontSize(1e200);", "Font size is not a number or out of range"},
        {"c.font.SelectFontFace(\"Sans\", Orn::Graphics::FontSlant(9));", "Invalid font slant"},
        {"c.font.SelectFontFace(\"Sans\", Orn::Graphics::kFontSlantNormal, Orn::Graphics::FontWeight(2));",
         "Invalid font weight"},
        {"c.path.Arc(50, 50, 1e60, 0, 360);", "Coordinate is not a number or out of the drawable range"},
        {"c.path.MoveTo(kNaN, 0);", "Coordinate is not a number or out of the drawable range"},
        {"c.settings.lineWidth = -kInf;", "Line width is not a number or out of range"},
        {"c.source.SetRGBA(1, 0, 0, kNaN);", "Value is not a finite number"},
        {"c.transform.Scale(0, 1);", "Scale factor is zero"},
        {"c.patterns.NewRGB(1, 0, 0).SetExtend(Orn::Graphics::PatternExtend(4));", "Invalid pattern extend"},
        {"Orn::Graphics::CreateBitmap(4, 4, Orn::Graphics::EPixelFormat(7));", "Invalid pixel format"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Without this, a message from an earlier case with the same text could satisfy the search
        // below.
        log.lines.clear();
        EXPECT_FALSE(Run(std::string("Orn::Graphics::Context@ c = cur();") + c.call));
        EXPECT_NE(log.Find(Core::IMessageLog::kError, std::string("Exception: ") + c.exception), nullptr);
        // cairo errors are permanent for a context, so the check runs after each case and names
        // the one that caused it.
        EXPECT_EQ(cairo_status(canvas.Cairo()), CAIRO_STATUS_SUCCESS);
        // OVER is cairo's default operator; the two blend mode cases must not have altered it.
        EXPECT_EQ(cairo_get_operator(canvas.Cairo()), CAIRO_OPERATOR_OVER);
    }
    // Proves the canvas still draws after all the rejected calls.
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur(); c.source.SetRGB(0, 1, 0); c.Paint();"));
    EXPECT_EQ(canvas.Pixel(50, 50), kGreen);
}

// Every function of the module with every hostile value in every numeric
// argument and enumeration: none may end the process, take long, or leave
// the canvas unable to draw.
TEST_P(GraphicsScriptHostileValues, EveryFunctionSurvivesEveryHostileValue)
{
    // $ stands for a number, # for an integer (counts, sizes and enumerations).
    const char* const calls[] = {
        "c.settings.lineWidth = $;",
        "c.settings.blendMode = Orn::Graphics::BlendMode(#);",
        "c.path.MoveTo($, 1);",
        "c.path.RelMoveTo(1, $);",
        "c.path.LineTo($, $);",
        "c.path.MoveTo(1, 1); c.path.RelLineTo($, 2);",
        "c.path.MoveTo(1, 1); c.path.CurveTo($, 0, 1, $, 5, 5);",
        "c.path.MoveTo(1, 1); c.path.RelCurveTo(1, 1, $, 2, 3, $);",
        "c.path.Arc(50, 50, $, 0, 90);",
        "c.path.Arc(50, 50, 10, $, 90);",
        "c.path.Arc(50, 50, 10, 0, $);",
        "c.path.ArcNegative($, 50, $, $, 0);",
        "c.path.Rectangle($, 0, $, 10);",
        "c.path.NewSubPath(); c.path.Text(\"Ag\"); c.path.Close();",
        "c.transform.Translate($, 1);",
        "c.transform.Scale($, 1);",
        "c.transform.Scale(2, $);",
        "c.transform.Rotate($);",
        "c.source.SetRGB($, 0, 0);",
        "c.source.SetRGBA(1, 0, 0, $);",
        "c.mask.SetRGB(0, $, 0);",
        "c.mask.SetRGBA(0, 0, 0, $);",
        "c.source.SetBitmap(bmp, $, 0);",
        "c.mask.SetBitmap(bmp, 0, $);",
        "c.source.SetBitmap(bmp, 0, 0, Orn::Graphics::PatternExtend(#));",
        "c.mask.SetBitmap(bmp, 0, 0, Orn::Graphics::kExtendNone, Orn::Graphics::PatternFilter(#));",
        "c.patterns.NewRGB($, 0, 0).SelectAsSource();",
        "c.patterns.NewRGBA(0, 0, 1, $).SelectAsMask();",
        "c.patterns.NewRGB(1, 0, 0).SetExtend(Orn::Graphics::PatternExtend(#));",
        "c.patterns.NewRGB(1, 0, 0).SetFilter(Orn::Graphics::PatternFilter(#));",
        "Orn::Graphics::GradientDrawPattern@ g = c.patterns.NewLinearGradient(0, 0, $, $);"
        "g.AddColorStopRGB(0, 1, 0, 0); g.AddColorStopRGBA($, 0, 1, 0, $); g.SelectAsSource();",
        "Orn::Graphics::GradientDrawPattern@ g = c.patterns.NewRadialGradient(50, 50, $, 50, 50, 40);"
        "g.AddColorStopRGB($, 1, 0, 0); g.SetExtend(Orn::Graphics::PatternExtend(#)); g.SelectAsSource();",
        "c.font.SetFontSize($);",
        "c.font.SelectFontFace(\"Sans\", Orn::Graphics::FontSlant(#));",
        "c.font.SelectFontFace(\"\", Orn::Graphics::kFontSlantItalic, Orn::Graphics::FontWeight(#));",
        "c.font.GetTextSize(\"Ag\", Orn::Graphics::TextExtentMode(#));",
        "c.font.GetTextExtents(\"\\xff\", Orn::Graphics::TextExtentMode(#));",
        "c.PaintWithAlpha($);",
        "Orn::Graphics::CreateBitmap(#, #);",
        "Orn::Graphics::CreateBitmap(#, 2).BuildContext().Paint();",
        "Orn::Graphics::CreateBitmap(2, 2, Orn::Graphics::EPixelFormat(#));",
        "Orn::Graphics::Bitmap@ n; c.source.SetBitmap(n);",
        "Orn::Graphics::Bitmap@ n; Orn::Graphics::SaveImageFile(n, \"\");",
        "Orn::Graphics::Context@ n; n.Paint();",
        "Orn::Graphics::DrawPattern@ n; n.SelectAsSource();",
        "Orn::Graphics::DrawFont@ n; n.SetFontSize(1);",
        "Orn::Graphics::LoadImageFile(\"\");",
    };
    // One entry replaces each $ of a call in the same run, so arguments are not combined with one
    // another. The list mixes values that are not finite, huge, negative and zero; some are valid
    // for some calls.
    const char* const numbers[] = {"kNaN", "kInf", "-kInf", "1e300", "-1e300", "1e60", "8388609", "-1", "0"};
    // Picked by v modulo 6 while v runs from 0 to 8, so each is used at least once and the first
    // three twice.
    const char* const integers[] = {"-1", "29", "1000", "100000", "2147483647", "-2147483647"};
    // Covers both kinds of surface: the borrowed canvas and one owned by a bitmap.
    const char* const contexts[] = {"cur()", "Orn::Graphics::CreateBitmap(100, 100).BuildContext()"};
    double slowest = 0;
    std::string slowestScript;
    for (const char* context : contexts)
    {
        for (const char* call : calls)
        {
            for (size_t v = 0; v < std::size(numbers); ++v)
            {
                // The call is followed by stroking, filling, masked painting and text, so a value
                // that is accepted also has to survive being drawn with. An exception skips the
                // rest and leaves SaveState() unmatched.
                std::string script = std::string("Orn::Graphics::Context@ c = ") + context +
                                     "; Orn::Graphics::Bitmap@ bmp = Orn::Graphics::CreateBitmap(4, 4);"
                                     "c.SaveState();" +
                                     call +
                                     "c.StrokePath(); c.FillPath(); c.PaintWithMask(); c.WriteText(\"Ag\");"
                                     "c.path.Clear();";
                // Replaces until none is left; it ends because the inserted values contain neither
                // $ nor #.
                for (size_t at; (at = script.find('$')) != std::string::npos;)
                    script.replace(at, 1, numbers[v]);
                for (size_t at; (at = script.find('#')) != std::string::npos;)
                    script.replace(at, 1, integers[v % std::size(integers)]);
                SCOPED_TRACE(script);
                const auto start = std::chrono::steady_clock::now();
                // The result is ignored: raising an exception and running through are both
                // acceptable here.
                Run(script);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (seconds > slowest)
                    slowest = seconds, slowestScript = script;
                // The canvas's own state, whatever the script left open.
                Run("cur().RestoreState(); cur().path.Clear();");
                // RestoreState() undoes the script's open SaveState(), and the path is cleared
                // separately because cairo does not save it. For the bitmap's context the canvas
                // had nothing saved, and plain cairo would answer such a restore with a lasting
                // error, so this also checks that an unmatched RestoreState() does no harm.
                ASSERT_EQ(cairo_status(canvas.Cairo()), CAIRO_STATUS_SUCCESS);
            }
        }
    }
    // A hang shows as seconds; a slow sanitizer build stays far below.
    EXPECT_LT(slowest, 1.0);
    // Stored in the test report, so the slowest script can be seen even when the limit holds. The
    // time is cut to whole milliseconds: 0.0127 s gives 12.
    RecordProperty("slowest_call_ms", std::to_string(int(slowest * 1000)));
    RecordProperty("slowest_call", slowestScript);
    canvas.Erase();
    // Draws a small rectangle instead of painting everything, so a leftover matrix or path would
    // show as well: (20, 20) must be green and (50, 50) empty.
    ASSERT_TRUE(Run("Orn::Graphics::Context@ c = cur(); c.settings.blendMode = Orn::Graphics::kDrawOpOver;"
                    "c.source.SetRGB(0, 1, 0); c.path.Rectangle(10, 10, 20, 20); c.FillPath(); c.path.Clear();"));
    EXPECT_EQ(canvas.Pixel(20, 20), kGreen);
    EXPECT_EQ(canvas.Pixel(50, 50), 0u);
}

// Bool() runs the suite with false and true, and the last argument turns the value into the test
// name's suffix.
INSTANTIATE_TEST_SUITE_P(CallingConventions, GraphicsScriptHostileValues, ::testing::Bool(),
                         AngelScriptEngine::Testing::PrintCallingConvention);

// Registering twice must succeed without adding functions, types or enumerations, and must leave
// the engine's default namespace empty, as otherwise later registrations would land in the wrong
// one.
TEST_P(GraphicsScriptAPI, RegisteringTheModuleAgainChangesNothing)
{
    AngelScript::asIScriptEngine* scriptEngine = engine.GetScriptEngine();
    const AngelScript::asUINT functions = scriptEngine->GetGlobalFunctionCount();
    const AngelScript::asUINT types = scriptEngine->GetObjectTypeCount();
    const AngelScript::asUINT enums = scriptEngine->GetEnumCount();
    EXPECT_TRUE(engine.RegisterModule("Orn::Graphics"));
    EXPECT_EQ(scriptEngine->GetGlobalFunctionCount(), functions);
    EXPECT_EQ(scriptEngine->GetObjectTypeCount(), types);
    EXPECT_EQ(scriptEngine->GetEnumCount(), enums);
    EXPECT_STREQ(scriptEngine->GetDefaultNamespace(), "");
    // Every declaration was accepted the first time.
    EXPECT_TRUE(log.lines.empty());
    // Lookup by name searches the default namespace, so it is switched for the two lookups and
    // then set back.
    scriptEngine->SetDefaultNamespace("Orn::Graphics");
    AngelScript::asITypeInfo* point = scriptEngine->GetTypeInfoByName("XYCoordinates");
    AngelScript::asITypeInfo* rectangle = scriptEngine->GetTypeInfoByName("Rectangle");
    scriptEngine->SetDefaultNamespace("");
    ASSERT_TRUE(point && rectangle);
    // Sizes are in bytes: x and y take 8 each, and a rectangle holds two such pairs, origin and
    // size. A mismatch with the native layout would corrupt values passed between script and C++.
    EXPECT_EQ(point->GetSize(), 16u);
    EXPECT_EQ(rectangle->GetSize(), 32u);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, GraphicsScriptAPI, ::testing::Bool(),
                         AngelScriptEngine::Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::Graphics
