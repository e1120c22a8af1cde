// Modal message boxes over the application kit's alert.
#pragma once

#include "core/system/message_box.h"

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

// Makes the information, warning and error boxes of every subsystem modal
// alerts (informational, warning, critical).
void InstallNativeMessageBoxes();

} // namespace Orrin::GUI
