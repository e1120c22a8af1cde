/*
 * Sends every message box request through one function, which either calls an installed shower or
 * prints the text to stderr and records the box. The shower is an atomic pointer swapped without a
 * lock, while the record has its own mutex. Recorded boxes accumulate until they are taken.
 */
#include "core/system/message_box.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Orrin::GUI {

namespace {

std::atomic<MessageBoxShower> g_shower{nullptr};

struct SRecorder
{
    std::mutex lock;
    std::vector<SRecordedMessageBox> boxes;
};

SRecorder& Recorder()
{
    static SRecorder recorder;
    return recorder;
}

void Show(EMessageBoxKind kind, void* parentWindow, const char* text, const char* title)
{
    // Loaded once, so the pointer tested is the one called even if another thread swaps it
    // meanwhile; a replaced shower may therefore still be running after the swap.
    if (MessageBoxShower shower = g_shower.load(std::memory_order_acquire))
    {
        shower(kind, parentWindow, text, title);
        return;
    }
    // Without a GUI nobody sees the box: a process that has none (a
    // command-line host) still tells its user on the error stream.
    if (text && *text)
        std::fprintf(stderr, "%s\n", text);
    SRecorder& recorder = Recorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    // Null texts are stored as empty strings, since a std::string cannot be built from null.
    recorder.boxes.push_back({kind, text ? text : "", title ? title : ""});
}

} // namespace

void ShowInformationMessageBox(void* parentWindow, const char* text, const char* title)
{
    Show(EMessageBoxKind::kInformation, parentWindow, text, title);
}

void ShowWarningMessageBox(void* parentWindow, const char* text, const char* title)
{
    Show(EMessageBoxKind::kWarning, parentWindow, text, title);
}

void ShowErrorMessageBox(void* parentWindow, const char* text, const char* title)
{
    Show(EMessageBoxKind::kError, parentWindow, text, title);
}

MessageBoxShower SetMessageBoxShower(MessageBoxShower shower)
{
    return g_shower.exchange(shower, std::memory_order_acq_rel);
}

std::vector<SRecordedMessageBox> TakeRecordedMessageBoxes()
{
    SRecorder& recorder = Recorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    std::vector<SRecordedMessageBox> boxes;
    boxes.swap(recorder.boxes);
    return boxes;
}

} // namespace Orrin::GUI
