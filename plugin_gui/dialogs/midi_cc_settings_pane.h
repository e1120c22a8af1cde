// The "Control Input" / "Control Output" page of the plug-in settings: one
// row per parameter with its MIDI CC setting (enables, channel, CC number,
// Learn, response curve, range), an "All Parameters " row that writes its
// column into every row, and "Use global setting", which disables every
// control below it while ticked. Learn is exclusive across rows: a row
// learning copies the channel and number of each CC message received until
// its Learn goes off. Every edit goes into the working settings at once.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/midi/midi_cc_message_timer_proxy.h"
#include "audio/midi/midi_cc_setting.h"
#include "core/containers/vector_views.h"
#include "core/events/value.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_link.h"
#include "datamodel/objects/multiple_capture_param_link.h"
#include "gui/macos/widget.h"
#include "plugin_gui/dialogs/settings_pane_base.h"

namespace Orrin::Audio::Plugin {

class CMIDICCSettingsPane : public CSettingsPaneBase
{
public:
    static constexpr int kCurveCount = 13;
    static const char* const kCurveNames[kCurveCount];

    // The descriptions of the parameters, in the order of the settings.
    using CParams = std::vector<const DataModel::Objects::IConstParamInfo*>;

    // Nothing is owned; a null use-global value leaves its row out.
    CMIDICCSettingsPane(const CConstMIDICCMessageTimerProxy& lastMessage, CParams params,
                        Containers::IVector<IMIDICCSetting>& settings, Core::TValue<bool>* useGlobal);
    ~CMIDICCSettingsPane() override;

    // Set by the dialog before the build.
    void SetOutput(bool output) { m_output = output; }
    bool IsOutput() const { return m_output; }
    void SetSendMIDI(Core::TValue<bool>* sendMIDI) { m_sendMIDI = sendMIDI; }

    // The widget is enabled exactly while "Use global setting" is off
    // (nothing without that value).
    void BindEnableToGlobalSetting(GUI::IWidgetBase& widget, DataModel::Objects::CMultipleCaptureParamLink& link);

    int GetRowCount() const;

    // What the tests reach: the controls by row (-1 = "All Parameters ") and
    // column name ("automation", "midi", "channel", "number", "learn",
    // "curve"), the use-global and send-MIDI boxes, the shown labels.
    GUI::CWidget* GetControl(int row, const char* column) const;
    GUI::CWidget* GetUseGlobalBox() const { return m_useGlobalBox; }
    GUI::CWidget* GetSendMIDIBox() const { return m_sendMIDIBox; }
    std::vector<std::string> GetShownLabels() const;
    const std::vector<std::unique_ptr<GUI::CWidget>>& GetNativeControls() const { return m_nativeControls; }

private:
    bool OnWidgetCreated(const GUI::IWindowCreateEvent& event) override;
    void OnWidgetDestroying() override;
    void Teardown();

    struct CHolderBase
    {
        virtual ~CHolderBase() = default;
    };
    template <typename T>
    struct THolder : CHolderBase
    {
        explicit THolder(T* held) : object(held) {}
        std::unique_ptr<T> object;
    };
    template <typename T>
    T* Own(T* object)
    {
        m_ownedObjects.push_back(std::make_unique<THolder<T>>(object));
        return object;
    }

    const CConstMIDICCMessageTimerProxy& m_lastMessage;
    CParams m_params;
    Containers::IVector<IMIDICCSetting>& m_settings;
    Core::TValue<bool>* m_useGlobal;
    Core::TValue<bool>* m_sendMIDI = nullptr;
    bool m_output = false;

    std::vector<std::unique_ptr<GUI::CWidget>> m_nativeControls;
    std::vector<std::unique_ptr<DataModel::Objects::CCaptureParamLink>> m_links;
    std::vector<std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink>> m_multipleLinks;
    std::vector<std::unique_ptr<CHolderBase>> m_ownedObjects;
    std::vector<GUI::LightWidgets::CTextLightWidget*> m_labels;
    struct SControl
    {
        int row;
        const char* column;
        GUI::CWidget* widget;
    };
    std::vector<SControl> m_controls;
    GUI::CWidget* m_useGlobalBox = nullptr;
    GUI::CWidget* m_sendMIDIBox = nullptr;
};

} // namespace Orrin::Audio::Plugin
