/*
 * Checks how the messages a skin load leaves in a memory log become one message box or the content
 * of a log file. A case fills a fresh log with known records, calls the function under test and
 * compares the complete text, so wording, order and line breaks are all pinned. Shown boxes land
 * in a recording shared by the whole process, and taking them empties it. The tests therefore
 * drain it before their first box check, and after that a call must be followed by a take before
 * the next call.
 */
#include "skin/skin_loading_messages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/message_box.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::AppEngine {
namespace {

using CoreUtilities::CMemMessageLog;
using GUI::EMessageBoxKind;
using Testing::CScopedTempDirectory;

constexpr int kError = Core::IMessageLog::kError;
constexpr int kWarning = Core::IMessageLog::kWarning;
constexpr int kInfo = Core::IMessageLog::kInfo;

// Numbers the records from 0, so a count of 3 with "e" logs e0, e1 and e2, and a failed comparison
// shows which record was lost or moved. A count of 0 logs nothing, which the limit cases below
// rely on.
void Add(CMemMessageLog& log, int type, int count, const std::string& text)
{
    for (int i = 0; i < count; ++i)
        log.LogMessage(type, (text + std::to_string(i)).c_str(), 0);
}

// Builds the box lines expected for records made by Add. The line break leads each line because
// the heading before them ends without one: Lines("w", 0, 2) gives "\n- w0\n- w1".
std::string Lines(const std::string& prefix, int from, int count)
{
    std::string lines;
    for (int i = from; i < from + count; ++i)
        lines += "\n- " + prefix + std::to_string(i);
    return lines;
}

GUI::SRecordedMessageBox TheOnlyBox()
{
    std::vector<GUI::SRecordedMessageBox> boxes = GUI::TakeRecordedMessageBoxes();
    EXPECT_EQ(boxes.size(), 1u);
    return boxes.empty() ? GUI::SRecordedMessageBox{EMessageBoxKind::kInformation, "<none>", "<none>"} : boxes[0];
}

const char kStop[] = "\nToo many messages emitted, stopping now.";

TEST(SkinLoadingMessagesTest, TheBoxShowsAtMost100LinesOfTheWorstKind)
{
    // Boxes left by an earlier test in the same process would break the count in TheOnlyBox.
    GUI::TakeRecordedMessageBoxes();
    {
        CMemMessageLog log;
        Add(log, kError, 1, "e");
        Add(log, kWarning, 150, "w");
        ShowSkinLoadingMessages(log, nullptr, true, false, "/skins/My Skin.xml");
        const GUI::SRecordedMessageBox box = TheOnlyBox();
        EXPECT_EQ(box.kind, EMessageBoxKind::kError);
        EXPECT_EQ(box.title, "OUIML Loading Error");
        // The limit counts lines of both kinds together: of 151 records, e0 takes one line and w0
        // to w98 take the other 99. One error is enough to set the kind and title, and only the
        // file name of the path reaches the heading.
        EXPECT_EQ(box.text, "There were errors while loading My Skin.xml:\n- error: e0" + Lines("warning: w", 0, 99) +
                                kStop);
    }
    struct Case
    {
        int shown;
        int unshownAfter;
        bool stops;
    };
    // Exactly 100 lines stop silently; a record after them that is not shown
    // still brings the closing line.
    for (const Case& c : {Case{100, 0, false}, Case{100, 1, true}, Case{99, 1, false}})
    {
        CMemMessageLog log;
        Add(log, kError, c.shown, "e");
        // With the information flag false these records never become a line. After 99 lines there
        // is still room when the record arrives, so that case ends without the closing line.
        Add(log, kInfo, c.unshownAfter, "i");
        ShowSkinLoadingMessages(log, nullptr, true, false, nullptr);
        EXPECT_EQ(TheOnlyBox().text,
                  "There were errors while loading the skin:" + Lines("error: e", 0, c.shown) + (c.stops ? kStop : ""))
            << c.shown << " " << c.unshownAfter;
    }
}

TEST(SkinLoadingMessagesTest, WithoutErrorsTheBoxShowsWarningsOrInformation)
{
    GUI::TakeRecordedMessageBoxes();
    {
        CMemMessageLog log;
        log.LogMessage(kInfo, "note", 0);
        log.LogMessage(kWarning, "careful", 0);
        ShowSkinLoadingMessages(log, nullptr, true, true, "skin.xml");
        const GUI::SRecordedMessageBox box = TheOnlyBox();
        EXPECT_EQ(box.kind, EMessageBoxKind::kWarning);
        EXPECT_EQ(box.title, "OUIML Warning");
        // Lines keep the order of the log, not of severity, and carry a kind prefix because the
        // box mixes kinds.
        EXPECT_EQ(box.text, "There were warnings while loading skin.xml:\n- info: note\n- warning: careful");
        // A shown warning keeps the success message from being added to the log.
        EXPECT_EQ(log.GetCount(), 2u);
    }
    {
        // Warnings not shown: the information box, with the success line.
        CMemMessageLog log;
        log.LogMessage(kWarning, "careful", 0);
        log.LogMessage(kInfo, "note", 0);
        // With warnings off, the warning neither picks the box kind nor gets a line. The empty
        // path is treated like a null one in the heading, and the lines have no prefix as only one
        // kind is left.
        ShowSkinLoadingMessages(log, nullptr, false, true, "");
        const GUI::SRecordedMessageBox box = TheOnlyBox();
        EXPECT_EQ(box.kind, EMessageBoxKind::kInformation);
        EXPECT_EQ(box.title, "OUIML Info");
        EXPECT_EQ(box.text, "Information logged while loading the skin:\n- note\n- Skin loading successful");
    }
    {
        CMemMessageLog log;
        ShowSkinLoadingMessages(log, nullptr, true, false, "skin.xml");
        EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
        // Nothing to show means no box, yet the success message is still logged. The check is
        // fatal because the next line reads record 0.
        ASSERT_EQ(log.GetCount(), 1u);
        EXPECT_STREQ(log.GetMessage(0).text.GetString(), "Skin loading successful");
    }
}

TEST(SkinLoadingMessagesTest, TheLogFileHoldsEveryMessageOfTheReportedKind)
{
    CScopedTempDirectory folder;
    // The old text must vanish from the first result. The cases then share this path, so each one
    // also proves that the previous case's text was replaced, not appended to.
    const std::string path = folder.WriteFile("load.log", "former content\n");
    struct Case
    {
        std::vector<std::pair<int, const char*>> records;
        bool showWarnings;
        bool showInfo;
        const char* skinPath;
        std::string file;
    };
    std::string manyErrors;
    // 150 records exceed the 100 lines of a box; the file must hold them all.
    std::vector<std::pair<int, const char*>> many(150, {kError, "e"});
    for (int i = 0; i < 150; ++i)
        manyErrors += "e\n";
    // An error brings the whole log into the file even with both flags false. A null path reads
    // "the OUIML file" here, while an empty one reads "the skin". Without errors or shown warnings
    // there is no heading, just the information and the success line, and with both flags off the
    // file reads back empty.
    const Case cases[] = {
        {{{kInfo, "i"}, {kError, "e"}, {kWarning, "w"}},
         false, false, nullptr,
         "There were errors while loading the OUIML file:\ni\ne\nw\n"},
        {many, false, false, "/a/skin.xml", "There were errors while loading skin.xml:\n" + manyErrors},
        {{{kInfo, "i"}, {kWarning, "w"}}, true, false, "", "There were warnings while loading the skin:\ni\nw\n"},
        {{{kInfo, "i"}, {kWarning, "w"}}, false, true, "s.xml", "i\nSkin loading successful\n"},
        {{{kInfo, "i"}}, false, false, "s.xml", ""},
    };
    for (const Case& c : cases)
    {
        CMemMessageLog log;
        for (const auto& [type, text] : c.records)
            log.LogMessage(type, text, 0);
        ReportSkinLoadingMessages(log, path.c_str(), c.showWarnings, c.showInfo, c.skinPath);
        EXPECT_EQ(CScopedTempDirectory::ReadFile(path), c.file) << c.file;
    }
    GUI::TakeRecordedMessageBoxes();
    CMemMessageLog log;
    log.LogMessage(kError, "e", 0);
    // The folder "missing" was never created, so the file cannot be written. Even with an error
    // logged and both flags on, no box may appear in its place.
    ReportSkinLoadingMessages(log, (folder / "missing/load.log").c_str(), true, true, nullptr);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
}

} // namespace
} // namespace Orrin::AppEngine
