/*
 * Checks the state that parameter, curve and string links share when new, by running one typed
 * test over the three link types. A second test, on the parameter link alone, shows that the first
 * enabling already works in full: it writes the target and passes on a gesture that the source
 * opened earlier.
 */
#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/multiple_capture_curve_link.h"
#include "datamodel/objects/multiple_capture_param_link.h"
#include "datamodel/objects/multiple_capture_string_link.h"
#include "tests/datamodel/objects/link_test_support.h"

namespace Orrin::DataModel::Objects {
namespace {

template <typename Link>
class MultipleCaptureObjectLinkTest : public ::testing::Test
{
};

using Links = ::testing::Types<CMultipleCaptureParamLink, CMultipleCaptureCurveLink, CMultipleCaptureStringLink>;
TYPED_TEST_SUITE(MultipleCaptureObjectLinkTest, Links);

TYPED_TEST(MultipleCaptureObjectLinkTest, StartsEmptyDisabledRunningAndForwardingGestures)
{
    TypeParam link;
    EXPECT_TRUE(link.GetSources().empty());
    EXPECT_TRUE(link.GetTargets().empty());
    EXPECT_FALSE(link.IsEnabled());
    EXPECT_FALSE(link.IsPaused());
    EXPECT_FALSE(link.IsModifyOnly());
    EXPECT_TRUE(link.IsCaptureForwarding());
}

// A new link holds no update or gesture in progress: the first enabling
// writes the targets and forwards an open gesture.
TEST(MultipleCaptureObjectLinkTest, ANewLinkHasNothingInProgress)
{
    CCaptureParam source, target;
    Testing::SetRange(source, 0, 1, 0.7);
    Testing::SetRange(target, 0, 1, 0);
    CMultipleCaptureParamLink link;
    link.AddSource(&source);
    link.AddTarget(&target);
    // Opened before the link is enabled, so the link cannot have seen the begin event and has to
    // ask the source for its state.
    source.BeginCapture();
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.7);
    EXPECT_TRUE(target.IsCapturing());
    source.EndCapture();
    EXPECT_FALSE(target.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::Objects
