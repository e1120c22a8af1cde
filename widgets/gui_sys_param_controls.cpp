/*
 * Keeps two native controls, a check box and a pop-up list, in step with a capture parameter in
 * both directions. The constructors subscribe to events of the parameter control, so a change made
 * elsewhere runs Update or FillItems, while the nested handlers turn the user's action into a
 * position from 0 to 1 and write it back. Events can arrive before the native control exists, so
 * the updating methods test the native handle first.
 */
#include "widgets/gui_sys_param_controls.h"

#include <cmath>
#include <memory>

#include "datamodel/objects/capture_param.h"

namespace Orrin::DataModel::GUIWidgets {

CGUISysParamCheckBox::CGUISysParamCheckBox(ICaptureParam* param) : m_control(param)
{
    m_control.GetParamChangedEvent().AddListener(&m_update);
}

// Without this the event would keep a pointer to m_update, which is declared after m_control and
// so destroyed before it.
CGUISysParamCheckBox::~CGUISysParamCheckBox()
{
    m_control.GetParamChangedEvent().RemoveListener(&m_update);
}

bool CGUISysParamCheckBox::DoCreate(GUI::IWidget* parent)
{
    if (!CCheckBoxBase::DoCreate(parent))
        return false;
    if (!m_title.IsEmpty())
        SetText(m_title.GetString());
    // The parameter may have changed before the native box existed, when Update could not set its
    // state.
    Update();
    return true;
}

void CGUISysParamCheckBox::SetTitle(const char* title)
{
    m_title.Set(title);
    if (GetNativeHandle())
        SetText(m_title.GetString());
}

void CGUISysParamCheckBox::Update()
{
    const bool checked = m_control.GetPosition() > 0.5;
    if (GetNativeHandle() && IsChecked() != checked)
        SetChecked(checked);
    Invalidate();
}

void CGUISysParamCheckBox::CGUISysParamCheckBoxEventsHandler::OnClicked()
{
    Controls::CParamControl& control = m_box.m_control;
    control.BeginCapture();
    control.MapPosition(control.GetPosition());
    // The two states map to the ends of the range, on either side of the 0.5 threshold that Update
    // tests.
    control.MapPosition(m_box.IsChecked() ? 1.0 : 0.0);
    control.EndCapture();
}

CGUISysParamDropDownList::CGUISysParamDropDownList(ICaptureParam* param, bool autoFill)
    : m_control(param), m_textViewer(param), m_autoFill(autoFill)
{
    m_control.GetConfigChangedEvent().AddListener(&m_fill);
    m_control.GetInfoChangedEvent().AddListener(&m_fill);
    m_textViewer.GetDataToText().GetChangedEvent().AddListener(&m_formatFill);
    m_control.GetParamChangedEvent().AddListener(&m_update);
}

CGUISysParamDropDownList::~CGUISysParamDropDownList()
{
    m_control.GetParamChangedEvent().RemoveListener(&m_update);
    m_textViewer.GetDataToText().GetChangedEvent().RemoveListener(&m_formatFill);
    m_control.GetInfoChangedEvent().RemoveListener(&m_fill);
    m_control.GetConfigChangedEvent().RemoveListener(&m_fill);
}

bool CGUISysParamDropDownList::DoCreate(GUI::IWidget* parent)
{
    if (!CDropDownListWidgetBase::DoCreate(parent))
        return false;
    FillItems();
    return true;
}

// The viewer goes first: a fill started by the control's events while it connects then already
// formats with the new parameter.
void CGUISysParamDropDownList::Connect(ICaptureParam& param)
{
    m_textViewer.Connect(param);
    m_control.Connect(param);
}

void CGUISysParamDropDownList::FillItems()
{
    if (!m_autoFill || !GetNativeHandle())
        return;
    const double n = m_control.GetTickCount();
    // Written as !(n > 0) so that NaN is refused too, before the cast to int.
    if (!(n > 0) || n > kMaxItems)
        return;
    // Rebuilding must not pass for a choice by the user, so the handler ignores selection
    // callbacks until the flag is set again.
    m_handler.enabled = false;
    RemoveAllItems();
    const int count = static_cast<int>(n);
    if (const IConstCaptureParam* param = m_textViewer.GetParam())
    {
        // A scratch parameter with the same info takes each value in turn, so the bound parameter
        // is never changed to get its texts.
        Objects::CCaptureParam label;
        label.GetWritableInfo().CopyFrom(param->GetInfo());
        for (int i = 0; i < count; ++i)
        {
            label.SetValue(m_control.PositionToValue(count > 1 ? static_cast<double>(i) / (count - 1) : 0.0));
            char* text = nullptr;
            // The returned buffer is freed at the end of each pass, after AddItem has read the
            // text.
            const std::unique_ptr<char[]> owned(m_textViewer.GetDataToText().Format(label, text));
            AddItem(text ? text : "");
        }
    }
    const double position = m_control.GetPosition();
    if (std::isfinite(position))
        SelectItem(static_cast<int>(position * (count - 1) + 0.5));
    m_handler.enabled = true;
}

void CGUISysParamDropDownList::Update()
{
    const int c = GetNativeHandle() ? GetItemsCount() : 0;
    const double position = m_control.GetPosition();
    // Rounds to the nearest item: with 5 items, position 0.6 gives 4 * 0.6 + 0.5 = 2.9, so item 2.
    if (c > 0 && std::isfinite(position))
        SelectItem(static_cast<int>((c - 1) * position + 0.5));
    Invalidate();
}

void CGUISysParamDropDownList::CGUISysParamDropDownListEventsHandler::OnBeginSelectionChange()
{
    if (enabled)
        m_list.m_control.BeginCapture();
}

void CGUISysParamDropDownList::CGUISysParamDropDownListEventsHandler::OnSelectionChanged(int index)
{
    if (!enabled)
        return;
    const int c = m_list.GetItemsCount();
    // The inverse of the spacing used in FillItems: item 3 of 5 gives 3 / 4 = 0.75. A single item
    // maps to 0, which avoids dividing by zero.
    if (c > 0)
        m_list.m_control.MapPosition(c > 1 ? static_cast<double>(index) / (c - 1) : 0.0);
}

void CGUISysParamDropDownList::CGUISysParamDropDownListEventsHandler::OnEndSelectionChange()
{
    if (enabled)
        m_list.m_control.EndCapture();
}

} // namespace Orrin::DataModel::GUIWidgets
