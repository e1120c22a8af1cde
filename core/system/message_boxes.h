// The information, warning and error boxes every subsystem may show. The GUI
// layer installs the boxes that appear on screen; until it does (and in
// tests of the lower layers) each request is recorded instead.
#pragma once

#include <string>
#include <vector>

namespace Orrin::GUI {

enum EMessageBoxKind
{
    kInformationMessageBox = 0,
    kWarningMessageBox = 1,
    kErrorMessageBox = 2,
};

// The text is the box's informative text, the title its message text; the
// parent is not used.
void ShowInformationMessageBox(void* parent, const char* text, const char* title);
void ShowWarningMessageBox(void* parent, const char* text, const char* title);
void ShowErrorMessageBox(void* parent, const char* text, const char* title);

using MessageBoxHandler = void (*)(EMessageBoxKind kind, void* parent, const char* text, const char* title);
// Null goes back to recording. Answers the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

struct CRecordedMessageBox
{
    EMessageBoxKind kind;
    std::string text;
    std::string title;
};
// The boxes recorded since the last call, in order, and forgets them.
std::vector<CRecordedMessageBox> TakeRecordedMessageBoxes();

} // namespace Orrin::GUI
