// Native edit boxes bound to model values: one shows a parameter as text and
// writes the typed text back through the parameter's own text conversion
// when editing ends; the other edits a string and writes it on every
// keystroke. Each holds its own control, so the value it is built on (or
// connected to later) is not owned.
#pragma once

#include "datamodel/values/param_text_control.h"
#include "datamodel/values/string_control.h"
#include "gui/macos/text_edit_box_base.h"

namespace Orrin::DataModel::GUIWidgets {

namespace Private {
// Built before the edit box, which listens to the control from its start.
struct CParamTextControlHolder
{
    explicit CParamTextControlHolder(ICaptureParam* param) : m_textControl(param) {}
    Controls::CParamTextControl m_textControl;
};
struct CStringControlHolder
{
    explicit CStringControlHolder(ICaptureString* string) : m_stringControl(string) {}
    Controls::CStringControl m_stringControl;
};
} // namespace Private

class CGUISysParamTextEditBox : private Private::CParamTextControlHolder, public GUI::Widgets::CTextEditBoxBase
{
public:
    explicit CGUISysParamTextEditBox(ICaptureParam* param = nullptr);
    ~CGUISysParamTextEditBox() override;

    Controls::CParamTextControl& GetControl() { return m_textControl; }
    void Connect(ICaptureParam& param) { m_textControl.Connect(param); }
    void Disconnect() { m_textControl.Disconnect(); }
};

class CGUISysStringEditBox : private Private::CStringControlHolder, public GUI::Widgets::CTextEditBoxBase
{
public:
    explicit CGUISysStringEditBox(ICaptureString* string = nullptr);
    ~CGUISysStringEditBox() override;

    Controls::CStringControl& GetControl() { return m_stringControl; }
};

} // namespace Orrin::DataModel::GUIWidgets
