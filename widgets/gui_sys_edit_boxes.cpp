/*
 * Sets up both boxes alike, with the holder base building the control before the edit box base
 * receives its address, and differing only in whether typing writes at once.
 */
#include "widgets/gui_sys_edit_boxes.h"

namespace Orrin::DataModel::GUIWidgets {

CGUISysParamTextEditBox::CGUISysParamTextEditBox(ICaptureParam* param)
    : CParamTextControlHolder(param), CTextEditBoxBase(&m_textControl)
{
    SetChangeOnType(false);
}

CGUISysParamTextEditBox::~CGUISysParamTextEditBox() = default;

CGUISysStringEditBox::CGUISysStringEditBox(ICaptureString* string)
    : CStringControlHolder(string), CTextEditBoxBase(&m_stringControl)
{
    SetChangeOnType(true);
}

CGUISysStringEditBox::~CGUISysStringEditBox() = default;

} // namespace Orrin::DataModel::GUIWidgets
