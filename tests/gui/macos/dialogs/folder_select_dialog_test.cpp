/*
 * Checks the folder chooser against simulated panels: a test queues one answer, calls
 * SelectFolder, and then looks at the result and at the panel shown last. The answer has to be
 * queued before the call, since SelectFolder returns only once the panel has been answered.
 */
#include "gui/macos/dialogs/folder_select_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Dialogs {
namespace {

using namespace StandIn::Cocoa::Testing;

using FolderSelectDialogTest = AppKitTest;

TEST_F(FolderSelectDialogTest, ReturnsTheChosenFolderExactly)
{
    CFolderSelectDialog dialog;
    dialog.SetInitialFolder("/Users/j.smith/Music/./Samples/");
    StandIn::Cocoa::QueuePanelPath("/Users/j.smith/My Samples; rm -rf ~");
    char* path = nullptr;
    ASSERT_TRUE(dialog.SelectFolder(nullptr, &path));
    // On success the caller owns the returned char array, so it is freed here with delete[].
    const std::unique_ptr<char[]> owned(path);
    EXPECT_STREQ(path, "/Users/j.smith/My Samples; rm -rf ~");
    const auto panel = StandIn::Cocoa::GetShownPanels().back();
    EXPECT_EQ(panel.kind, "open panel");
    EXPECT_EQ(panel.directory, "/Users/j.smith/Music/Samples");
    EXPECT_EQ(panel.file, "");
    EXPECT_TRUE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.canChooseFiles);
    EXPECT_TRUE(panel.allTypes);
}

TEST_F(FolderSelectDialogTest, CancelAnswersFalseAndLeavesThePath)
{
    CFolderSelectDialog dialog;
    dialog.SetInitialFolder(nullptr);
    StandIn::Cocoa::QueuePanelCancel();
    char text[] = "before";
    char* path = text;
    EXPECT_FALSE(dialog.SelectFolder(nullptr, &path));
    // A cancel must not touch the out pointer.
    EXPECT_EQ(path, text);
    EXPECT_EQ(StandIn::Cocoa::GetShownPanels().back().directory, "");
}

} // namespace
} // namespace Orrin::GUI::Dialogs
