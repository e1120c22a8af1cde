// A native widget that its owner creates as a child of another widget or of
// a window.
#pragma once

#include "gui/widget.h"

namespace Orrin::GUI {

class ICreatableWidget : public virtual IWidget, public virtual IChildCreate
{
};

} // namespace Orrin::GUI
