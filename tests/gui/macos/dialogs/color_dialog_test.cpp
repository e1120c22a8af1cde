/*
 * Shows the colour dialog with the user's answers queued beforehand and checks which colours reach
 * the callback. Queueing must come before ShowModal(), which returns once the panel is closed.
 * Colours go in as 0 to 255 values, pass through the panel as fractions of 1 and come back as 0 to
 * 255 values, so rounding is covered too. The last test looks at the Objective-C class that
 * observes the panel.
 */
#include "gui/macos/dialogs/color_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Dialogs {
namespace {

using namespace StandIn::Cocoa::Testing;
using Core::CColor;

// Keeps repeats, because the final colour is expected to arrive twice.
class CColorRecorder : public IColorDialogCallback
{
public:
    void OnColorChange(const CColor& color) override { colors.push_back(color); }
    std::vector<CColor> colors;
};

using ColorDialogTest = AppKitTest;

TEST_F(ColorDialogTest, TheCallbackHearsEveryColourAndTheFinalOneOnceMore)
{
    CColorDialog dialog;
    const CColor initial(10, 20, 30);
    dialog.SetInitialColor(&initial);
    StandIn::Cocoa::QueueColorAnswer({{1, 0, 0, 1}, {0, 0.5, 1, 1}});
    CColorRecorder recorder;
    EXPECT_TRUE(dialog.ShowModal(nullptr, recorder));
    // The component 0.5 gives 127.5, which is rounded to 128. The last colour appears once as a
    // change and once more as the result.
    const std::vector<CColor> expected{CColor(255, 0, 0), CColor(0, 128, 255), CColor(0, 128, 255)};
    EXPECT_EQ(recorder.colors, expected);

    const auto panel = StandIn::Cocoa::GetShownPanels().back();
    EXPECT_EQ(panel.kind, "colour panel");
    EXPECT_TRUE(panel.continuous);
    ASSERT_EQ(panel.color.size(), 4u);
    // Compared with a tolerance, as 10 / 255 * 255 need not come out as exactly 10.
    EXPECT_NEAR(panel.color[0] * 255, 10, 1e-3);
    EXPECT_NEAR(panel.color[1] * 255, 20, 1e-3);
    EXPECT_NEAR(panel.color[2] * 255, 30, 1e-3);
}

TEST_F(ColorDialogTest, AClosedPanelReportsItsColourEvenWhenNothingChanged)
{
    CColorDialog dialog;
    const CColor initial(200, 100, 50);
    dialog.SetInitialColor(&initial);
    // An empty answer closes the panel without a change, so the one report is the final one.
    StandIn::Cocoa::QueueColorAnswer({});
    CColorRecorder recorder;
    EXPECT_TRUE(dialog.ShowModal(nullptr, recorder));
    EXPECT_EQ(recorder.colors, std::vector<CColor>{initial});

    // No initial colour: the panel's own (white) is reported.
    dialog.SetInitialColor(nullptr);
    StandIn::Cocoa::QueueColorAnswer({});
    recorder.colors.clear();
    EXPECT_TRUE(dialog.ShowModal(nullptr, recorder));
    EXPECT_EQ(recorder.colors, std::vector<CColor>{CColor(255, 255, 255)});
}

TEST_F(ColorDialogTest, TheObserverClassIsMadeOnceWithItsVariables)
{
    Class cls = CColorDialog::GetObserverClass();
    ASSERT_NE(cls, nullptr);
    // The runtime allows a class name to be registered just once, so later calls must return the
    // class already made.
    EXPECT_EQ(CColorDialog::GetObserverClass(), cls);
    // Only the start of the name is compared; what follows 0x is left open.
    EXPECT_EQ(std::string(class_getName(cls)).rfind("CColorDialog_CColorDialogCallback_0x", 0), 0u);
    // Variables must be added before a class is registered, so a missing one cannot be supplied
    // later.
    EXPECT_NE(class_getInstanceVariable(cls, CColorDialog::kCallbackIvar), nullptr);
    EXPECT_NE(class_getInstanceVariable(cls, CColorDialog::kColorPanelIvar), nullptr);
}

} // namespace
} // namespace Orrin::GUI::Dialogs
