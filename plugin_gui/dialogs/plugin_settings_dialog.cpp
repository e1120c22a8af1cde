/*
 * Builds the settings window once its native window exists: a content widget goes into the
 * window's content view, the tab widget and a right-aligned button row are stacked in it, and the
 * button listeners are attached. The panes, tabs and buttons are members and live as long as the
 * dialog, while their native side is made in OnCreate. Which pages appear depends on
 * HasGeneralPage and the setting counts, so skin selection has to be settled before the window is
 * created. The button handlers record the answer and close the window, and DoModal returns that
 * answer when the modal run ends.
 */
#include "plugin_gui/dialogs/plugin_settings_dialog.h"

#include "core/align.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/objc_support.h"

namespace Orrin::Audio::Plugin {

const Core::C2DSize CPluginSettingsDialog::kPageSize(695, 510);
const Core::C2DSize CPluginSettingsDialog::kTabWidgetSize(710, 540);

// Lets the dialog create the widget straight inside the window's content view, which is a native
// view and not a widget that DoCreate could take as parent.
class CPluginSettingsDialog::CContent : public GUI::CWidget
{
public:
    bool DoCreate(GUI::IWidget* parent) override { return CreateNSView(parent); }
    bool CreateInView(id view) { return CreateNSViewIn(view); }
};

// CWindow::GetEventsHandler() is named with its class because the override here returns this
// object, which would then wrap itself instead of the window's own handler.
CPluginSettingsDialog::CPluginSettingsDialog(
    const CConstMIDICCMessageTimerProxy& lastMessage, DataModel::CCaptureText& skinPath,
    CMIDICCSettingsPane::CParams inputParams, Containers::IVector<IMIDICCSetting>& inputSettings,
    CMIDICCSettingsPane::CParams outputParams, Containers::IVector<IMIDICCSetting>& outputSettings,
    Core::TValue<double>* refreshRate, Core::TValue<bool>* useGlobalSkin, Core::TValue<bool>* useGlobalInputs,
    Core::TValue<bool>* useGlobalOutputs, Core::TValue<bool>* sendMIDI)
    : CWidgetEventsTarget(CWindow::GetEventsHandler()), m_general(skinPath, useGlobalSkin, refreshRate),
      m_input(lastMessage, std::move(inputParams), inputSettings, useGlobalInputs),
      m_output(lastMessage, std::move(outputParams), outputSettings, useGlobalOutputs), m_refreshRate(refreshRate),
      m_inputSettings(inputSettings), m_outputSettings(outputSettings)
{
    m_output.SetOutput(true);
    // The output page gets no send-MIDI value, so its pointer stays null.
    m_input.SetSendMIDI(sendMIDI);
    SetCloseOnEscape(true);
}

CPluginSettingsDialog::~CPluginSettingsDialog()
{
    SetContent(nullptr, false);
    // The listeners are detached while both they and the buttons are still alive. Both pointers
    // are null when OnCreate never got as far as making them.
    if (m_okCommand)
        m_ok.GetClickedEvent().RemoveListener(m_okCommand.get());
    if (m_cancelCommand)
        m_cancel.GetClickedEvent().RemoveListener(m_cancelCommand.get());
    Close();
}

bool CPluginSettingsDialog::HasGeneralPage() const
{
    return m_refreshRate || m_general.IsSkinSelectionEnabled();
}

bool CPluginSettingsDialog::OnCreate(const GUI::IWindowCreateEvent& event)
{
    if (!CWidgetEventsTarget::OnCreate(event))
        return false;
    id window = GetNativeHandle();
    id contentView = window ? objc_msgSend<id>(window, GUI::Private::Selector("contentView")) : nil;
    if (!contentView)
        return false;
    m_content = std::make_unique<CContent>();
    if (!m_content->CreateInView(contentView))
        return false;

    GUI::CWidgetLayoutCell column(*m_content, 4, 4, 4, Layout::kVertical);
    column.SetFitWidth(true);
    column.SetFitHeight(true);
    // The tab view gives its pages its content area.
    m_tabs.SetSize(kTabWidgetSize);
    m_tabs.Create(m_content.get());
    column.AddCell(new GUI::CWidgetLayoutCell(m_tabs), Layout::CLayoutOptions(), true);
    m_pageLabels.clear();
    auto addPage = [&](GUI::CWidget& page, const char* label) {
        page.SetSize(kPageSize);
        m_tabs.AddTab(page, label);
        m_pageLabels.push_back(label);
    };
    if (HasGeneralPage())
        addPage(m_general, "General");
    if (m_inputSettings.GetCount() > 0)
        addPage(m_input, "Control Input");
    if (m_outputSettings.GetCount() > 0)
        addPage(m_output, "Control Output");
    m_tabs.SetSize(kTabWidgetSize);

    m_ok.Create(m_content.get());
    m_ok.SetText("Ok");
    m_cancel.Create(m_content.get());
    m_cancel.SetText("Cancel");
    auto* buttons = new Layout::CGroupLayoutCell(2, 2, 2, 2, 5, Layout::kHorizontal);
    buttons->AddCell(new GUI::CWidgetLayoutCell(m_ok), Layout::CLayoutOptions(), true);
    buttons->AddCell(new GUI::CWidgetLayoutCell(m_cancel), Layout::CLayoutOptions(), true);
    Layout::CLayoutOptions right;
    right.SetHAlign(Core::Align::kRight);
    column.AddCell(buttons, right, true);
    column.Relayout();
    SetContent(m_content.get(), false);

    // The buttons outlive the native window, so a repeated OnCreate keeps the listeners it has.
    // Making new ones would destroy the old ones while they are still registered.
    if (!m_okCommand)
    {
        m_okCommand = std::make_unique<Core::TCommandListener<Core::TCommand<CPluginSettingsDialog>>>(
            &CPluginSettingsDialog::OnOk, this);
        m_ok.GetClickedEvent().AddListener(m_okCommand.get());
        m_cancelCommand = std::make_unique<Core::TCommandListener<Core::TCommand<CPluginSettingsDialog>>>(
            &CPluginSettingsDialog::OnCancel, this);
        m_cancel.GetClickedEvent().AddListener(m_cancelCommand.get());
    }
    return true;
}

void CPluginSettingsDialog::OnDestroy(const GUI::IEvent& event)
{
    // The pages leave the tab widget before the native views go.
    m_tabs.RemoveAllTabs();
    CWidgetEventsTarget::OnDestroy(event);
}

void CPluginSettingsDialog::OnOk()
{
    m_accepted = true;
    Close();
}

void CPluginSettingsDialog::OnCancel()
{
    m_accepted = false;
    Close();
}

void CPluginSettingsDialog::SelectTab(int index)
{
    if (index < 0)
        return;
    // The caller's index counts General even when that page is left out, so then 1 becomes
    // position 0 and 2 becomes position 1, while 0 stays 0.
    if (!HasGeneralPage() && index != 0)
        --index;
    m_tabs.SelectTab(index);
}

bool CPluginSettingsDialog::DoModal()
{
    ShowModal();
    return m_accepted;
}

bool CPluginSettingsDialog::SaveDialogState(Serialization::IWriteDataStream& state)
{
    const int32_t version = 0;
    // A position among the tabs present, not an index as SelectTab takes it: without a General
    // page the first tab is still saved as 0.
    const int32_t tab = m_tabs.GetSelectedTab();
    // Kept in a variable so that a failed version write does not short-circuit the tab write; the
    // method still returns false then.
    const bool versionWritten = state.WriteInt32("v", version);
    return state.WriteInt32("tab", tab) && versionWritten;
}

bool CPluginSettingsDialog::LoadDialogState(const Serialization::IReadDataStream& state)
{
    int32_t version = 0;
    int32_t tab = 0;
    if (!state.ReadInt32("v", version) || !state.ReadInt32("tab", tab))
        return false;
    // Goes straight to the tab widget because the saved value is already a position, which this
    // class's SelectTab would shift when General is absent.
    m_tabs.SelectTab(tab);
    return true;
}

} // namespace Orrin::Audio::Plugin
