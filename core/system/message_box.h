// Message boxes for the user, as code below the GUI layer reaches them.
//
// The GUI layer installs the box it really shows (SetMessageBoxShower).
// Until then, and in tests, every box is recorded instead and returns at
// once, so nothing below the GUI ever blocks on a dialog nobody can answer;
// its text also goes to the standard error stream, for processes without a
// GUI.
#pragma once

#include <string>
#include <vector>

namespace Orrin::GUI {

enum class EMessageBoxKind
{
    kInformation,
    kWarning,
    kError,
};

// A modal box over `parentWindow` (a native window, null for none) that
// returns when the user closed it.
void ShowInformationMessageBox(void* parentWindow, const char* text, const char* title);
void ShowWarningMessageBox(void* parentWindow, const char* text, const char* title);
void ShowErrorMessageBox(void* parentWindow, const char* text, const char* title);

// Shows one box; texts may be null.
using MessageBoxShower = void (*)(EMessageBoxKind kind, void* parentWindow, const char* text, const char* title);
// Null puts the recorder back. Returns the previous shower (null for the
// recorder).
MessageBoxShower SetMessageBoxShower(MessageBoxShower shower);

struct SRecordedMessageBox
{
    EMessageBoxKind kind;
    std::string text;
    std::string title;
};

// The boxes recorded since the last call, oldest first; empties the record.
std::vector<SRecordedMessageBox> TakeRecordedMessageBoxes();

} // namespace Orrin::GUI
