/*
 * Presents the records gathered during a skin load, either in one message box or in a log file.
 * Both ways pick the first case that applies: errors, then warnings if they are wanted, then
 * success. Only the success case changes the caller's log, by adding a record to it, and what it
 * presents depends on the info flag. The box filters its lines by the caller's flags and cuts long
 * lists, while the file gets its error and warning groups in full.
 */
#include "skin/skin_loading_messages.h"

#include <memory>
#include <string>

#include "core/files/file_message_log.h"
#include "core/files/file_path.h"
#include "core/system/message_box.h"
#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

namespace {

// Bounds the message boxes only; the file report has no such limit.
constexpr int kMaxLines = 100;
constexpr const char* kSuccess = "Skin loading successful";

std::string SkinName(const char* skinPath, const char* fallback)
{
    // A null path and a path without a file name both give the fallback. The name arrives as an
    // array that the caller has to free, hence the unique_ptr.
    if (!skinPath)
        return fallback;
    const std::unique_ptr<char[]> name(System::CFilePath(skinPath).GetFileName());
    return Core::IsEmptyString(name.get()) ? fallback : name.get();
}

// The records as lines "\n- " + prefix + text; `prefix` gives null for a
// record that is not shown. Stops after kMaxLines lines with a closing line
// when records remain after the last one looked at.
template <typename F>
std::string MessageLines(const CoreUtilities::CMemMessageLog& log, F prefix)
{
    std::string lines;
    int added = 0;
    const int count = static_cast<int>(log.GetCount());
    for (int i = 0; i < count; ++i)
    {
        const CoreUtilities::CMemMessageLog::CMessage& message = log.GetMessage(i);
        const char* shown = prefix(message.type);
        if (!shown)
            continue;
        lines += "\n- ";
        lines += shown;
        lines += message.text.GetString();
        // Skipped records don't count. Of 150 shown records the first 100 are listed and the
        // closing line follows; with exactly 100 records in the log, i + 1 equals count and no
        // closing line is added.
        if (++added == kMaxLines)
        {
            if (i + 1 < count)
                lines += "\nToo many messages emitted, stopping now.";
            break;
        }
    }
    return lines;
}

} // namespace

// At most one box appears per call. Warnings that showWarnings hides don't stop here: the call
// goes on to the success case.
void ShowSkinLoadingMessages(CoreUtilities::CMemMessageLog& log, void* parentWindow, bool showWarnings,
                             bool showInfo, const char* skinPath)
{
    const std::string name = SkinName(skinPath, "the skin");
    if (log.GetCountOfType(Core::IMessageLog::kError) > 0)
    {
        const std::string text = "There were errors while loading " + name + ":" +
                                 MessageLines(log, [&](int type) -> const char* {
                                     // The return type is spelled out because the lambda returns
                                     // both strings and nullptr, from which the compiler can't
                                     // deduce one type.
                                     if (type == Core::IMessageLog::kError)
                                         return "error: ";
                                     if (type == Core::IMessageLog::kWarning && showWarnings)
                                         return "warning: ";
                                     if (type == Core::IMessageLog::kInfo && showInfo)
                                         return "info: ";
                                     return nullptr;
                                 });
        GUI::ShowErrorMessageBox(parentWindow, text.c_str(), "OUIML Loading Error");
        return;
    }
    if (log.GetCountOfType(Core::IMessageLog::kWarning) > 0 && showWarnings)
    {
        const std::string text = "There were warnings while loading " + name + ":" +
                                 MessageLines(log, [&](int type) -> const char* {
                                     // No case for errors is needed, as a log with any has
                                     // returned above.
                                     if (type == Core::IMessageLog::kWarning)
                                         return "warning: ";
                                     if (type == Core::IMessageLog::kInfo && showInfo)
                                         return "info: ";
                                     return nullptr;
                                 });
        GUI::ShowWarningMessageBox(parentWindow, text.c_str(), "OUIML Warning");
        return;
    }
    // Logged before the showInfo test, so the caller's log gets it even when no box appears. It
    // also gives the box a line to show when the load left no info records.
    log.LogMessage(Core::IMessageLog::kInfo, kSuccess, 0);
    if (!showInfo)
        return;
    const std::string text = "Information logged while loading " + name + ":" +
                             MessageLines(log, [](int type) -> const char* {
                                 // An empty prefix still shows the record, just without a label;
                                 // only null hides it.
                                 return type == Core::IMessageLog::kInfo ? "" : nullptr;
                             });
    GUI::ShowInformationMessageBox(parentWindow, text.c_str(), "OUIML Info");
}

void ReportSkinLoadingMessages(CoreUtilities::CMemMessageLog& log, const char* logFilePath, bool showWarnings,
                               bool showInfo, const char* skinPath)
{
    CoreUtilities::CFileMessageLog file(logFilePath);
    const int count = static_cast<int>(log.GetCount());
    // Takes a plain function pointer, so the filters passed in can't capture anything, the show
    // flags included. It walks the records counted above, which suits the two cases that leave the
    // log unchanged.
    auto write = [&](bool (*shown)(int)) {
        for (int i = 0; i < count; ++i)
        {
            const CoreUtilities::CMemMessageLog::CMessage& message = log.GetMessage(i);
            if (shown(message.type))
                file.LogMessage(message.type, message.text.GetString(), 0);
        }
    };
    if (log.GetCountOfType(Core::IMessageLog::kError) > 0)
    {
        file.LogMessage(Core::IMessageLog::kError,
                        ("There were errors while loading " + SkinName(skinPath, "the OUIML file") + ":").c_str(), 0);
        // Once there is an error, every record goes to the file in its logged order, whatever the
        // two flags say.
        write([](int) { return true; });
    }
    else if (log.GetCountOfType(Core::IMessageLog::kWarning) > 0 && showWarnings)
    {
        file.LogMessage(Core::IMessageLog::kWarning,
                        ("There were warnings while loading " + SkinName(skinPath, "the skin") + ":").c_str(), 0);
        // Info records go along with the warnings here without a look at showInfo.
        write([](int type) { return type == Core::IMessageLog::kWarning || type == Core::IMessageLog::kInfo; });
    }
    else
    {
        // Each call on a log without errors or wanted warnings adds another such record, so
        // showing and then reporting the same log leaves two.
        log.LogMessage(Core::IMessageLog::kInfo, kSuccess, 0);
        if (showInfo)
        {
            // Counted again because the success record came after the first count: with 3 records
            // before, count is 3 and all is 4, and a loop up to count would leave the success line
            // out of the file.
            const int all = static_cast<int>(log.GetCount());
            for (int i = 0; i < all; ++i)
                if (log.GetMessage(i).type == Core::IMessageLog::kInfo)
                    file.LogMessage(Core::IMessageLog::kInfo, log.GetMessage(i).text.GetString(), 0);
        }
    }
}

} // namespace Orrin::AppEngine
