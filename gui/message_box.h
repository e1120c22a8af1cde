// Modal message boxes over the application kit's alert.
#pragma once

namespace Orrin::GUI {

struct CMessageBoxSettings
{
    void* reserved = nullptr;
    const char* message = nullptr;
    const char* title = nullptr;
    const char* buttons[4] = {};
    int buttonCount = 0;
    // Seconds; 0 or less: none.
    int timeout = 0;
    // 2 critical, 3 warning, any other informational.
    int style = 0;
};

// The index of the button pressed (at most four are shown); -1 on time-out or
// any other end; 0 when no button was asked for and the box simply closed.
int ShowMessageBox(const CMessageBoxSettings& settings);

// The text is the informative text, the title the message text; the parent
// is not used.
void ShowInformationMessageBox(void* parent, const char* text, const char* title);
void ShowWarningMessageBox(void* parent, const char* text, const char* title);
void ShowErrorMessageBox(void* parent, const char* text, const char* title);

} // namespace Orrin::GUI
