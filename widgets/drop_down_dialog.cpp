/*
 * A modal dialog that asks for one entry of a drop-down list. The message and the entries are
 * collected first; OnCreate then builds the controls inside the native window, arranges them and
 * sizes the window to fit. RunModal shows the dialog and hands back what the Ok or Cancel command
 * stored before closing it. Entries added after creation are kept but do not reach the list until
 * the window is created again.
 */
#include "widgets/drop_down_dialog.h"

#include <algorithm>

#include "core/align.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/objc_support.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI::Dialogs {

using Private::Selector;

// A plain view over the window's content view that the controls live in:
// the window's content area follows its size.
class CDropDownDialog::CContentPane : public CWidget
{
public:
    bool DoCreate(IWidget* parent) override { return CreateNSView(parent); }
    // Entry point for a bare native view: the window's content view is not an IWidget, so DoCreate
    // cannot take it as a parent.
    bool CreateInView(id view) { return CreateNSViewIn(view); }
};

namespace {

// Rough widths for controls that do not measure their text themselves.
constexpr int kListMinWidth = 200;
constexpr int kListHeight = 22;
constexpr int kCharWidth = 7;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

} // namespace

CDropDownDialog::CDropDownDialog()
    : CWidgetEventsTarget(CWindow::GetEventsHandler()),
      m_label(new LightWidgets::CTextLightWidget(true, true)),
      m_labelAdapter(std::make_unique<CLightWidgetAdapter>(m_label, 1))
{
    m_label->text.SetValue("");
    GetDefaultButtonManager().AddButton(m_ok);
    GetDefaultButtonManager().AddButton(m_cancel);
    SetCloseOnEscape(true);
}

// The default button manager and the layout cells refer to the controls, so both let go of them
// first. The listeners are removed only if OnCreate got as far as adding them.
CDropDownDialog::~CDropDownDialog()
{
    GetDefaultButtonManager().Clear();
    m_layout.reset();
    if (m_commandsRegistered)
    {
        m_ok.GetClickedEvent().RemoveListener(&m_okCommand);
        m_cancel.GetClickedEvent().RemoveListener(&m_cancelCommand);
    }
    // The native window goes before the controls whose views it holds.
    Close();
}

void CDropDownDialog::SetMessage(const char* text)
{
    m_label->text.SetValue(text ? text : "");
}

const char* CDropDownDialog::GetMessage() const
{
    return m_label->text.GetValue();
}

void CDropDownDialog::AddItem(const char* text)
{
    // Null becomes an empty entry and is not skipped, so indexes keep matching the order of the
    // calls.
    m_items.emplace_back(text ? text : "");
    // The length is in bytes, so text with multi-byte characters gets a wider list than its
    // character count would give.
    m_longestItem = std::max(m_longestItem, m_items.back().size());
}

bool CDropDownDialog::OnCreate(const IWindowCreateEvent& event)
{
    if (!CWidgetEventsTarget::OnCreate(event))
        return false;
    id window = GetNativeHandle();
    id contentView = window ? objc_msgSend<id>(window, Selector("contentView")) : nil;
    if (!contentView)
        return false;

    // On a second creation the old cells still refer to the previous controls' arrangement; they
    // go before the pane is replaced.
    m_layout.reset();
    m_pane = std::make_unique<CContentPane>();
    if (!m_pane->CreateInView(contentView))
        return false;

    // 7 pixels a character plus 40, kept between 200 and 2000: 20 characters give 180 and are
    // raised to 200, 30 give 250, and from 280 on the width stays at 2000. The limit is applied in
    // size_t, before the conversion to int.
    const int listWidth =
        int(std::min<size_t>(std::max<size_t>(kListMinWidth, m_longestItem * kCharWidth + 40), 2000));
    m_list.SetSize(Core::C2DSize(listWidth, kListHeight));
    m_list.Create(m_pane.get());
    // Cleared first, so creating the window again does not list every entry twice.
    m_list.RemoveAllItems();
    for (const std::string& item : m_items)
        m_list.AddItem(item.c_str());
    m_list.SelectItem(0);

    m_ok.SetSize(Core::C2DSize(kButtonWidth, kButtonHeight));
    m_cancel.SetSize(Core::C2DSize(kButtonWidth, kButtonHeight));
    m_ok.Create(m_pane.get());
    m_cancel.Create(m_pane.get());
    m_labelAdapter->Create(m_pane.get());
    GetDefaultButtonManager().SetDefaultButton(&m_ok);
    m_ok.SetText("Ok");
    m_cancel.SetText("Cancel");

    // The label and the list keep their own widths at the left; the button
    // row sits at the right edge, as dialogs place their buttons.
    auto column = std::make_unique<Layout::CGroupLayoutCell>(0, 0, 20, 10, 5, Layout::kVertical);
    column->AddCell(new CWidgetLayoutCell(*m_labelAdapter), Layout::CLayoutOptions(), true);
    column->AddCell(new CWidgetLayoutCell(m_list), Layout::CLayoutOptions(), true);
    column->AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(),
                    true);
    auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 10, Layout::kHorizontal);
    row->AddCell(new CWidgetLayoutCell(m_ok), Layout::CLayoutOptions(), true);
    row->AddCell(new CWidgetLayoutCell(m_cancel), Layout::CLayoutOptions(), true);
    Layout::CLayoutOptions rowOptions;
    rowOptions.SetHAlign(Core::Align::kRight);
    column->AddCell(row, rowOptions, true);
    // Both fits are set before Arrange, so the column takes its size from its cells. The pane gets
    // that size next, and centring comes last because it depends on the final window size.
    column->SetFitWidth(true);
    column->SetFitHeight(true);
    column->Arrange(Geometry::Point());
    m_layout = std::move(column);
    m_pane->SetSize(m_layout->GetSize());
    SetContent(m_pane.get(), false);
    Center(this);

    // The buttons outlive a single creation of the window. Without the flag a second one would
    // register the commands again, while the destructor removes them once.
    if (!m_commandsRegistered)
    {
        m_ok.GetClickedEvent().AddListener(&m_okCommand);
        m_cancel.GetClickedEvent().AddListener(&m_cancelCommand);
        m_commandsRegistered = true;
    }

    objc_msgSend<void, id>(window, Selector("makeKeyAndOrderFront:"), nil);
    // Keyboard input goes to the list from the start, so an entry can be chosen without the mouse.
    if (id listView = m_list.GetNativeHandle())
        objc_msgSend<BOOL, id>(window, Selector("makeFirstResponder:"), listView);
    return true;
}

bool CDropDownDialog::RunModal(int& selectedIndex)
{
    // The caller gets -1 if the dialog closes without either command having run.
    m_selectedIndex = -1;
    ShowModal();
    selectedIndex = m_selectedIndex;
    return m_result;
}

void CDropDownDialog::OnOk()
{
    m_result = true;
    // Read before Close, while the list still has its native view.
    m_selectedIndex = m_list.GetSelectedItem();
    Close();
}

void CDropDownDialog::OnCancel()
{
    m_result = false;
    // Cancelling reports the selection as well, so callers have to go by the returned bool and not
    // by the index.
    m_selectedIndex = m_list.GetSelectedItem();
    Close();
}

} // namespace Orrin::GUI::Dialogs
