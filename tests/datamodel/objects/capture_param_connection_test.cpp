/*
 * Exercises CCaptureParamConnection, which ties two parameters together so that a write to either
 * one reaches the other. The tests set the options first, then enable the connection, write one
 * side and read the other. Enabling is itself a write from the first to the second, so the fixture
 * starts them at different values, 0.1 and 0.8, to make that copy visible. Connections are
 * declared after the parameters they join and so are destroyed before them.
 */
#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_connection.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::SetRange;

struct ConnectionFixture : ::testing::Test
{
    ConnectionFixture()
    {
        SetRange(first, 0, 1, 0.1);
        SetRange(second, 0, 1, 0.8);
    }

    CCaptureParam first;
    CCaptureParam second;
};

TEST_F(ConnectionFixture, TakesTheSecondParameterFirstAndEnablingCopiesFirstIntoSecond)
{
    // The constructor takes the second parameter before the first. Swapped arguments would still
    // compile, but enabling would then copy 0.8 into first.
    CCaptureParamConnection connection(&second, &first);
    EXPECT_EQ(connection.GetFirstParam(), &first);
    EXPECT_EQ(connection.GetSecondParam(), &second);
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.8);

    connection.SetEnabled(true);
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.1);
    second.SetValue(0.6);
    EXPECT_DOUBLE_EQ(first.GetValue(), 0.6);
    first.SetValue(0.2);
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.2);
}

TEST_F(ConnectionFixture, ConstraintSettlesBothOnWhatTheSecondAccepted)
{
    for (const bool constraint : {true, false})
    {
        SCOPED_TRACE(constraint);
        CCaptureParam a, b;
        SetRange(a, 0, 1, 0);
        SetRange(b, 0, 0.2, 0);
        CCaptureParamConnection connection(&b, &a);
        connection.SetConstraint(constraint);
        connection.SetEnabled(true);

        a.SetValue(0.3);
        // 0.3 lies above b's maximum, so b keeps 0.2. With the constraint that result is written
        // back to a; without it a stays at 0.3 and the two differ.
        EXPECT_DOUBLE_EQ(a.GetValue(), constraint ? 0.2 : 0.3);
        EXPECT_DOUBLE_EQ(b.GetValue(), 0.2);
    }
}

TEST_F(ConnectionFixture, DiffModeNormalizedAddsThePositionChangeClamped)
{
    CCaptureParamConnection connection(&second, &first);
    connection.SetDiffMode(true);
    connection.SetNormalized(true);
    connection.SetEnabled(true);
    // Enabling in diff mode copies nothing, because the first has not moved yet.
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.8);

    first.SetValue(0.4);
    // The first moved from 0.1 to 0.4, so 0.8 + 0.3 = 1.1 is clamped to 1.0. The clamping is not
    // passed back to the first.
    EXPECT_DOUBLE_EQ(second.GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(first.GetValue(), 0.4);
}

TEST_F(ConnectionFixture, ReverseMapsBothWays)
{
    SetRange(first, 0, 10, 0);
    SetRange(second, 0, 10, 0);
    CCaptureParamConnection connection(&second, &first);
    connection.SetReverse(true);
    connection.SetEnabled(true);

    first.SetValue(3);
    // Reversed within 0..10: 10 - 3 = 7, and on the way back 10 - 9 = 1.
    EXPECT_DOUBLE_EQ(second.GetValue(), 7);
    second.SetValue(9);
    EXPECT_DOUBLE_EQ(first.GetValue(), 1);
}

TEST_F(ConnectionFixture, APausedConnectionStillRepeatsGesturesButNotValues)
{
    CCaptureParamConnection connection(&second, &first);
    connection.SetEnabled(true);
    connection.Pause(true);

    first.BeginCapture();
    EXPECT_TRUE(second.IsCapturing());
    first.SetValue(0.5);
    // Still the 0.1 copied on enabling; the 0.5 waits until the pause ends.
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.1);
    first.EndCapture();
    EXPECT_FALSE(second.IsCapturing());

    CChangeCounter enabled(connection.GetEnabledChangedEvent());
    connection.Pause(false);
    // One call to Pause raises the event twice, so listeners must cope with the repeat. Resuming
    // also writes the value held back.
    EXPECT_EQ(enabled.count, 2);
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.5);
}

TEST_F(ConnectionFixture, DisablingClosesOnlyTheGesturesItOpened)
{
    CCaptureParamConnection connection(&second, &first);
    connection.SetEnabled(true);
    first.BeginCapture();
    ASSERT_TRUE(second.IsCapturing());

    connection.SetEnabled(false);
    EXPECT_FALSE(second.IsCapturing());
    // The test opened this gesture itself, so the connection must leave it open.
    EXPECT_TRUE(first.IsCapturing());

    // A gesture already open on the second side is mirrored on enabling.
    first.EndCapture();
    second.BeginCapture();
    connection.SetEnabled(true);
    EXPECT_TRUE(first.IsCapturing());
    connection.SetEnabled(false);
    EXPECT_FALSE(first.IsCapturing());
    EXPECT_TRUE(second.IsCapturing());
}

TEST_F(ConnectionFixture, EndsSetLaterEnableTheStoredFlagAndDisconnectKeepsIt)
{
    CCaptureParamConnection connection(nullptr, nullptr);
    connection.SetEnabled(true);
    connection.SetFirstParam(&first);
    connection.SetSecondParam(&second);
    // The flag set without any ends takes effect once both are there, and the copy runs as on
    // enabling.
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.1);

    connection.Disconnect();
    EXPECT_TRUE(connection.IsEnabled());
    EXPECT_EQ(connection.GetFirstParam(), nullptr);
    first.SetValue(0.7);
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.1);
}

} // namespace
} // namespace Orrin::DataModel::Objects
