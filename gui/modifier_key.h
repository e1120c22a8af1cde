// The modifier keys, in the order of the script's key queries.
#pragma once

namespace Orrin::GUI {

enum EModifierKey
{
    kModifierAlt = 0,
    kModifierShift = 1,
    kModifierCmd = 2,
    kModifierCtrl = 3,
};

} // namespace Orrin::GUI
