/*
 * Checks that boxes are recorded while no handler is installed and go to the handler alone once
 * there is one. Both are global, so the test empties the record first and removes its handler
 * last.
 */
#include "core/system/message_boxes.h"

#include <gtest/gtest.h>

namespace Orrin::GUI {
namespace {

TEST(MessageBoxesTest, RecordedUntilAHandlerIsInstalled)
{
    TakeRecordedMessageBoxes();
    ShowErrorMessageBox(nullptr, "Disk full", "Export");
    ShowInformationMessageBox(nullptr, nullptr, "Note");
    auto recorded = TakeRecordedMessageBoxes();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].kind, kErrorMessageBox);
    EXPECT_EQ(recorded[0].text, "Disk full");
    EXPECT_EQ(recorded[0].title, "Export");
    EXPECT_EQ(recorded[1].text, "");
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());

    // The handler captures nothing, so it can only write to a variable with static storage.
    static EMessageBoxKind handled;
    handled = kInformationMessageBox;
    const MessageBoxHandler previous =
        SetMessageBoxHandler([](EMessageBoxKind kind, void*, const char*, const char*) { handled = kind; });
    EXPECT_EQ(previous, nullptr);
    ShowWarningMessageBox(nullptr, "text", "title");
    EXPECT_EQ(handled, kWarningMessageBox);
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());
    SetMessageBoxHandler(nullptr);
}

} // namespace
} // namespace Orrin::GUI
