/*
 * Checks that a colour panel run modally reports each picked colour, and then its closing, while
 * the modal loop is still running. A queued answer supplies the colours, RunPanel registers an
 * observer and enters the loop, and Hear stores what it sees in g_heard and stops the loop at the
 * closing notification. The tests read g_heard and the recorded panel only after the loop has
 * returned. A run without a queued answer has to end by itself.
 */
#include "platform/cocoa/ns_color_panel.h"

#include <gtest/gtest.h>

#include "platform/cocoa/ns_window.h"
#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

struct Heard
{
    std::string name;
    double red;
    bool inModalLoop;
};
// Filled by Hear, which gets nothing from the test but the notification. It outlives a single run,
// so it is cleared before each RunPanel whose entries are counted.
std::vector<Heard> g_heard;

id App()
{
    return objc_msgSend<id>(ClassObject("NSApplication"), Sel("sharedApplication"));
}

void Hear(id, SEL, id notification)
{
    id panel = objc_msgSend<id>(notification, Sel("object"));
    const std::string name = TextOf(objc_msgSend<id>(notification, Sel("name")));
    // The colour is read from the panel at the moment of delivery, so each entry keeps the value
    // that held then. Comparing modalWindow with the panel here also shows that the loop had not
    // ended yet.
    g_heard.push_back(Heard{name, objc_msgSend<CGFloat>(objc_msgSend<id>(panel, Sel("color")), Sel("redComponent")),
                            objc_msgSend<id>(App(), Sel("modalWindow")) == panel});
    // Lets runModalForWindow: return to RunPanel; the colour changes before it leave the loop
    // running.
    if (name == "NSWindowWillCloseNotification")
        objc_msgSend<void>(App(), Sel("stopModal"));
}

// Runs the panel modally as the colour dialog does, with an observer of
// both notifications; the colour it ends with.
double RunPanel(id panel)
{
    // A class name can be registered only once in a process, so the static keeps the class for
    // later calls of RunPanel.
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "ColorPanelTest_Observer", 0);
        Add(made, "hear:", Hear, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    id observer = New(class_getName(cls));
    id center = objc_msgSend<id>(ClassObject("NSNotificationCenter"), Sel("defaultCenter"));
    // Passing the panel as the object limits the observer to notifications from this panel.
    for (CFStringRef name : {NSWindowWillCloseNotification, NSColorPanelColorDidChangeNotification})
        objc_msgSend<void>(center, Sel("addObserver:selector:name:object:"), observer, Sel("hear:"), AsObject(name),
                           panel);
    objc_msgSend<NSInteger>(App(), Sel("runModalForWindow:"), panel);
    // A notification centre does not keep its observers alive, so the observer is taken out before
    // it is released.
    objc_msgSend<void>(center, Sel("removeObserver:"), observer);
    objc_release(observer);
    return objc_msgSend<CGFloat>(objc_msgSend<id>(panel, Sel("color")), Sel("redComponent"));
}

using NSColorPanelTest = AppKitTest;

TEST_F(NSColorPanelTest, EachColourPostsOneChangeInsideTheLoopThenClosing)
{
    g_heard.clear();
    id panel = New("NSColorPanel");
    objc_msgSend<void>(panel, Sel("setContinuous:"), YES);
    objc_msgSend<void>(panel, Sel("setColor:"),
                       objc_msgSend<id>(ClassObject("NSColor"), Sel("colorWithCalibratedRed:green:blue:alpha:"), 0.5,
                                        0.0, 0.0, 1.0));
    // Both reds differ from the 0.5 set above, so the entries can only come from the answer. The
    // last one, 1, is what RunPanel returns.
    StandIn::Cocoa::QueueColorAnswer({{0.25, 0, 0, 1}, {1, 0.5, 0, 1}});
    EXPECT_EQ(RunPanel(panel), 1.0);
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].name, "NSColorPanelColorDidChangeNotification");
    EXPECT_EQ(g_heard[0].red, 0.25);
    EXPECT_EQ(g_heard[1].red, 1.0);
    EXPECT_EQ(g_heard[2].name, "NSWindowWillCloseNotification");
    for (const Heard& heard : g_heard)
        EXPECT_TRUE(heard.inModalLoop) << heard.name;
    const auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].kind, "colour panel");
    EXPECT_TRUE(panels[0].continuous);
    // The record holds the colour the panel was shown with, 0.5, not the last one picked.
    EXPECT_EQ(panels[0].color, (std::vector<CGFloat>{0.5, 0, 0, 1}));

    // No colour picked: only the closing.
    g_heard.clear();
    // The panel still has red 1 from the first run, so RunPanel returns 1.0 although nothing is
    // picked.
    StandIn::Cocoa::QueueColorAnswer({});
    EXPECT_EQ(RunPanel(panel), 1.0);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].name, "NSWindowWillCloseNotification");
    objc_release(panel);
}

TEST_F(NSColorPanelTest, AModalRunWithoutAnAnswerIsReportedAndEnds)
{
    std::vector<std::string> faults;
    // The handler writes to faults by reference, so faults has to outlive the modal run.
    StandIn::Cocoa::SetMissingAnswerHandler([&](const std::string& message) { faults.push_back(message); });
    id panel = New("NSColorPanel");
    // No observer is registered here and nothing calls stopModal, so the abort code has to come
    // from the loop itself.
    EXPECT_EQ(objc_msgSend<NSInteger>(App(), Sel("runModalForWindow:"), panel), NSModalResponseAbort);
    EXPECT_EQ(faults, std::vector<std::string>{"no queued answer for the colour panel"});
    objc_release(panel);
}

} // namespace
