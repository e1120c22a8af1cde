/*
 * Runs open and save panels against queued answers, without a user. A test queues a path or a
 * cancel, runs the panel modally, and then reads the response, the filename and the record of what
 * the panel was set up to show. When no answer is queued, the run reports a fault to the handler,
 * or ends the process if there is none.
 */
#include "platform/cocoa/ns_save_panel.h"

#include <gtest/gtest.h>

#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

using NSSavePanelTest = AppKitTest;

id MakePanel(const char* className)
{
    return New(className);
}

TEST_F(NSSavePanelTest, PathsComeBackExactlyAsGiven)
{
    // The samples hold spaces, both kinds of quotes, shell syntax, a leading dash, letters outside
    // ASCII and a trailing space. Any quoting, trimming or path clean-up on the way would change
    // at least one of them.
    const char* paths[] = {
        "/Users/me/My Presets/Warm pad.preset",
        "/tmp/it's \"quoted\".xml",
        "/tmp/$(rm -rf ~)`id`;|&.preset",
        "-rf",
        "/tmp/ünï cødé/ファイル.xml",
        "relative/../path with  two spaces ",
    };
    for (const char* path : paths)
        for (const char* className : {"NSSavePanel", "NSOpenPanel"})
        {
            id panel = MakePanel(className);
            StandIn::Cocoa::QueuePanelPath(path);
            // The two classes take different selectors: only the open panel has an argument for
            // the file types.
            const NSInteger result =
                std::string(className) == "NSSavePanel"
                    ? objc_msgSend<NSInteger>(panel, Sel("runModalForDirectory:file:"), nil, nil)
                    : objc_msgSend<NSInteger>(panel, Sel("runModalForDirectory:file:types:"), nil, nil, nil);
            EXPECT_EQ(result, NSModalResponseOK);
            EXPECT_EQ(TextOf(objc_msgSend<id>(panel, Sel("filename"))), path) << className;
            objc_release(panel);
        }
}

TEST_F(NSSavePanelTest, CancelLeavesNoFilenameAndEachRunIsRecorded)
{
    id open = MakePanel("NSOpenPanel");
    objc_msgSend<void>(open, Sel("setTitle:"), Str("Load Skin"));
    objc_msgSend<void>(open, Sel("setTreatsFilePackagesAsDirectories:"), YES);
    objc_msgSend<void>(open, Sel("setCanChooseDirectories:"), YES);
    objc_msgSend<void>(open, Sel("setCanChooseFiles:"), NO);
    id types = objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"), Str("xml"));
    StandIn::Cocoa::QueuePanelCancel();
    EXPECT_EQ(objc_msgSend<NSInteger>(open, Sel("runModalForDirectory:file:types:"), Str("/skins"), Str("a.xml"),
                                      types),
              NSModalResponseCancel);
    // After a cancel the filename is nil, not the suggested "a.xml".
    EXPECT_EQ(objc_msgSend<id>(open, Sel("filename")), nil);

    id save = MakePanel("NSSavePanel");
    // A nil list sets no limit on the types, which the record shows as allTypes.
    objc_msgSend<void>(save, Sel("setAllowedFileTypes:"), nil);
    StandIn::Cocoa::QueuePanelPath("/p/x.preset");
    objc_msgSend<NSInteger>(save, Sel("runModalForDirectory:file:"), nil, Str("x"));

    // Panels are recorded in the order they ran, and the cancelled one is there too.
    const auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].kind, "open panel");
    EXPECT_EQ(panels[0].title, "Load Skin");
    EXPECT_EQ(panels[0].directory, "/skins");
    EXPECT_EQ(panels[0].file, "a.xml");
    EXPECT_FALSE(panels[0].allTypes);
    EXPECT_EQ(panels[0].allowedTypes, std::vector<std::string>{"xml"});
    EXPECT_TRUE(panels[0].treatsPackagesAsDirectories);
    EXPECT_TRUE(panels[0].canChooseDirectories);
    EXPECT_FALSE(panels[0].canChooseFiles);
    EXPECT_EQ(panels[1].kind, "save panel");
    EXPECT_TRUE(panels[1].allTypes);
    // The nil directory is recorded as an empty string.
    EXPECT_EQ(panels[1].directory, "");
    EXPECT_EQ(panels[1].file, "x");
    objc_release(save);
    objc_release(open);
}

TEST_F(NSSavePanelTest, ARunWithoutAnAnswerIsReportedByKindAndCancels)
{
    std::vector<std::string> faults;
    // With a handler in place the run goes on and answers as if cancelled, so both panels can be
    // checked in one test.
    StandIn::Cocoa::SetMissingAnswerHandler([&](const std::string& message) { faults.push_back(message); });
    id open = MakePanel("NSOpenPanel");
    id save = MakePanel("NSSavePanel");
    EXPECT_EQ(objc_msgSend<NSInteger>(open, Sel("runModalForDirectory:file:types:"), nil, nil, nil),
              NSModalResponseCancel);
    EXPECT_EQ(objc_msgSend<NSInteger>(save, Sel("runModal")), NSModalResponseCancel);
    EXPECT_EQ(faults, (std::vector<std::string>{"no queued answer for the open panel",
                                                "no queued answer for the save panel"}));
    objc_release(save);
    objc_release(open);
}

// A plain test without the fixture, because the statement below does its own reset and clears the
// handler itself.
TEST(NSSavePanelDeathTest, WithoutAHandlerAMissingAnswerEndsTheTestAtOnce)
{
    // In this style the child process starts the test program afresh and runs only this test, so
    // it does not depend on threads alive in the parent. The handler is cleared only in that
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StandIn::Cocoa::Reset();
            StandIn::Cocoa::SetMissingAnswerHandler(nullptr);
            objc_msgSend<NSInteger>(New("NSSavePanel"), Sel("runModal"));
        },
        "no queued answer for the save panel");
}

} // namespace
