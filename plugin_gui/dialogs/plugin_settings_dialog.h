// The plug-in settings window: tabs "General", "Control Input" and "Control
// Output" (each only with something to show) over working values handed in
// by the opener, with "Ok" and "Cancel". It reports whether the user
// accepted; applying the values is the opener's job. Escape and the close box
// cancel. Main thread only.
#pragma once

#include <memory>

#include "audio/midi/midi_cc_message_timer_proxy.h"
#include "core/command.h"
#include "core/serialization/data_stream.h"
#include "datamodel/objects/capture_text.h"
#include "gui/macos/button.h"
#include "gui/macos/tab_widget.h"
#include "gui/macos/window.h"
#include "gui/widget_events_target.h"
#include "plugin_gui/dialogs/general_settings_pane.h"
#include "plugin_gui/dialogs/midi_cc_settings_pane.h"

namespace Orrin::Audio::Plugin {

class CPluginSettingsDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    static const Core::C2DSize kPageSize;
    static const Core::C2DSize kTabWidgetSize;

    // Null values are absent features: the refresh rate only in global mode,
    // the three use-global values only in preset mode.
    CPluginSettingsDialog(const CConstMIDICCMessageTimerProxy& lastMessage, DataModel::CCaptureText& skinPath,
                          CMIDICCSettingsPane::CParams inputParams, Containers::IVector<IMIDICCSetting>& inputSettings,
                          CMIDICCSettingsPane::CParams outputParams,
                          Containers::IVector<IMIDICCSetting>& outputSettings, Core::TValue<double>* refreshRate,
                          Core::TValue<bool>* useGlobalSkin, Core::TValue<bool>* useGlobalInputs,
                          Core::TValue<bool>* useGlobalOutputs, Core::TValue<bool>* sendMIDI);
    ~CPluginSettingsDialog() override;
    CPluginSettingsDialog(const CPluginSettingsDialog&) = delete;
    CPluginSettingsDialog& operator=(const CPluginSettingsDialog&) = delete;

    // Off: no skin rows, and no General page in preset mode.
    void SetSkinSelectionEnabled(bool enabled) { m_general.SetSkinSelectionEnabled(enabled); }

    bool DoCreateForNativeParent(id parent) override { return CreateTitledWindow(parent); }
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

    // 0 General, 1 Control Input, 2 Control Output; negative does nothing.
    void SelectTab(int index);
    // True when the window was closed by "Ok".
    bool DoModal();

    // "v" (0) and "tab" (the selected position).
    bool SaveDialogState(Serialization::IWriteDataStream& state);
    // Selects the saved position only when both values are there.
    bool LoadDialogState(const Serialization::IReadDataStream& state);

    GUI::Widgets::CTabWidget& GetTabWidget() { return m_tabs; }
    CGeneralSettingsPane& GetGeneralPane() { return m_general; }
    CMIDICCSettingsPane& GetInputPane() { return m_input; }
    CMIDICCSettingsPane& GetOutputPane() { return m_output; }
    GUI::Widgets::CButton& GetOkButton() { return m_ok; }
    GUI::Widgets::CButton& GetCancelButton() { return m_cancel; }
    // The tab labels, in order.
    const std::vector<const char*>& GetPageLabels() const { return m_pageLabels; }

private:
    class CContent;
    bool HasGeneralPage() const;
    void OnOk();
    void OnCancel();

    GUI::Widgets::CTabWidget m_tabs;
    CGeneralSettingsPane m_general;
    CMIDICCSettingsPane m_input;
    CMIDICCSettingsPane m_output;
    GUI::Widgets::CButton m_ok;
    GUI::Widgets::CButton m_cancel;
    bool m_accepted = false;
    Core::TValue<double>* m_refreshRate;
    Containers::IVector<IMIDICCSetting>& m_inputSettings;
    Containers::IVector<IMIDICCSetting>& m_outputSettings;
    std::unique_ptr<CContent> m_content;
    std::unique_ptr<Core::INotify> m_okCommand;
    std::unique_ptr<Core::INotify> m_cancelCommand;
    std::vector<const char*> m_pageLabels;
};

} // namespace Orrin::Audio::Plugin
