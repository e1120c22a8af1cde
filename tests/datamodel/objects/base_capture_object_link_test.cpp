/*
 * Checks the links that copy a source capture object's value and gestures to a target. The
 * fixture's tests use numeric parameters to cover enabling, pausing, swapping either end and two
 * links that form a loop. The last test repeats the plain copy for strings, curves, surfaces and
 * custom properties, where the target must end up with an object of its own. Gestures matter as
 * much as values here: a target left capturing after its link lets go would have nobody to end the
 * gesture.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_object_link.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_link.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/generic_property_value_wrapper.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::SetRange;

// The source starts at 0.4 and both possible targets at 0, so a copy made by merely enabling a
// link is visible.
struct LinkFixture : ::testing::Test
{
    LinkFixture()
    {
        SetRange(source, 0, 1, 0.4);
        SetRange(target, 0, 1, 0);
        SetRange(other, 0, 1, 0);
    }

    CCaptureParam source;
    CCaptureParam target;
    CCaptureParam other;
};

TEST_F(LinkFixture, WritesNothingUntilEnabledThenTheSourceAtOnce)
{
    CCaptureParamLink link(&source, &target);
    source.SetValue(0.5);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0);

    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.5);
    source.SetValue(0.7);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.7);
}

TEST_F(LinkFixture, ModifyOnlyWaitsForARealChange)
{
    // The ends are attached after enabling, so both attachments could trigger a first copy. With
    // modify-only set, the source's 0.4 must not reach the target until the source really changes.
    CCaptureParamLink link(nullptr, nullptr);
    link.SetModifyOnly(true);
    link.SetEnabled(true);
    link.SetSource(&source);
    link.SetTarget(&target);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0);

    source.SetValue(0.6);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.6);
}

TEST_F(LinkFixture, EnablingDuringASourceGestureOpensOneOnTheTarget)
{
    CCaptureParamLink link(&source, &target);
    source.BeginCapture();
    link.SetEnabled(true);
    EXPECT_TRUE(target.IsCapturing());

    source.EndCapture();
    EXPECT_FALSE(target.IsCapturing());
}

TEST_F(LinkFixture, DisablingEndsAForwardedGestureEvenWithForwardingOff)
{
    CCaptureParamLink link(&source, &target);
    link.SetEnabled(true);
    source.BeginCapture();
    ASSERT_TRUE(target.IsCapturing());

    // Turning forwarding off must not make the link forget the gesture it has already opened on
    // the target.
    link.SetCaptureForwarding(false);
    link.SetEnabled(false);
    EXPECT_FALSE(target.IsCapturing());
}

TEST_F(LinkFixture, EnabledEventOnRealChangesAndTwiceOnANewSource)
{
    CCaptureParamLink link(&source, &target);
    CChangeCounter enabled(link.GetEnabledChangedEvent());
    link.SetEnabled(true);
    link.SetEnabled(true);
    EXPECT_EQ(enabled.count, 1);

    link.SetSource(&other);
    // Swapping the source of an enabled link fires the event twice, taking the count from 1 to 3,
    // and leaves the link enabled. The target then takes the new source's 0.
    EXPECT_EQ(enabled.count, 3);
    EXPECT_TRUE(link.IsEnabled());
    EXPECT_DOUBLE_EQ(target.GetValue(), 0);

    // A disabled link stays quiet when its source changes.
    link.SetEnabled(false);
    enabled.count = 0;
    link.SetSource(&source);
    EXPECT_EQ(enabled.count, 0);
}

TEST_F(LinkFixture, APausedLinkIgnoresItsSourceAndResumingResynchronises)
{
    CCaptureParamLink link(&source, &target);
    link.SetEnabled(true);
    link.Pause(true);
    // Attached after the pause, so the final count of 0 shows that resuming does not announce a
    // change of the enabled state.
    CChangeCounter enabled(link.GetEnabledChangedEvent());

    source.SetValue(0.9);
    source.BeginCapture();
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.4);
    EXPECT_FALSE(target.IsCapturing());

    link.Pause(false);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.9);
    // The source is still in the gesture it began during the pause, so resuming has to open it on
    // the target along with copying 0.9.
    EXPECT_TRUE(target.IsCapturing());
    EXPECT_EQ(enabled.count, 0);
}

TEST_F(LinkFixture, PausingKeepsAForwardedGestureOpen)
{
    CCaptureParamLink link(&source, &target);
    link.SetEnabled(true);
    source.BeginCapture();
    link.Pause(true);
    EXPECT_TRUE(target.IsCapturing());

    // Resuming after the source's gesture ended closes the pending one.
    source.EndCapture();
    // The paused link did not pass on the end of the gesture, so the target stays in it until the
    // link resumes and compares the two.
    EXPECT_TRUE(target.IsCapturing());
    link.Pause(false);
    EXPECT_FALSE(target.IsCapturing());
}

// Letting go of a target must not leave it in a gesture that nobody closes.
TEST_F(LinkFixture, ATargetLetGoLeavesTheForwardedGesture)
{
    // The four ways a link can let go of its target. The lambdas take the unique_ptr by reference
    // so that the last one can destroy the link itself.
    const std::function<void(std::unique_ptr<CCaptureParamLink>&)> dropTarget[] = {
        [&](std::unique_ptr<CCaptureParamLink>& link) { link->SetTarget(&other); },
        [&](std::unique_ptr<CCaptureParamLink>& link) { link->SetTarget(nullptr); },
        [](std::unique_ptr<CCaptureParamLink>& link) { link->Disconnect(); },
        [](std::unique_ptr<CCaptureParamLink>& link) { link.reset(); },
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        auto link = std::make_unique<CCaptureParamLink>(&source, &target);
        link->SetEnabled(true);
        source.BeginCapture();
        ASSERT_TRUE(target.IsCapturing());

        dropTarget[i](link);
        EXPECT_FALSE(target.IsCapturing());
        // The replacement target does not inherit the gesture, although the source is still
        // capturing at this point.
        EXPECT_FALSE(other.IsCapturing());
        // Ends the source's gesture so that the next round can begin a fresh one.
        source.EndCapture();
    }
}

TEST_F(LinkFixture, TwoLinksDrivingEachOtherStopAfterOneExchange)
{
    CCaptureParamLink forward(&source, &target);
    CCaptureParamLink back(&target, &source);
    back.SetReverse(true);
    forward.SetEnabled(true);
    back.SetEnabled(true);
    // Attached after both links are enabled, so the copies made by enabling them are not counted.
    CChangeCounter targetChanges(target.GetValueChangedEvent());

    source.SetValue(0.3);
    // 0.3 goes forward, comes back turned around as 0.7 and stops there.
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.3);
    EXPECT_DOUBLE_EQ(source.GetValue(), 0.7);
    // A count of 1 shows that the 0.7 written back to the source was not sent forward again;
    // otherwise the two links would keep answering each other.
    EXPECT_EQ(targetChanges.count, 1);
}

TEST(CaptureObjectLink, CopiesEachKindAsTheTargetsOwnValue)
{
    CCaptureString sourceText("abc");
    CCaptureString targetText;
    CCaptureStringLink textLink(&sourceText, &targetText);
    textLink.SetEnabled(true);
    EXPECT_STREQ(targetText.GetValue(), "abc");
    // Compares the pointers: the text is equal, but the target keeps its own buffer.
    EXPECT_NE(targetText.GetValue(), sourceText.GetValue());

    // Declared before the curves and surfaces that report to it, so it is still there when they
    // are destroyed.
    int alive = 0;
    CCaptureCurve sourceCurve(new Testing::CCountedFunction(2, &alive), 1);
    CCaptureCurve targetCurve;
    CCaptureCurveLink curveLink(&sourceCurve, &targetCurve);
    curveLink.SetEnabled(true);
    EXPECT_DOUBLE_EQ(targetCurve.GetValue().GetValue(3), 6);
    EXPECT_NE(&targetCurve.GetValue(), &sourceCurve.GetValue());
    // One function belongs to the source and one is the copy held by the target.
    EXPECT_EQ(alive, 2);

    CCaptureSurface sourceSurface(new Testing::CCountedSurface(1, &alive), 1);
    CCaptureSurface targetSurface;
    CCaptureSurfaceLink surfaceLink(&sourceSurface, &targetSurface);
    surfaceLink.SetEnabled(true);
    EXPECT_DOUBLE_EQ(targetSurface.GetValue().GetValue(1, 2), 4);
    EXPECT_NE(&targetSurface.GetValue(), &sourceSurface.GetValue());

    CCaptureCustomProperty sourceProperty;
    CCaptureCustomProperty targetProperty;
    sourceProperty.SetValue(GenericPropertyValueWrapper<Math::IFunction>(new Testing::CCountedFunction(1, &alive)));
    CCaptureCustomPropertyLink propertyLink(&sourceProperty, &targetProperty);
    propertyLink.SetEnabled(true);
    EXPECT_TRUE(targetProperty.GetValue().IsEqual(sourceProperty.GetValue()));
    EXPECT_NE(&targetProperty.GetValue(), &sourceProperty.GetValue());
}

} // namespace
} // namespace Orrin::DataModel::Objects
