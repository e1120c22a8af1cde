/*
 * Checks a viewer that presents a connected surface through axis configs and turns its values into
 * positions within the z range. The fixture counts update, config and zoom events from before any
 * connection, so that a test can also show that none was raised. The surface's changes and
 * gestures reach the viewer's own events only while the two are connected.
 */
#include "datamodel/values/surface_viewer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_surface.h"
#include "math/binary_functions.h"
#include "tests/datamodel/values/change_counter.h"
#include "tests/datamodel/values/event_recorder.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CCaptureSurface;
using Objects::CParamInfo;
using Objects::kParamTypeContinuous;
using Testing::CChangeCounter;

class SurfaceViewerTest : public ::testing::Test
{
protected:
    SurfaceViewerTest()
    {
        // Both setters have the same signature, so one loop over member pointers gives x and y the
        // range 0 to 1.
        for (auto setter : {&Objects::CSurfaceInfo::SetXParamInfo, &Objects::CSurfaceInfo::SetYParamInfo})
            (surface.GetWritableInfo().*setter)(CParamInfo(kParamTypeContinuous, "", nullptr, nullptr, nullptr, 0, 1, 0));
        surface.GetWritableInfo().SetZParamInfo(CParamInfo(kParamTypeContinuous, "", nullptr, nullptr, nullptr, 0, 4, 0));
    }

    // Destroyed in reverse order: the counters before the viewer they watch, and the viewer before
    // the surface it may still be connected to.
    CCaptureSurface surface{Math::GetSumFunction(), 0};
    CSurfaceViewer viewer;
    CChangeCounter updates{viewer.GetUpdateEvent()};
    CChangeCounter configs{viewer.GetConfigChangedEvent()};
    CChangeCounter zooms{viewer.GetZoomChangedEvent()};
};

TEST_F(SurfaceViewerTest, ConnectingRaisesNoEventAndAValueChangeOneUpdate)
{
    viewer.Connect(surface);
    EXPECT_EQ(updates.count + configs.count + zooms.count, 0);
    EXPECT_EQ(viewer.GetSurface(), &surface);
    // The same address, not a copy: the axis config refers to the info held by the surface.
    EXPECT_EQ(viewer.GetZAxisConfig().GetInfo(), &surface.GetInfo().GetZParamInfo());
    surface.SetValue(*Math::GetProductFunction());
    EXPECT_EQ(updates.count, 1);
}

TEST_F(SurfaceViewerTest, AYZoomRaisesZoomChangedThenConfigChangedAndUpdate)
{
    viewer.Connect(surface);
    Testing::CEventRecorder events;
    // Watched only after connecting, so the list holds just what the zoom raises. One SetZoom
    // yields all three events, in this order.
    Testing::WatchViewer(events, viewer);
    viewer.GetYAxisConfig().SetZoom(2.0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"zoom", "config", "update"}));
}

TEST_F(SurfaceViewerTest, ThePositionIsTheNormalisedSurfaceValueOrZeroWithoutOne)
{
    EXPECT_EQ(viewer.GetPositionAt(false, 0.5, 0.5), 0.0);
    EXPECT_FALSE(viewer.IsCapturing());
    viewer.Connect(surface);
    // The sum 0.5 + 1.0 = 1.5 is divided by the z range's width of 4.
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(false, 0.5, 1.0), 1.5 / 4.0);
    surface.GetWritableInfo().SetZParamInfo(CParamInfo(kParamTypeContinuous, "", nullptr, nullptr, nullptr, 0, 1, 0));
    // The sum 2 now exceeds the range 0 to 1 and the position is 2.0, as it is not limited;
    // passing true as first argument limits it to 1.0.
    EXPECT_DOUBLE_EQ(viewer.GetPositionAt(false, 1.0, 1.0), 2.0);
    EXPECT_EQ(viewer.GetPositionAt(true, 1.0, 1.0), 1.0);
}

TEST_F(SurfaceViewerTest, GesturesAreRelayedUntilDisconnect)
{
    viewer.Connect(surface);
    CChangeCounter begins(viewer.GetBeginCaptureEvent());
    CChangeCounter ends(viewer.GetEndCaptureEvent());
    surface.BeginCapture();
    EXPECT_TRUE(viewer.IsCapturing());
    surface.EndCapture();
    viewer.Disconnect();
    // This second begin comes after Disconnect and must not be counted, so begins stays at 1.
    surface.BeginCapture();
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(viewer.GetSurface(), nullptr);
    EXPECT_EQ(viewer.GetXAxisConfig().GetInfo(), nullptr);
}

} // namespace
} // namespace Orrin::DataModel::Controls
