/*
 * Draws the grid onto a counting cairo canvas and reads the result back pixel by pixel. Two test
 * axes supply the position count and the origin; Line turns one row or column of the canvas into
 * letters, and Expected builds the same kind of text from pixel positions, so a failure prints as
 * a picture of the row. Further tests bound the number of strokes for extreme counts and origins,
 * and count the notifications that setters, zoom and size cause.
 */
#include "widgets/gui_grid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/reference_image.h"
#include "tests/widgets/graph_canvas.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CGraphCanvas;
using Testing::CTestAxis;

// Opaque ARGB pixels compared exactly: a blended edge matches none of them and shows up as '?'.
// Black is the grid's own default main colour, which the fixture leaves alone.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kMain = 0xFF000000;
constexpr uint32_t kOrigin = 0xFFFF0000;
constexpr uint32_t kSubdiv = 0xFF0000FF;

// One letter per pixel of a row (or column): '.' background, 'M' main,
// 'O' origin, 'S' subdivision, '?' anything else.
std::string Line(CGraphCanvas& canvas, int count, bool row, int at)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const uint32_t pixel = row ? canvas.At(i, at) : canvas.At(at, i);
        text += pixel == kWhite ? '.' : pixel == kMain ? 'M' : pixel == kOrigin ? 'O' : pixel == kSubdiv ? 'S' : '?';
    }
    return text;
}

std::string Expected(int count, const std::set<int>& main, const std::set<int>& origin, const std::set<int>& subdiv)
{
    std::string text(size_t(count), '.');
    // The write order settles overlaps: main replaces subdivision, and origin replaces main. With
    // main lines every 10 from 0 to 100 and the origin at 50, position 50 reads 'O'.
    for (int i : subdiv)
        text[size_t(i)] = 'S';
    for (int i : main)
        text[size_t(i)] = 'M';
    for (int i : origin)
        text[size_t(i)] = 'O';
    return text;
}

std::set<int> Every(int first, int last, int step)
{
    std::set<int> values;
    // The last value is included when a step lands on it. The step must be positive, or the loop
    // does not end.
    for (int i = first; i <= last; i += step)
        values.insert(i);
    return values;
}

class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetOriginColor(Core::CColor(255, 0, 0));
        grid.SetSubdivColor(Core::CColor(0, 0, 255));
    }
    CTestAxis x;
    CTestAxis y;
    CGridGraphics grid{x, y};
};

TEST_F(GridTest, VerticalLinesCountOutwardsFromTheOriginWithSubdivisionsAndTheCutIntervals)
{
    std::set<int> cutSubdivs{1, 4, 97};
    // Three subdivisions split an interval of 10 into steps of 2.5. Back from the line at 15 they
    // fall at 12.5, 10 and 7.5, cut to columns 12, 10 and 7.
    for (int line = 15; line <= 95; line += 10)
        cutSubdivs.insert({line - 8, line - 5, line - 3});
    // The ticks count positions, not intervals, so the spacing is (width - 1) / (ticks - 1): 100 /
    // 10 in the first three cases and 99 / 9.9 in the last, 10 pixels either way. The origin is a
    // fraction of width - 1, so 0.5 lands on column 50.
    const struct
    {
        const char* what;
        const char* reference;
        int width;
        double ticks;
        double origin;
        int subdivisions;
        std::string expected;
    } cases[] = {
        {"default at the left end", "widgets/grid_left_origin.png", 101, 11, 0.0, 0,
         Expected(101, Every(10, 100, 10), {0}, {})},
        {"default in the middle", "widgets/grid_middle_origin.png", 101, 11, 0.5, 0,
         Expected(101, Every(0, 100, 10), {50}, {})},
        {"one subdivision halfway", "widgets/grid_one_subdivision.png", 101, 11, 0.0, 1,
         Expected(101, Every(10, 100, 10), {0}, Every(5, 95, 10))},
        // Lines every 10 pixels from column 5; the line past the right edge
        // at 105 has its subdivisions at 102, 100 and 97, the one past the
        // left edge at -4 (-4.5 truncated) at -1, 1 and 4.
        {"cut intervals", "widgets/grid_cut_intervals.png", 100, 10.9, 5.0 / 99.0, 3,
         Expected(100, Every(15, 95, 10), {5}, cutSubdivs)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        x.ticks = c.ticks;
        x.origin = c.origin;
        grid.SetXSubdivCount(c.subdivisions);
        grid.SetShowYLines(false);
        grid.SetSize(Core::C2DSize(c.width, 12));
        CGraphCanvas canvas(c.width, 12);
        grid.Draw(canvas.Surface());
        for (int row = 1; row < 12; ++row)
            EXPECT_EQ(Line(canvas, c.width, true, row), c.expected) << row;
        EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(c.reference, canvas.Image(), 0));
    }
}

TEST_F(GridTest, HorizontalLinesGrowUpwardsAndEachFamilyNeedsItsPositions)
{
    // Three positions on 21 pixels stand 10 apart, at 0, 10 and 20. No line of their own direction
    // runs along column 3 or row 3, so each text shows just the crossing family.
    const struct
    {
        const char* what;
        double xTicks;
        double yTicks;
        bool showX;
        std::string column; // column 3, top to bottom
        std::string row;    // row 3, left to right
    } cases[] = {
        {"y positions 3: origin row in the middle, lines at the edges", 1, 3, true,
         "M.........O.........M", "..........O.........."},
        {"y tick count 1: no horizontal line, no horizontal origin; x tick count 1 keeps its origin", 1, 1, true,
         ".....................", "..........O.........."},
        {"hidden x lines hide the vertical origin too", 11, 3, false, "M.........O.........M",
         "....................."},
        {"no positions at all", 0, 0, true, ".....................", "....................."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        x.ticks = c.xTicks;
        x.origin = 0.5;
        y.ticks = c.yTicks;
        y.origin = 0.5;
        grid.SetShowXLines(c.showX);
        grid.SetSize(Core::C2DSize(21, 21));
        CGraphCanvas canvas(21, 21);
        grid.Draw(canvas.Surface());
        EXPECT_EQ(Line(canvas, 21, false, 3), c.column);
        EXPECT_EQ(Line(canvas, 21, true, 3), c.row);
    }
}

TEST_F(GridTest, HugeCountsAndFarOriginsDrawEachColumnOnce)
{
    // An origin of 1e9 lies about 1e11 pixels away, ten billion lines at a spacing of 10, so
    // stepping from it to the visible area would take far too long. That distance is a multiple of
    // 10, which keeps the lines on columns 0, 10, 20 and so on. A NaN origin draws nothing.
    const struct
    {
        const char* what;
        double ticks;
        double origin;
        int subdivisions;
        std::string row;
        int maxStrokes;
    } cases[] = {
        // Two billion positions fill the area with main lines, whatever the
        // subdivisions, one stroke per column and row at most per family.
        {"2^31 - 1 positions", 2147483647.0, 0.5, 2147483647, std::string(50, 'M') + "O" + std::string(50, 'M'),
         3 * (101 + 31) + 2},
        // The origin a billion widths away: only the lines in the area cost.
        {"origin far left", 11, -1e9, 0, Expected(101, Every(0, 100, 10), {}, {}), 11 + 11},
        {"origin far right", 11, 1e9, 1, Expected(101, Every(0, 100, 10), {}, Every(5, 95, 10)), 2 * 11 + 11},
        {"NaN origin", 11, std::nan(""), 1, std::string(101, '.'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        x.ticks = c.ticks;
        x.origin = c.origin;
        y.ticks = c.ticks;
        y.origin = c.origin;
        grid.SetXSubdivCount(c.subdivisions);
        grid.SetYSubdivCount(c.subdivisions);
        grid.SetSize(Core::C2DSize(101, 31));
        CGraphCanvas canvas(101, 31);
        grid.SetShowYLines(c.ticks > 1000);
        grid.Draw(canvas.Surface());
        // In the huge case row 0 merely has to be free of background; in the others, where
        // horizontal lines are off, row 15 is compared letter by letter.
        const std::string drawn = Line(canvas, 101, true, c.ticks > 1000 ? 0 : 15);
        if (c.ticks > 1000)
            EXPECT_EQ(drawn.find('.'), std::string::npos) << drawn;
        else
            EXPECT_EQ(drawn, c.row);
        EXPECT_LE(canvas.Strokes(), c.maxStrokes);
    }
}

TEST_F(GridTest, SettersRedrawOnChangeAndExtraPixelsFollowZoomAndSize)
{
    struct SCount : Core::TIArgNotify<const Core::C2DRectangle&>
    {
        void Notify(const Core::C2DRectangle& area) override
        {
            ++count;
            last = area;
        }
        int count = 0;
        Core::C2DRectangle last;
    } redraws;
    struct SNotify : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } extra;
    grid.SetSize(Core::C2DSize(200, 100));
    grid.GetInvalidateEventProvider().AddListener(&redraws);
    grid.GetExtraPixelsChangedEvent().AddListener(&extra);

    // These four match what the grid already holds, from its defaults or from SetUp, and must not
    // redraw. The three after the check are real changes with one redraw each.
    grid.SetColor(Core::CColor(0, 0, 0));
    grid.SetOriginColor(Core::CColor(255, 0, 0));
    grid.SetLineWidth(1.0);
    grid.SetXSubdivCount(0);
    EXPECT_EQ(redraws.count, 0);
    grid.SetPenStyle(1);
    grid.SetSubdivLineWidth(2.0);
    grid.SetShowXLines(false);
    EXPECT_EQ(redraws.count, 3);
    EXPECT_TRUE(redraws.last == Core::C2DRectangle(0, 0, 200, 100));
    x.SetReverse(true);
    EXPECT_EQ(redraws.count, 4);

    x.SetZoom(3.0);
    // Extra pixels are size * (zoom - 1): 200 * 2 = 400 across, 100 * 0.5 = 50 down, and 100 * 2 =
    // 200 after the resize. Those three changes give the three notifications.
    EXPECT_EQ(grid.GetXExtraPixels(), 400.0);
    y.SetZoom(1.5);
    EXPECT_EQ(grid.GetYExtraPixels(), 50.0);
    grid.SetSize(Core::C2DSize(100, 100));
    EXPECT_EQ(grid.GetXExtraPixels(), 200.0);
    EXPECT_EQ(extra.count, 3);
    // Both listeners are locals while the grid belongs to the fixture, so they are removed before
    // they go out of scope.
    grid.GetInvalidateEventProvider().RemoveListener(&redraws);
    grid.GetExtraPixelsChangedEvent().RemoveListener(&extra);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
