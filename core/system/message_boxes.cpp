/*
 * Routes the three kinds of box to an installed handler, or appends them to a list in memory when
 * there is none. The handler pointer is atomic and the list is reached only under its mutex, so
 * recording and taking may happen on different threads. A box passed to a handler is not recorded.
 */
#include "core/system/message_boxes.h"

#include <atomic>
#include <mutex>

namespace Orrin::GUI {
namespace {

std::atomic<MessageBoxHandler> g_handler{nullptr};

std::mutex& RecordsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CRecordedMessageBox>& Records()
{
    static std::vector<CRecordedMessageBox> records;
    return records;
}

void Show(EMessageBoxKind kind, void* parent, const char* text, const char* title)
{
    if (MessageBoxHandler handler = g_handler.load()) {
        handler(kind, parent, text, title);
        return;
    }
    const std::lock_guard<std::mutex> guard(RecordsLock());
    Records().push_back({kind, text ? text : "", title ? title : ""});
}

} // namespace

void ShowInformationMessageBox(void* parent, const char* text, const char* title)
{
    Show(kInformationMessageBox, parent, text, title);
}

void ShowWarningMessageBox(void* parent, const char* text, const char* title)
{
    Show(kWarningMessageBox, parent, text, title);
}

void ShowErrorMessageBox(void* parent, const char* text, const char* title)
{
    Show(kErrorMessageBox, parent, text, title);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return g_handler.exchange(handler);
}

std::vector<CRecordedMessageBox> TakeRecordedMessageBoxes()
{
    const std::lock_guard<std::mutex> guard(RecordsLock());
    std::vector<CRecordedMessageBox> taken;
    // Swapping under the lock leaves an empty list behind, so a box recorded concurrently lands in
    // either this result or the next.
    taken.swap(Records());
    return taken;
}

} // namespace Orrin::GUI
