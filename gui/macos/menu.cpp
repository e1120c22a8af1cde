/*
 * Turns a chosen item's index into a run of its action.
 */
#include "gui/macos/menu.h"

namespace Orrin::GUI {

void CMenu::OnItemSelected(int index)
{
    ExecuteItemAction(index);
}

} // namespace Orrin::GUI
