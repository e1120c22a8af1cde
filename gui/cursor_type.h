// The system cursors, and the current cursor of the application kit.
#pragma once

#include "platform/objc/runtime.h"

namespace Orrin::GUI {

enum ECursorType
{
    kCursorNormal = 0,
    kCursorHand = 1,
    kCursorCross = 2,
    kCursorWait = 3,
    kCursorUp = 4,
    kCursorSize = 5,
    kCursorSizeH = 6,
    kCursorSizeV = 7,
    kCursorSizeUpLeft = 8,
    kCursorSizeUpRight = 9,
    kCursorNo = 10,
    kCursorWorking = 11,
    kCursorIBeam = 12,
    kCursorOpenHand = 13,
};

// The name of the NSCursor class method that gives the type's cursor; the
// arrow for types without one of their own and for unknown values.
const char* GetSystemCursorSelectorName(int type);
// A retained NSCursor of the type.
id CreateSystemCursor(int type);
// Makes the cursor current unless it already is; anything other than an
// NSCursor is ignored.
void SetCursor(id cursor);
id GetCurrentCursor();

} // namespace Orrin::GUI
