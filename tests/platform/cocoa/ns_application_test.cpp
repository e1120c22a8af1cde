/*
 * Drives the shared application object through activation policies, modal loops, alerts and action
 * dispatch. A modal call blocks the only thread the test has, so whatever should happen inside it
 * (a responder, a user close, a step of time, an alert button) is queued with the driver
 * beforehand and played back while the loop runs. The fixture resets the driver before each test
 * and creates the application object. Windows and alerts made here are owned by the test and
 * released at its end.
 */
#include "platform/cocoa/ns_application.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_alert.h"
#include "platform/corefoundation/cf_date.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

id App()
{
    return objc_msgSend<id>(ClassObject("NSApplication"), Sel("sharedApplication"));
}

using NSApplicationTest = AppKitTest;

TEST_F(NSApplicationTest, ActivationPolicyHonoursTheRefusalSwitch)
{
    StandIn::Cocoa::SetInitialActivationPolicy(NSApplicationActivationPolicyProhibited);
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("activationPolicy")), NSApplicationActivationPolicyProhibited);
    // The refusal covers the accessory policy alone: setting it answers NO and leaves the
    // prohibited policy in force, while the regular policy still goes through.
    StandIn::Cocoa::RefuseActivationPolicy(NSApplicationActivationPolicyAccessory, true);
    EXPECT_FALSE(objc_msgSend<BOOL>(App(), Sel("setActivationPolicy:"), NSApplicationActivationPolicyAccessory));
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("activationPolicy")), NSApplicationActivationPolicyProhibited);
    EXPECT_TRUE(objc_msgSend<BOOL>(App(), Sel("setActivationPolicy:"), NSApplicationActivationPolicyRegular));
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("activationPolicy")), NSApplicationActivationPolicyRegular);
    StandIn::Cocoa::SetAppKitVersion(1343.5);
    EXPECT_EQ(NSAppKitVersionNumber, 1343.5);
}

TEST_F(NSApplicationTest, TheModalLoopServesTheModalPanelModeOnly)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    std::string log;
    // Both blocks are queued before any loop runs. The modal loop serves its own mode only, so the
    // default block stays pending until RunUntilIdle, which is why "default " appears in the log
    // only after the modal call has returned.
    CFRunLoopPerformBlock(CFRunLoopGetMain(), NSModalPanelRunLoopMode, [&] { log += "modal "; });
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [&] { log += "default "; });
    // Runs inside the modal loop with the modal window as its argument. The code 7 given to
    // stopModalWithCode: becomes the result of runModalForWindow:. Capturing locals by reference
    // works because that call returns before they go out of scope.
    StandIn::Cocoa::QueueModalResponder([&](id modal) {
        log += modal == window ? "responder " : "other ";
        objc_msgSend<void>(App(), Sel("stopModalWithCode:"), NSInteger{7});
    });
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("runModalForWindow:"), window), 7);
    EXPECT_EQ(log, "modal responder ");
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(log, "modal responder default ");

    // Nobody left to answer: the loop gives up.
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("runModalForWindow:"), window), NSModalResponseAbort);
    objc_release(window);
}

TEST_F(NSApplicationTest, AUserCloseInsideTheModalLoopReachesTheWindow)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    StandIn::Cocoa::QueueModalUserClose();
    // Queued after the close, this ends the loop, so the result is NSModalResponseStop and not the
    // abort code of a loop with nobody left to answer.
    StandIn::Cocoa::QueueModalResponder([](id) { objc_msgSend<void>(App(), Sel("stopModal")); });
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("runModalForWindow:"), window), NSModalResponseStop);
    EXPECT_FALSE(objc_msgSend<BOOL>(window, Sel("isVisible")));
    objc_release(window);
}

// Timer callback that dismisses an alert from within its own modal loop. The info pointer is the
// alert itself; its window is ended with code -1, then ordered out and closed, and that code is
// what runModal answers.
void EndAlertSheet(CFRunLoopTimerRef, void* info)
{
    id window = objc_msgSend<id>(static_cast<id>(info), Sel("window"));
    objc_msgSend<void>(App(), Sel("endSheet:returnCode:"), window, NSInteger{-1});
    objc_msgSend<void>(window, Sel("orderOut:"), nil);
    objc_msgSend<void>(window, Sel("close"));
}

id MakeAlert(const char* message, const char* informative)
{
    id alert = New("NSAlert");
    objc_msgSend<void>(alert, Sel("setMessageText:"),
                       objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), message));
    objc_msgSend<void>(alert, Sel("setInformativeText:"),
                       objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), informative));
    return alert;
}

TEST_F(NSApplicationTest, AnAlertEndedByItsModalTimerAnswersMinusOne)
{
    id alert = MakeAlert("Title", "Text");
    objc_msgSend<void>(alert, Sel("setAlertStyle:"), NSAlertStyleCritical);
    // The retain and release callbacks are null, so the timer does not keep the alert alive. The
    // alert must therefore outlive the timer, and it is released only after the timer has been
    // removed.
    CFRunLoopTimerContext context{0, alert, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer =
        CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 2, 0, 0, 0, EndAlertSheet, &context);
    // The timer goes into the modal panel mode because that is the mode runModal serves. It is due
    // 2 seconds ahead, and the two queued advances of 1 second each bring the clock there without
    // a real wait.
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, NSModalPanelRunLoopMode);
    StandIn::Cocoa::QueueModalTimeAdvance(1);
    StandIn::Cocoa::QueueModalTimeAdvance(1);
    EXPECT_EQ(objc_msgSend<NSInteger>(alert, Sel("runModal")), -1);
    // Both time steps must have been used up, so nothing queued is left over for a later modal
    // loop.
    EXPECT_EQ(StandIn::Cocoa::GetQueuedModalResponderCount(), 0u);
    CFRunLoopRemoveTimer(CFRunLoopGetMain(), timer, NSModalPanelRunLoopMode);
    CFRelease(timer);

    const auto shown = StandIn::Cocoa::GetShownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].messageText, "Title");
    EXPECT_EQ(shown[0].informativeText, "Text");
    EXPECT_EQ(shown[0].style, NSAlertStyleCritical);
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    objc_release(alert);
}

TEST_F(NSApplicationTest, TheDriversAlertButtonsAnswerFromAThousand)
{
    id alert = MakeAlert("Question", "");
    for (const char* title : {"Yes", "No"})
        objc_msgSend<id>(alert, Sel("addButtonWithTitle:"),
                         objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), title));
    // The index counts from zero in the order the buttons were added: 1 is "No", which answers
    // 1000 + 1, the second button's return code.
    StandIn::Cocoa::QueueAlertButton(1);
    EXPECT_EQ(objc_msgSend<NSInteger>(alert, Sel("runModal")), NSAlertSecondButtonReturn);
    objc_release(alert);

    id plain = MakeAlert("Note", "");
    // No button was added, yet index 0 is valid because an alert without buttons is shown with a
    // single "OK".
    StandIn::Cocoa::QueueAlertButton(0);
    EXPECT_EQ(objc_msgSend<NSInteger>(plain, Sel("runModal")), NSAlertFirstButtonReturn);
    EXPECT_EQ(StandIn::Cocoa::GetShownAlerts().back().buttons, std::vector<std::string>{"OK"});
    objc_release(plain);
}

// Global because a method implementation is a plain function and cannot capture a test's local
// log.
std::string g_actions;

void Copy(id, SEL, id)
{
    g_actions += "copy ";
}

BOOL Yes(id, SEL)
{
    return YES;
}

TEST_F(NSApplicationTest, SendActionClimbsFromTheKeyWindowsFirstResponder)
{
    // A runtime class name can be registered only once per process. The static initialiser keeps a
    // repeated run of the test from registering it again.
    static const Class copying = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "ApplicationTest_CopyingView", 0);
        Add(made, "copy:", Copy, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    static const Class focusable = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "ApplicationTest_FocusableView", 0);
        Add(made, "acceptsFirstResponder", Yes, "c@:");
        objc_registerClassPair(made);
        return made;
    }();
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    id copier = AddTo(ContentView(window), MakeView(NSMakeRect(0, 0, 50, 50), class_getName(copying)));
    // The leaf takes the focus but has no copy: method, so the action has to climb to its
    // superview, the copier, to be handled.
    id leaf = AddTo(copier, MakeView(NSMakeRect(0, 0, 10, 10), class_getName(focusable)));
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    g_actions.clear();
    // The window itself is first responder: nobody on its chain copies.
    EXPECT_FALSE(objc_msgSend<BOOL>(App(), Sel("sendAction:to:from:"), Sel("copy:"), nil, nil));
    ASSERT_TRUE(objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), leaf));
    EXPECT_TRUE(objc_msgSend<BOOL>(App(), Sel("sendAction:to:from:"), Sel("copy:"), nil, nil));
    // No view on the chain implements paste:, so the answer is NO and the log keeps the single
    // "copy " from the call before.
    EXPECT_FALSE(objc_msgSend<BOOL>(App(), Sel("sendAction:to:from:"), Sel("paste:"), nil, nil));
    EXPECT_EQ(g_actions, "copy ");
    objc_release(window);
}

} // namespace
