#include "gui/message_box.h"

#include <gtest/gtest.h>

#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_alert.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using StandIn::Cocoa::GetShownAlerts;

class MessageBoxTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(MessageBoxTest, AtMostFourButtonsAndTheIndexOfThePressedOne)
{
    CMessageBoxSettings settings;
    settings.message = "Save changes?";
    settings.title = "Preset";
    settings.buttons[0] = "Yes";
    settings.buttons[1] = "No";
    settings.buttons[2] = "Cancel";
    settings.buttons[3] = nullptr;
    // More than the four labels that are used: the result has four buttons, and the null label
    // becomes an empty one.
    settings.buttonCount = 6;
    StandIn::Cocoa::QueueAlertButton(2);
    EXPECT_EQ(ShowMessageBox(settings), 2);

    const auto alerts = GetShownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel", ""}));
    // The message goes into the alert's smaller informative text and the title into its main text.
    EXPECT_EQ(alerts[0].informativeText, "Save changes?");
    EXPECT_EQ(alerts[0].messageText, "Preset");
    EXPECT_EQ(alerts[0].style, NSAlertStyleInformational);
}

TEST_F(MessageBoxTest, AnUnansweredTimeoutEndsWithMinusOne)
{
    CMessageBoxSettings settings;
    settings.buttons[0] = "OK";
    settings.buttonCount = 1;
    settings.timeout = 2;
    // 1.9 stays below the time-out of 2, so the press that follows still counts.
    StandIn::Cocoa::QueueModalTimeAdvance(1.9);
    StandIn::Cocoa::QueueAlertButton(0);
    // Before the time-out the user still answers.
    EXPECT_EQ(ShowMessageBox(settings), 0);

    StandIn::Cocoa::QueueModalTimeAdvance(1.9);
    // 1.9 + 0.2 = 2.1 passes the time-out of 2 before the press is reached.
    StandIn::Cocoa::QueueModalTimeAdvance(0.2);
    StandIn::Cocoa::QueueAlertButton(0);
    EXPECT_EQ(ShowMessageBox(settings), -1);
    // The time-out, not the queued press, ended it.
    EXPECT_EQ(StandIn::Cocoa::GetQueuedModalResponderCount(), 1u);
    settings.timeout = 0;
    // With no time-out, the press left over from the box before answers this one.
    EXPECT_EQ(ShowMessageBox(settings), 0);
}

TEST_F(MessageBoxTest, NoButtonsAndNoTimeoutClosedGiveZero)
{
    CMessageBoxSettings settings;
    // Ends the modal run with code 0 without pressing a button.
    StandIn::Cocoa::QueueModalResponder([](id) {
        objc_msgSend<void, NSInteger>(NSApp, sel_registerName("stopModalWithCode:"), 0);
    });
    EXPECT_EQ(ShowMessageBox(settings), 0);
    // Anything else than a button is no index.
    settings.buttonCount = 1;
    StandIn::Cocoa::QueueModalResponder([](id) {
        objc_msgSend<void, NSInteger>(NSApp, sel_registerName("stopModalWithCode:"), 0);
    });
    // AppKit's button codes begin at 1000, so code 0 matches no button. With a button present the
    // result is -1, without any it was 0.
    EXPECT_EQ(ShowMessageBox(settings), -1);
}

TEST_F(MessageBoxTest, StylesOfTheBoxes)
{
    CMessageBoxSettings settings;
    // Style 2 gives critical and 3 warning; 0 and the unknown 7 both fall back to informational.
    for (int style : {2, 3, 0, 7}) {
        settings.style = style;
        StandIn::Cocoa::QueueAlertButton(0);
        ShowMessageBox(settings);
    }
    // From here the three helper functions show real alerts; the empty record below confirms that
    // none was merely recorded.
    InstallNativeMessageBoxes();
    StandIn::Cocoa::QueueAlertButton(0);
    ShowErrorMessageBox(nullptr, "Disk full", "Export");
    StandIn::Cocoa::QueueAlertButton(0);
    ShowWarningMessageBox(nullptr, "text", "title");
    StandIn::Cocoa::QueueAlertButton(0);
    ShowInformationMessageBox(nullptr, "text", "title");
    // Reset before the assertions, because a failed ASSERT leaves the test at once and would keep
    // the shower installed for later tests.
    SetMessageBoxShower(nullptr);
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());

    const auto alerts = GetShownAlerts();
    // Four boxes from the loop and three from the helpers, so index 4 is the error box.
    ASSERT_EQ(alerts.size(), 7u);
    const NSUInteger expected[] = {NSAlertStyleCritical,      NSAlertStyleWarning,  NSAlertStyleInformational,
                                   NSAlertStyleInformational, NSAlertStyleCritical, NSAlertStyleWarning,
                                   NSAlertStyleInformational};
    for (size_t i = 0; i < alerts.size(); ++i)
        EXPECT_EQ(alerts[i].style, expected[i]) << i;
    EXPECT_EQ(alerts[4].messageText, "Export");
    EXPECT_EQ(alerts[4].informativeText, "Disk full");
}

} // namespace
} // namespace Orrin::GUI
