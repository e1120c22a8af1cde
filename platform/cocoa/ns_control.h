// Stand-in for NSControl and NSButton, as far as windows need them for their
// standard buttons: views that answer -setEnabled: and -isEnabled (YES at
// first), and -performClick: (nothing here). Installed when the library
// loads.
#pragma once

#include "platform/objc/runtime.h"
