/*
 * Sets up a frame widget that ignores the mouse and stays attached to its container until
 * destruction.
 */
#include "widgets/gui_image_group_box.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIImageGroupBox::CGUIImageGroupBox()
{
    AttachToContainer();
    SetMouseSensitive(false);
}

CGUIImageGroupBox::~CGUIImageGroupBox()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
