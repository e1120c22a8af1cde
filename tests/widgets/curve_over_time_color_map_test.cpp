/*
 * Drives a scrolling colour history of a curve with a hand-moved clock and a fake timer, then
 * reads its columns and write position. Tick() advances the clock and runs the timer command,
 * which samples the curve and writes the columns that have come due. The history is a ring: 500
 * columns stand for 5000 ms, so a 50 ms tick is worth 5. A new drawer size or step count shows in
 * the history only after the next tick, which is why tests call Tick(0.0) after resizing.
 */
#include "widgets/gui_curve_over_time_color_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "datamodel/objects/capture_curve.h"
#include "math/formula/formula_builder.h"
#include "platform/mach/stand_in.h"
#include "tests/widgets/drawn_images.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Objects::CParamInfo;
using Objects::kParamTypeContinuous;

// Stands in for the real timer: it holds one command and never fires by itself, so a test decides
// when a tick happens.
class CTimers : public System::ITimerProvider
{
public:
    void AddTimer(int period, Core::ICommand* added) override
    {
        this->period = period;
        command = added;
    }
    void RemoveTimer(Core::ICommand* removed, bool deleteIt) override
    {
        // The pointer is dropped before the command may be deleted, so Tick() can't run a dead
        // command; its null check fails instead.
        if (removed == command)
            command = nullptr;
        ++removals;
        if (deleteIt)
            delete removed;
    }
    int period = 0;
    int removals = 0;
    Core::ICommand* command = nullptr;
};

// Red, green and blue are equal in the greys these tests read, so the lowest byte gives the level.
int Grey(uint32_t pixel) { return int(pixel & 0xFF); }

class CurveOverTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is switched before the map exists, so the map never sees system time. TearDown
        // destroys the map before switching back for the same reason.
        StandIn::Mach::UseManualClock();
        // Both axes run from 0 to 1, so the curve \"0\" is drawn black and \"1\" white.
        curve.GetWritableInfo().SetXParamInfo(CParamInfo(kParamTypeContinuous, "x", nullptr, nullptr, nullptr, 0, 1, 0));
        curve.GetWritableInfo().SetYParamInfo(CParamInfo(kParamTypeContinuous, "y", nullptr, nullptr, nullptr, 0, 1, 0));
        map = std::make_unique<CGUICurveOverTimeColorMap>(&timers, &curve);
        drawer().SetSize(Core::C2DSize(500, 10));
        // The first tick sizes the history, which starts it: nothing is due.
        Tick(0.0);
        EXPECT_EQ(drawer().GetWritePosition(), 0);
    }
    void TearDown() override
    {
        map.reset();
        StandIn::Mach::UseSystemClock();
    }
    CGUICurveOverTimeColorMapDrawer& drawer() { return map->GetDrawer(); }
    void Tick(double milliseconds = 50.0)
    {
        // The clock counts nanoseconds: 50 ms become 50,000,000.
        StandIn::Mach::AdvanceClock(uint64_t(milliseconds * 1e6));
        ASSERT_NE(timers.command, nullptr);
        timers.command->Execute();
    }
    void SetCurve(const char* formula)
    {
        const std::unique_ptr<Math::IFunction> function(Math::BuildFunctionFromFormula(formula, "x"));
        curve.SetValue(*function);
    }

    CTimers timers;
    Objects::CCaptureCurve curve{Math::BuildFunctionFromFormula("0", "x"), 1};
    std::unique_ptr<CGUICurveOverTimeColorMap> map;
};

TEST_F(CurveOverTimeTest, FiveColumnsPerTickAndAHundredPerSecond)
{
    EXPECT_EQ(timers.period, 50);
    Tick();
    EXPECT_EQ(drawer().GetHistorySize(), Core::C2DSize(500, 10));
    const int start = drawer().GetWritePosition();
    EXPECT_EQ(start, 5);
    for (int i = 1; i < 20; ++i)
    {
        const int before = drawer().GetWritePosition();
        Tick();
        EXPECT_EQ(drawer().GetWritePosition() - before, 5) << i;
    }
    // Twenty ticks of 5 columns make one second, 100 columns. That is short of the ring's 500, so
    // the plain differences above never meet a wrap.
    EXPECT_EQ(drawer().GetWritePosition(), 100);
}

TEST_F(CurveOverTimeTest, SkippedColumnsAreInterpolatedFromThePreviousSamples)
{
    Tick(); // black at 0..5
    SetCurve("1");
    Tick(); // 6..9 at 1/5..4/5, 10 white
    for (int row = 0; row < 10; ++row)
    {
        EXPECT_EQ(drawer().GetHistoryPixel(5, row), 0xFF000000u) << row;
        for (int k = 1; k <= 4; ++k)
            EXPECT_NEAR(Grey(drawer().GetHistoryPixel(5 + k, row)), 255 * k / 5, 1) << k;
        EXPECT_EQ(drawer().GetHistoryPixel(10, row), 0xFFFFFFFFu) << row;
    }
}

TEST_F(CurveOverTimeTest, AWholeRingOrNothingDueWritesNothing)
{
    Tick();
    SetCurve("1");
    Tick(0.0); // none due
    EXPECT_EQ(drawer().GetWritePosition(), 5);
    Tick(5000.0); // exactly the 500 columns
    // 5 + 500 wraps round to 5, the same place as with nothing due, and the ring is left as it
    // was: column 5 keeps its black and column 6 is still blank although the curve is now white.
    EXPECT_EQ(drawer().GetWritePosition(), 5);
    EXPECT_EQ(drawer().GetHistoryPixel(5, 0), 0xFF000000u);
    EXPECT_EQ(drawer().GetHistoryPixel(6, 0), 0u);
}

TEST_F(CurveOverTimeTest, ALongStallWritesOneRingAtMost)
{
    Tick();
    SetCurve("1");
    // Eleven days: 95 million columns due, past 2^31 ms x columns.
    Tick(950000000.0 + 10.0);
    // 950,000,010 ms give 95,000,001 columns, so the position moves from 5 to 6. The product with
    // 500 is far beyond 32 bits, hence the 64-bit count.
    const int64_t due = int64_t(std::trunc((950000000.0 + 10.0) * 500 / 5000 + 0.5));
    EXPECT_EQ(drawer().GetWritePosition(), int((5 + due) % 500));
    // The blend from black to white is spread over 95 million columns, so the last 500, the ones
    // that remain in the ring, are all within a level of white.
    for (int column = 0; column < 500; ++column)
        EXPECT_GE(Grey(drawer().GetHistoryPixel(column, 0)), 254) << column;
    // The time turned into columns stays exact: the next tick is on time.
    const int before = drawer().GetWritePosition();
    Tick();
    // Adding 500 before the remainder keeps the difference positive if the position wraps between
    // the two ticks.
    EXPECT_EQ((drawer().GetWritePosition() - before + 500) % 500, 5);
}

TEST_F(CurveOverTimeTest, ResizingRescalesTheHistoryAndTheWritePosition)
{
    for (int i = 0; i < 20; ++i)
        Tick();
    ASSERT_EQ(drawer().GetWritePosition(), 100);
    drawer().SetSize(Core::C2DSize(250, 10));
    // No time passes, so no column is written and the change from 100 to 50 comes from the
    // rescaling alone.
    Tick(0.0);
    EXPECT_EQ(drawer().GetHistorySize(), Core::C2DSize(250, 10));
    EXPECT_EQ(drawer().GetWritePosition(), 50);
}

TEST_F(CurveOverTimeTest, AStepped_xAxisGivesItsPositionsAsRows)
{
    drawer().SetSize(Core::C2DSize(500, 100));
    map->GetViewer().GetXAxisConfig().SetStepsCount(8);
    Tick();
    // The rows follow the 8 steps and not the 100 pixels of height. A step count beyond
    // kMaxSamples is cut to it below, which bounds the size of the history.
    EXPECT_EQ(drawer().GetHistorySize(), Core::C2DSize(500, 8));
    map->GetViewer().GetXAxisConfig().SetStepsCount(100000);
    Tick();
    EXPECT_EQ(drawer().GetHistorySize(), Core::C2DSize(500, CGUICurveOverTimeColorMapDrawer::kMaxSamples));
}

TEST_F(CurveOverTimeTest, PausingFreezesAndResumingStartsAgain)
{
    Tick();
    drawer().SetPaused(true);
    EXPECT_TRUE(drawer().IsPaused());
    SetCurve("1");
    Tick();
    EXPECT_EQ(drawer().GetWritePosition(), 5);
    EXPECT_EQ(drawer().GetHistoryPixel(6, 0), 0u);
    drawer().SetPaused(false);
    // Resuming drops the old history: the position goes back to -1 and column 5, black until now,
    // is blank. The next tick then lands on 5 as with a new map.
    EXPECT_EQ(drawer().GetWritePosition(), -1);
    EXPECT_EQ(drawer().GetHistoryPixel(5, 0), 0u);
    Tick();
    EXPECT_EQ(drawer().GetWritePosition(), 5);
}

TEST_F(CurveOverTimeTest, NewestAtTheRightOrAtTheBottom)
{
    // With the value equal to x, the colour of a pixel tells which end of the x axis it shows.
    SetCurve("x"); // black at x 0, white at x 1
    struct SCase
    {
        int orientation;
        int width, height;
        Core::C2DPoint black, white; // near the newest edge
    };
    const SCase cases[] = {
        {0, 100, 20, {99, 19}, {99, 0}}, // x 0 at the bottom
        {1, 20, 100, {0, 99}, {19, 99}}, // x 0 at the left
    };
    for (const SCase& c : cases)
    {
        drawer().SetOrientation(c.orientation);
        drawer().SetSize(Core::C2DSize(c.width, c.height));
        Tick(0.0);
        // 250 ms of 5000 on a 100-column ring give 5 columns, so the middle of the picture, 50
        // columns back, has no sample yet.
        Tick(250.0); // 5 of 100 due
        Testing::CSnapshot snapshot(c.width, c.height);
        snapshot.Draw(drawer());
        EXPECT_LE(Grey(snapshot.At(c.black.x, c.black.y)), 16) << c.orientation;
        EXPECT_GE(Grey(snapshot.At(c.white.x, c.white.y)), 240) << c.orientation;
        // Older than the history: still blank (transparent over white).
        EXPECT_EQ(snapshot.At(c.width / 2, c.height / 2) & 0xFFFFFF, 0xFFFFFFu) << c.orientation;
    }
}

TEST_F(CurveOverTimeTest, TheWidgetTicksEveryFiftyMillisecondsUntilDestroyed)
{
    // Destroyed here instead of in TearDown, so the fake timer can be examined afterwards; the
    // later reset finds the pointer empty.
    map.reset();
    EXPECT_EQ(timers.command, nullptr);
    EXPECT_GE(timers.removals, 1);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
