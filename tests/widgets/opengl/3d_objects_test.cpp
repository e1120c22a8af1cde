// The 3D objects in a viewer drawn by Mesa in a window of the application
// kit stand-in. The view looks straight down at the unit square from 2.5
// units away, so that a point (x, y, 0) lands at 100 + (x - 0.5) * kScale
// pixels across.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/files/mem_message_log.h"
#include "datamodel/values/param_info.h"
#include "platform/opengl/ns_opengl.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "widgets/opengl/3d_color_surface.h"
#include "widgets/opengl/3d_composite_object.h"
#include "widgets/opengl/3d_gl_script_object.h"
#include "widgets/opengl/3d_grid.h"
#include "widgets/opengl/3d_xyz_curves.h"
#include "widgets/opengl/gui_3d_object_viewer.h"

// Mesa's off-screen library keeps the framebuffer it makes for each buffer
// made current until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker looks this function up by its exact name, which is why it has C linkage and
    // stands outside the namespaces. The pattern drops leaks whose stack passes through that
    // library, and no others.
    return "leak:libOSMesa.so\n";
}

namespace Orrin::DataModel::GUIWidgets {
namespace {

using namespace StandIn::Cocoa::Testing;
using GUI::OpenGL::C3DCompositeObject;
using GUI::OpenGL::C3DObjectBase;
using GUI::OpenGL::CGUI3DObjectViewer;
using GUI::OpenGL::I3DObject;
using GUI::OpenGL::S3DPoint;

// The window, the viewer and the snapshots are all this many pixels square, so pixel coordinates
// need no offset between them.
constexpr int kSize = 200;
// Pixels per unit at z = 0: half the view over tan(22.5°) times the distance.
const double kScale = kSize / 2 / (std::tan(M_PI / 8) * 2.5);

int PixelColumn(double x)
{
    // With kScale about 96.6, the unit square runs from column 52 to column 148, and 0.25 falls on
    // column 76. This holds at z = 0 only; nearer points spread further from the centre.
    return int(std::lround(kSize / 2 + (x - 0.5) * kScale));
}

// The window's rows run downwards, the view's y upwards.
int PixelRow(double y)
{
    // Mirrors the column about the view: y = 0 lands on row 199 - 52 = 147 and y = 1 on row 51.
    return kSize - 1 - PixelColumn(y);
}

// Draws a translation of its own content: records each draw, in a shared log,
// with the model-view translation in force.
class CRecordingObject : public C3DObjectBase
{
public:
    CRecordingObject(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    // Holds only the latest draw, as x, y and z; it is empty until the object has been drawn.
    std::vector<float> translations;

protected:
    void DrawObject() override
    {
        // All objects of a test append to the same log, so it gives their drawing order as well as
        // the number of draws.
        m_log.push_back(m_name);
        float matrix[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        // OpenGL stores matrices by column, so the translation sits in elements 12 to 14.
        translations = {matrix[12], matrix[13], matrix[14]};
    }

private:
    // The log belongs to the fixture and has to outlive the object.
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A surface viewer whose surface has one height everywhere, counting
// evaluations.
class CFlatSurfaceViewer : public Controls::CSurfaceViewer
{
public:
    double GetPositionAt(bool, double, double) const override
    {
        // The method is const, so the counter it raises is mutable.
        ++evaluations;
        return height;
    }
    double height = 0;
    mutable int evaluations = 0;
};

// A curve viewer whose curve is the identity, counting evaluations.
class CIdentityCurveViewer : public Controls::CCurveViewer
{
public:
    double GetPositionAt(bool, double x) const override
    {
        ++evaluations;
        // Returning the position itself makes a curve's place on screen easy to predict.
        return x;
    }
    mutable int evaluations = 0;
};

// Shows a viewer with an empty composite root in a window. Tests add objects to the root, call
// Snap to paint, and then read pixels from the snapshot or entries from the log.
class C3DObjectsTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = MakeWindow(NSMakeRect(0, 0, kSize, kSize));
        objc_msgSend<void>(window, Sel("orderFront:"), nil);
        root = new C3DCompositeObject();
        // The viewer is made over the root, and tests reach the scene through the root pointer,
        // which is valid only until the viewer is reset.
        viewer = std::make_unique<CGUI3DObjectViewer>(root);
        viewer->SetPosition(Core::C2DPoint(0, 0));
        viewer->SetSize(Core::C2DSize(kSize, kSize));
        ASSERT_TRUE(viewer->CreateNativeView(ContentView(window)));
        // Moving by half a unit puts the middle of the unit square on the line of sight, and 2.5
        // back gives the distance that kScale is worked out from.
        viewer->SetTranslationX(-0.5f);
        viewer->SetTranslationY(-0.5f);
        viewer->SetTranslationZ(-2.5f);
    }
    void TearDown() override
    {
        // A test that never called Snap has no snapshot to free.
        if (snapshot != nullptr)
            cairo_surface_destroy(snapshot);
        // The viewer goes while its window still exists; then no context is left current for the
        // next test.
        viewer.reset();
        objc_msgSend<void>(ClassObject("NSOpenGLContext"), Sel("clearCurrentContext"));
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    // Paints the window when it needs it and keeps what it shows.
    void Snap()
    {
        // The fixture owns one snapshot at a time, so the earlier one is freed before it is
        // replaced.
        if (snapshot != nullptr)
            cairo_surface_destroy(snapshot);
        snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
        // Painting may leave the view's context current; it is dropped so that nothing between two
        // snaps draws into it by accident.
        GUI::OpenGL::COpenGLWidgetBase::ClearCurrent();
        // Stops only Snap when it fails, not the test that called it.
        ASSERT_NE(snapshot, nullptr);
    }
    // The top byte is masked off, so pixels compare as plain red, green and blue.
    uint32_t At(int x, int y) const { return PixelAt(snapshot, x, y) & 0xFFFFFF; }
    // Takes the strongest channel and not an average, so pure blue counts as much as white.
    static int Brightness(uint32_t pixel) { return std::max({(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF}); }
    // The brightest channel around a pixel.
    int Around(int x, int y, int radius = 1) const
    {
        // Searching a small square tolerates a line or point landing a pixel away from the rounded
        // position. Radius 0 looks at the one pixel alone. The point must lie at least the radius
        // inside the snapshot, as the coordinates are not checked here.
        int best = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                best = std::max(best, Brightness(At(x + dx, y + dy)));
        return best;
    }
    int LitPixels() const
    {
        // Anything but pure black counts, so this relies on the black background.
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                lit += Brightness(At(x, y)) > 0 ? 1 : 0;
        return lit;
    }
    // The centre of each run of lit pixels along a row, and the brightest
    // pixel met.
    std::vector<double> RunsAlongRow(int y, uint32_t* brightest = nullptr) const
    {
        std::vector<double> centres;
        int start = -1;
        // The loop goes one column past the end, where lit is false, so a run that touches the
        // right border is closed too.
        for (int x = 0; x <= kSize; ++x)
        {
            // The threshold of 40 leaves out faint fringes, which could join or widen the runs.
            const bool lit = x < kSize && Brightness(At(x, y)) > 40;
            // The caller's colour is the one to beat, so it has to be initialised, usually to 0.
            if (lit && brightest != nullptr && Brightness(At(x, y)) > Brightness(*brightest))
                *brightest = At(x, y);
            if (lit && start < 0)
                start = x;
            if (!lit && start >= 0)
            {
                // Here x is the first dark column after the run: one from 52 to 53 ends at x = 54
                // and gives (52 + 53) / 2 = 52.5.
                centres.push_back((start + x - 1) / 2.0);
                start = -1;
            }
        }
        return centres;
    }

    id window = nil;
    C3DCompositeObject* root = nullptr;
    std::unique_ptr<CGUI3DObjectViewer> viewer;
    cairo_surface_t* snapshot = nullptr;
    std::vector<std::string> log;
};

TEST_F(C3DObjectsTest, ChildrenAddedBeforeTheCurrentOneDrawInReverseOrderAndNestedPositionsAdd)
{
    auto* first = new CRecordingObject(log, "first");
    root->AddChild(first, nullptr);
    auto* second = new CRecordingObject(log, "second");
    // As the elements add them: each before the one that closed last.
    root->AddChild(second, first);
    auto* nested = new CRecordingObject(log, "nested");
    second->AddChild(nested, nullptr);
    second->SetPosition(S3DPoint{0.25f, 0, 0});
    nested->SetPosition(S3DPoint{0, 0.5f, 0.125f});
    Snap();
    // Adding second before first makes it draw earlier, and its nested child is drawn with it,
    // before the next sibling.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "nested", "first"}));
    ASSERT_EQ(nested->translations.size(), 3u);
    // Each sum is the viewer's own translation plus one object's offset on that axis. x comes from
    // second and y and z from nested, so both levels have to be in force at once.
    EXPECT_FLOAT_EQ(nested->translations[0], -0.5f + 0.25f);
    EXPECT_FLOAT_EQ(nested->translations[1], -0.5f + 0.5f);
    EXPECT_FLOAT_EQ(nested->translations[2], -2.5f + 0.125f);
}

TEST_F(C3DObjectsTest, AnInvisibleObjectRedrawsTheViewOnlyWhenShown)
{
    auto* child = new CRecordingObject(log, "child");
    root->AddChild(child, nullptr);
    auto* grandChild = new CRecordingObject(log, "grand child");
    child->AddChild(grandChild, nullptr);
    Snap();
    child->SetVisible(false);
    Snap();
    // The log still holds just the first snap's entries, so hiding the child has stopped its
    // grandchild from drawing as well.
    EXPECT_EQ(log, (std::vector<std::string>{"child", "grand child"})) << "hidden with its children";

    // From here on the log holds only what is drawn after the child was hidden.
    log.clear();
    child->SetOpacity(0.5f);
    grandChild->SetOpacity(0.5f);
    EXPECT_EQ(child->GetOpacity(), 0.5f);
    Snap();
    EXPECT_TRUE(log.empty()) << "no redraw for a hidden object";

    child->SetVisible(true);
    Snap();
    // One entry for each object: showing the parent brings the grandchild back without touching
    // its own visibility.
    EXPECT_EQ(log, (std::vector<std::string>{"child", "grand child"}));

    const struct
    {
        float in;
        float stored;
    } opacities[] = {{2, 1}, {-1, 0}, {NAN, 0}, {0.25f, 0.25f}};
    // Opacity is held between 0 and 1. NaN has to be caught explicitly, as it compares false with
    // both limits; it is stored as 0.
    for (const auto& o : opacities)
    {
        child->SetOpacity(o.in);
        EXPECT_EQ(child->GetOpacity(), o.stored) << o.in;
    }
}

TEST_F(C3DObjectsTest, AMovedHiddenObjectStillRedrawsTheView)
{
    // A hidden object records nothing when the view is redrawn, so its visible sibling serves as
    // the witness.
    auto* shown = new CRecordingObject(log, "shown");
    auto* hidden = new CRecordingObject(log, "hidden");
    root->AddChild(shown, nullptr);
    root->AddChild(hidden, nullptr);
    hidden->SetVisible(false);
    Snap();
    // The first snap drew the sibling as well, and that entry must not be taken for the redraw
    // after the move.
    log.clear();
    hidden->SetPosition(S3DPoint{0.1f, 0, 0});
    Snap();
    EXPECT_EQ(log, (std::vector<std::string>{"shown"}));
}

TEST_F(C3DObjectsTest, SurfaceStylesDrawQuadsOutlinesOrCorners)
{
    auto* viewerOfSurface = new CFlatSurfaceViewer();
    auto* surface = new C3DColorSurface(viewerOfSurface);
    // The flat surface stays at height 0, the low end of its range, so this is the colour of the
    // whole quad.
    surface->SetLowColor(Core::CColor(255, 255, 255));
    root->AddChild(surface, nullptr);
    // Two positions on each axis make a single quad with its corners at 0 and 1, leaving its
    // middle far from any outline.
    viewerOfSurface->GetXAxisConfig().SetStepsCount(2);
    viewerOfSurface->GetYAxisConfig().SetStepsCount(2);

    const int low = PixelColumn(0);
    const int high = PixelColumn(1);
    const int middle = kSize / 2;
    const struct
    {
        int style;
        bool centre, edge, corner;
    } cases[] = {
        {C3DColorSurface::kSolid, true, true, true},
        {C3DColorSurface::kWireframe, false, true, true},
        {C3DColorSurface::kPoints, false, false, true},
        {7, true, true, true},
    };
    for (const auto& c : cases)
    {
        // The style is traced because the four cases make the same checks. The last style, 7, has
        // no name of its own: it is kept as set and draws like a solid surface.
        SCOPED_TRACE(c.style);
        surface->SetDrawStyle(c.style);
        EXPECT_EQ(surface->GetDrawStyle(), c.style);
        Snap();
        // Only a filled quad reaches the centre; the outline is some 48 pixels away.
        EXPECT_EQ(Around(middle, middle) > 100, c.centre);
        EXPECT_EQ(Around(low, middle) > 100, c.edge);
        // Row 148 is one below the bottom edge at row 147, which the search radius of 1 covers.
        EXPECT_EQ(Around(middle, high) > 100, c.edge);
        // Two opposite corners are enough to show that the points sit at both ends of both axes.
        EXPECT_EQ(Around(low, PixelRow(0)) > 60, c.corner);
        EXPECT_EQ(Around(high, PixelRow(1)) > 60, c.corner);
    }
}

TEST_F(C3DObjectsTest, SurfaceSamplesOncePerVertexAndDrawsNothingBelowTwoPositions)
{
    auto* viewerOfSurface = new CFlatSurfaceViewer();
    // The height lies inside the range, so whether anything is lit depends on the counts alone.
    viewerOfSurface->height = 0.5;
    auto* surface = new C3DColorSurface(viewerOfSurface);
    CoreUtilities::CMemMessageLog messages;
    surface->SetMessageLog(&messages);
    root->AddChild(surface, nullptr);
    Controls::CParamViewerConfig& x = viewerOfSurface->GetXAxisConfig();
    Controls::CParamViewerConfig& y = viewerOfSurface->GetYAxisConfig();
    const struct
    {
        int xCount, yCount;
        int evaluations;
        bool drawn;
    } cases[] = {
        {-1, -1, 128 * 128, true},
        {5, 3, 5 * 3, true},
        {1, 5, 0, false},
        {5, 1, 0, false},
        {2147483647, 2, 1024 * 2, true},
    };
    // An unset count, -1, stands for 128 positions, and a count above 1024 is cut to 1024. The
    // product is exact because a vertex shared by neighbouring quads is sampled once: 5 x 3 gives
    // 15 samples, though its 8 quads have 32 corners. With one position on either axis there is no
    // quad, and no sampling either.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.xCount) + " x " + std::to_string(c.yCount));
        x.SetStepsCount(c.xCount);
        y.SetStepsCount(c.yCount);
        // Only the samples of the coming draw are to be counted, so the counter is cleared before
        // the snap.
        viewerOfSurface->evaluations = 0;
        // Asks for a redraw explicitly, so each case is sampled whether or not a changed count
        // causes one by itself.
        viewer->Invalidate();
        Snap();
        EXPECT_EQ(viewerOfSurface->evaluations, c.evaluations);
        EXPECT_EQ(LitPixels() > 0, c.drawn);
    }
    // The cap is reported once.
    EXPECT_EQ(messages.GetCount(), 1u);
}

TEST_F(C3DObjectsTest, SurfaceColoursFollowTheHeightAlongTheRange)
{
    auto* viewerOfSurface = new CFlatSurfaceViewer();
    auto* surface = new C3DColorSurface(viewerOfSurface);
    root->AddChild(surface, nullptr);
    surface->SetLowColor(Core::CColor(255, 0, 0));
    surface->SetHighColor(Core::CColor(0, 0, 255));
    // No range is attached to the axes here, and the surface then uses 0 to 1, which is what the
    // expected heights rely on.
    viewerOfSurface->GetXAxisConfig().SetStepsCount(2);
    viewerOfSurface->GetYAxisConfig().SetStepsCount(2);
    // Heights beyond the range take the colour of its nearest end; the
    // quad itself moves with the height, so the centre pixel stays inside.
    const struct
    {
        double height;
        // Halfway between red and blue is green, not purple: the colour travels through the hues
        // and does not mix the channels.
        uint32_t colour;
    } cases[] = {{0, 0xFF0000}, {-0.5, 0xFF0000}, {0.5, 0x00FF00}, {1, 0x0000FF}, {1.3, 0x0000FF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        viewerOfSurface->height = c.height;
        // Changing the field tells nobody; Update announces it, so that the surface is drawn again
        // with the new height.
        viewerOfSurface->Update();
        Snap();
        const uint32_t pixel = At(kSize / 2, kSize / 2);
        // The channels are compared one by one, so a small rounding error in one cannot carry into
        // the next.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.colour >> shift) & 0xFF), 3) << std::hex << pixel;
    }
}

TEST_F(C3DObjectsTest, CurvesDrawNothingWithOnePositionAndSampleAtMost65536)
{
    auto* xCurve = new CIdentityCurveViewer();
    auto* yCurve = new CIdentityCurveViewer();
    DataModel::Objects::CParamInfo range;
    // The curves are given a range from 0 to 1. It is a local of this test, which is why it is
    // detached again at the end.
    range.SetMax(1);
    xCurve->GetXAxisConfig().SetInfo(&range);
    yCurve->GetXAxisConfig().SetInfo(&range);
    auto* curves = new C3DXYZCurves(xCurve, yCurve);
    CoreUtilities::CMemMessageLog messages;
    curves->SetMessageLog(&messages);
    curves->SetColor(Core::CColor(255, 255, 255));
    root->AddChild(curves, nullptr);
    // The count a new object starts with; the first case sets the same number again.
    EXPECT_EQ(curves->GetPositionsCount(), 1024);
    const struct
    {
        int count;
        int evaluations;
    } cases[] = {{1024, 1024}, {1, 0}, {0, 0}, {-5, 0}, {2, 2}, {2147483647, 65536}};
    // A curve needs two positions for one segment, so lower counts, negative ones included, draw
    // and sample nothing. From two upwards both curves are sampled once at each position, up to
    // the cap of 65536.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        curves->SetPositionsCount(c.count);
        xCurve->evaluations = yCurve->evaluations = 0;
        Snap();
        EXPECT_EQ(xCurve->evaluations, c.evaluations);
        EXPECT_EQ(yCurve->evaluations, c.evaluations);
        EXPECT_EQ(LitPixels() > 0, c.evaluations > 0);
    }
    // Only the last case goes over the cap, so one message is expected.
    EXPECT_EQ(messages.GetCount(), 1u);
    // The range dies when the test returns, but the curves live until TearDown, so their pointers
    // to it are cleared first.
    xCurve->GetXAxisConfig().SetInfo(nullptr);
    yCurve->GetXAxisConfig().SetInfo(nullptr);
}

TEST_F(C3DObjectsTest, CurvesRunDiagonallyWithARibbonToTheOrigins)
{
    auto* xCurve = new CIdentityCurveViewer();
    auto* yCurve = new CIdentityCurveViewer();
    DataModel::Objects::CParamInfo range;
    range.SetMax(1);
    xCurve->GetXAxisConfig().SetInfo(&range);
    yCurve->GetXAxisConfig().SetInfo(&range);
    auto* curves = new C3DXYZCurves(xCurve, yCurve);
    curves->SetColor(Core::CColor(255, 255, 255));
    // Eleven positions split the range into ten steps of 0.1.
    curves->SetPositionsCount(11);
    root->AddChild(curves, nullptr);
    // Seen along z, the curve and its ribbon down to (0, 0) both lie on the
    // diagonal x = y; off it nothing is drawn.
    Snap();
    // The points on the diagonal have column + row = 199, for example (76, 123) for 0.25. They are
    // searched with a margin, as the line may land a pixel aside.
    EXPECT_GT(Around(PixelColumn(0.5), PixelRow(0.5)), 100);
    EXPECT_GT(Around(PixelColumn(0.25), PixelRow(0.25)), 100);
    // The points off the diagonal are read exactly, with radius 0, and must be pure black: (76,
    // 75) lies far from it.
    EXPECT_EQ(Around(PixelColumn(0.25), PixelRow(0.75), 0), 0);
    EXPECT_EQ(Around(PixelColumn(0.75), PixelRow(0.25), 0), 0);
    // Detached before the local range goes out of scope, as the curves outlive this function.
    xCurve->GetXAxisConfig().SetInfo(nullptr);
    yCurve->GetXAxisConfig().SetInfo(nullptr);
}

// Adds a grid whose x and y axes follow ranges from 0 to 1, and reads its lines back from the
// picture as positions.
class C3DGridTest : public C3DObjectsTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because it makes the root that the grid is added to.
        C3DObjectsTest::SetUp();
        grid = new C3DGrid();
        root->AddChild(grid, nullptr);
        xRange.SetMax(1);
        yRange.SetMax(1);
        grid->GetXAxisConfig().SetInfo(&xRange);
        grid->GetYAxisConfig().SetInfo(&yRange);
    }
    void TearDown() override
    {
        // The ranges are detached before the base TearDown destroys the viewer, while the grid
        // pointer is still good.
        grid->GetXAxisConfig().SetInfo(nullptr);
        grid->GetYAxisConfig().SetInfo(nullptr);
        C3DObjectsTest::TearDown();
    }
    // The vertical lines crossed a quarter of the way up, as unit positions.
    std::vector<double> VerticalLines(uint32_t* brightest = nullptr)
    {
        Snap();
        std::vector<double> positions;
        // The row is number 76. With lines every 0.1 the nearest horizontal ones lie near rows 70
        // and 80, so the row meets vertical lines only.
        for (double centre : RunsAlongRow(PixelColumn(0.25), brightest))
            positions.push_back((centre - kSize / 2) / kScale + 0.5);
        return positions;
    }

    C3DGrid* grid = nullptr;
    DataModel::Objects::CParamInfo xRange;
    DataModel::Objects::CParamInfo yRange;
};

TEST_F(C3DGridTest, UnsetCountsDrawElevenLinesPerAxisInLightGrey)
{
    // The z axis follows no range: all its lines lie in the plane z = 0.
    uint32_t brightest = 0;
    // Has to start from 0, since the search only replaces a colour with a brighter one.
    const std::vector<double> lines = VerticalLines(&brightest);
    ASSERT_EQ(lines.size(), 11u);
    // The tolerance of 0.015 is about one and a half pixels, while neighbouring lines are nearly
    // ten pixels apart, so a line cannot pass for its neighbour.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i], i / 10.0, 0.015) << i;
    // Drawn pixels may come out a little off the set colour, so red has some leeway, but the three
    // channels must agree exactly to be grey.
    EXPECT_NEAR(int((brightest >> 16) & 0xFF), 225, 12);
    EXPECT_EQ((brightest >> 16) & 0xFF, (brightest >> 8) & 0xFF);
    EXPECT_EQ((brightest >> 16) & 0xFF, brightest & 0xFF);
    EXPECT_EQ(grid->GetColor(), Core::CColor(225, 225, 225));
}

TEST_F(C3DGridTest, LinesStayOnTheDefaultValue)
{
    // Unset counts keep a spacing of 0.1 and shift the lines onto the default: 0.55 gives 0.05 to
    // 0.95, ten lines, as an eleventh would leave the range. With three steps the lines stay at 0,
    // 0.5 and 1, and a default of 0.3 goes to 0.5, which is 0.2 away against 0.3 for 0.
    const struct
    {
        double defaultValue;
        int steps;
        std::vector<double> expected;
    } cases[] = {
        {0.55, -1, {0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95}},
        {1, 3, {0, 0.5, 1}},
        // A stepped axis puts its default on the nearest step.
        {0.3, 3, {0.5, 1, 0}},
        {0.04, -1, {0.04, 0.14, 0.24, 0.34, 0.44, 0.54, 0.64, 0.74, 0.84, 0.94}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.defaultValue);
        xRange.SetDefault(c.defaultValue);
        // The range is detached and attached again after its default changes, so that the axis
        // takes it in afresh.
        grid->GetXAxisConfig().SetInfo(nullptr);
        grid->GetXAxisConfig().SetInfo(&xRange);
        grid->GetXAxisConfig().SetStepsCount(c.steps);
        std::vector<double> lines = VerticalLines();
        // Checked first and fatally, because the loop below indexes both lists by the same number.
        ASSERT_EQ(lines.size(), c.expected.size()) << ::testing::PrintToString(lines);
        // The expected positions are not all listed from left to right, so both lists are sorted
        // before they are compared.
        std::sort(lines.begin(), lines.end());
        std::vector<double> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i], expected[i], 0.015) << i;
    }
}

TEST_F(C3DGridTest, OnePositionOnAnyAxisDrawsNothingAtAll)
{
    CoreUtilities::CMemMessageLog messages;
    grid->SetMessageLog(&messages);
    // The third axis counts as well, although it has no range attached.
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        grid->GetAxisConfig(axis).SetStepsCount(1);
        Snap();
        EXPECT_EQ(LitPixels(), 0);
        // Back to unset, so that the next round tests its axis alone.
        grid->GetAxisConfig(axis).SetStepsCount(-1);
    }
    // A huge count is drawn capped, once reported.
    grid->GetXAxisConfig().SetStepsCount(2147483647);
    Snap();
    EXPECT_GT(LitPixels(), 0);
    EXPECT_EQ(messages.GetCount(), 1u);
}

TEST_F(C3DObjectsTest, AScriptObjectRunsItsCommandUntilDisconnected)
{
    // Stands in for a script and counts its runs. It is a local, so it is gone before TearDown
    // destroys the object that points to it.
    struct SCount : Core::ICommand
    {
        void Execute() override { ++runs; }
        int runs = 0;
    } command;
    auto* object = new C3DGLScriptObject(&command);
    root->AddChild(object, nullptr);
    Snap();
    EXPECT_EQ(command.runs, 1);
    // Nothing in the scene has changed, so the redraw has to be asked for.
    object->Invalidate();
    Snap();
    EXPECT_EQ(command.runs, 2);
    // From here on the object no longer uses the command. The redraw that follows goes ahead
    // without it and the count stays at 2.
    object->Disconnect();
    object->Invalidate();
    Snap();
    EXPECT_EQ(command.runs, 2);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
