// A titled menu that runs the action of the chosen item.
#pragma once

#include "gui/macos/menu_base.h"

namespace Orrin::GUI {

class CMenu : public CMenuBase
{
public:
    explicit CMenu(const char* title) : CMenuBase(title) {}

    void OnItemSelected(int index) override;
};

} // namespace Orrin::GUI
