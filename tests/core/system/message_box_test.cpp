/*
 * Checks where a message box goes. With no shower installed it is recorded, and
 * TakeRecordedMessageBoxes hands the record over and empties it; with one installed it goes to
 * that function alone. The record, the shower and g_shown outlive a test, so what one leaves
 * behind the next one sees.
 */
#include "core/system/message_box.h"

#include <gtest/gtest.h>

namespace Orrin::GUI {
namespace {

std::vector<SRecordedMessageBox> g_shown;

void RecordShown(EMessageBoxKind kind, void* parent, const char* text, const char* title)
{
    // The tests pass the address of g_shown as parent merely as a pointer they can recognise, to
    // see that it arrives unchanged.
    EXPECT_EQ(parent, &g_shown);
    g_shown.push_back({kind, text, title});
}

TEST(MessageBox, BoxesAreRecordedUntilTheGUIShowsThem)
{
    // Drops whatever earlier tests have left in the record.
    TakeRecordedMessageBoxes();
    ShowInformationMessageBox(nullptr, "first", "One");
    ShowInformationMessageBox(nullptr, nullptr, nullptr);
    auto boxes = TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, EMessageBoxKind::kInformation);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_EQ(boxes[0].title, "One");
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());

    // The call returns the shower it replaces: null here, RecordShown when it is taken out below.
    EXPECT_EQ(SetMessageBoxShower(RecordShown), nullptr);
    ShowInformationMessageBox(&g_shown, "shown", "Two");
    EXPECT_EQ(SetMessageBoxShower(nullptr), &RecordShown);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "shown");
    EXPECT_EQ(g_shown[0].title, "Two");
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());

    // With the shower gone, boxes are recorded again.
    ShowInformationMessageBox(nullptr, "again", "Three");
    EXPECT_EQ(TakeRecordedMessageBoxes().size(), 1u);

    ShowWarningMessageBox(nullptr, "careful", "Four");
    ShowErrorMessageBox(nullptr, "failed", "Five");
    boxes = TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, EMessageBoxKind::kWarning);
    EXPECT_EQ(boxes[1].kind, EMessageBoxKind::kError);
    EXPECT_EQ(boxes[1].text, "failed");
}

TEST(MessageBox, ABoxNobodyShowsIsWrittenToTheErrorStream)
{
    ::testing::internal::CaptureStderr();
    ShowErrorMessageBox(nullptr, "Failed to load plug-in: detected corrupted plug-in data.", "Load Plugin Error");
    ShowInformationMessageBox(nullptr, nullptr, "no text");
    // The first box gives its text and a newline without its title; the second, having no text,
    // adds nothing, not even an empty line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to load plug-in: detected corrupted plug-in data.\n");

    EXPECT_EQ(SetMessageBoxShower(RecordShown), nullptr);
    ::testing::internal::CaptureStderr();
    ShowInformationMessageBox(&g_shown, "shown", "Two");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    SetMessageBoxShower(nullptr);
    g_shown.clear();
    TakeRecordedMessageBoxes();
}

} // namespace
} // namespace Orrin::GUI
