// A push button: it can be its window's default button, the one Return
// presses, and can be clicked from code.
#pragma once

#include "gui/widget.h"

namespace Orrin::GUI {

class IButton : public virtual IWidget
{
public:
    virtual void SetDefault(bool isDefault) = 0;
    virtual void Click() = 0;
};

} // namespace Orrin::GUI
