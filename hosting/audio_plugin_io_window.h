// The modal dialog in which the user wires a hosted plug-in's audio inputs
// and outputs to the host's channels: how many of each the plug-in uses
// (or automatic), which host channel feeds each input and receives each
// output, and whether unused channels are muted. Every change goes into
// the given map at once; RunModal answers whether the user confirmed, so a
// caller that keeps edits only on confirmation passes a copy. Main thread
// only.
#pragma once

#include <memory>
#include <vector>

#include "audio/dsp/processor_io_map.h"
#include "audio/plugin/audio_processor.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/macos/button.h"
#include "gui/macos/window.h"
#include "gui/widget_events_target.h"
#include "widgets/drop_down_list.h"

namespace Orrin::Audio::PluginHost {

class CAudioPluginIOWindow : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    using CCountParam =
        DataModel::TCaptureValueWrapper<DSP::CProcessorIOMap, DataModel::Objects::IConstParamInfo,
                                        DataModel::Objects::CParamInfo, int32_t, int32_t,
                                        DataModel::DefaultGetValueConverter<int, double, int>>;
    using CFlagParam =
        DataModel::TCaptureValueWrapper<DSP::CProcessorIOMap, DataModel::Objects::IConstParamInfo,
                                        DataModel::Objects::CParamInfo, bool, bool,
                                        DataModel::DefaultGetValueConverter<bool, double, bool>>;

    // Rows of the channel lists wrap into a further column past this height.
    static constexpr int kChannelListMaxHeight = 420;
    static constexpr int kChannelRowWidth = 140;

    // Neither the map nor the processor is owned; both must outlive the
    // window. A null processor offers no channel.
    CAudioPluginIOWindow(DSP::CProcessorIOMap& map, Plugin::IAudioProcessor* processor, int hostInputs,
                         int hostOutputs);
    ~CAudioPluginIOWindow() override;

    // Creates the native window (in the owner's window when given), centres
    // and shows it and runs it modally; true when the user confirmed. False
    // at once when the owner is in no window.
    bool RunModal(GUI::IWidget* ownerWidget);

    bool DoCreateForNativeParent(id parent) override { return CreateTopLevel(parent); }
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

    void OnOk();
    void OnCancel();
    void OnInputsCountChanged();
    void OnOutputsCountChanged();
    void OnInputChannelSelected(int row);
    void OnOutputChannelSelected(int row);

    // For the tests.
    DataModel::ICaptureParam& GetInputsCountParam() { return m_inputsCount; }
    DataModel::ICaptureParam& GetOutputsCountParam() { return m_outputsCount; }
    DataModel::ICaptureParam& GetMuteParam() { return m_mute; }
    int GetInputRowCount() const { return int(m_inputLists.size()); }
    int GetOutputRowCount() const { return int(m_outputLists.size()); }
    GUI::Widgets::CDropDownList& GetInputList(int row) { return *m_inputLists[row]; }
    GUI::Widgets::CDropDownList& GetOutputList(int row) { return *m_outputLists[row]; }
    // Null while no native window exists.
    Layout::ILayoutCell* GetInputRowCell(int row) const;
    Layout::ILayoutCell* GetOutputRowCell(int row) const;
    Layout::ILayoutCell* GetInputHeaderCell() const { return m_inputHeader; }
    Layout::ILayoutCell* GetOutputHeaderCell() const { return m_outputHeader; }
    GUI::Widgets::CDropDownListWidgetBase* GetInputsCountList() const { return m_inputsCountList; }
    GUI::Widgets::CDropDownListWidgetBase* GetOutputsCountList() const { return m_outputsCountList; }
    GUI::Widgets::CButton& GetOkButton() { return m_ok; }
    GUI::Widgets::CButton& GetCancelButton() { return m_cancel; }

private:
    class CContentPane;
    // Hands a command to the window's thread invoker, so that it runs after
    // the click that raised it has been handled.
    class CAsyncCommand : public Core::INotify
    {
    public:
        CAsyncCommand(CAudioPluginIOWindow& window, void (CAudioPluginIOWindow::*method)())
            : m_window(window), m_command(method, &window)
        {
        }
        void Notify() override;

    private:
        CAudioPluginIOWindow& m_window;
        Core::TCommand<CAudioPluginIOWindow> m_command;
    };
    using CSelectionCommand =
        Core::TCommandListener<Core::TArgCommandWrapper<Core::TArgCommand<CAudioPluginIOWindow, int>>>;

    void UpdateChannelRows();
    void UpdateChannelLists();
    void ReleaseControls();
    // A label in an adapter inside the content pane; plain labels are left
    // aligned. A width of -1 follows the text.
    GUI::CWidget* MakeLabel(const char* text, bool plain, int width);
    // The automatic item and one per count, the parameter's value selected.
    GUI::Widgets::CDropDownListWidgetBase* MakeCountList(CCountParam& param, int currentChannels,
                                                         int maximumChannels, const char* format);
    Layout::CGroupLayoutCell* MakeChannelSection(const char* title, std::vector<std::unique_ptr<
                                                     GUI::Widgets::CDropDownList>>& lists,
                                                 Layout::ILayoutCell*& header,
                                                 std::vector<Layout::ILayoutCell*>& rows);
    void AddCountRow(const char* label, GUI::Widgets::CDropDownListWidgetBase* list);
    int MaximumChannels(bool inputs) const;

    DSP::CProcessorIOMap* m_map;
    Plugin::IAudioProcessor* m_processor;
    int m_hostInputs;
    int m_hostOutputs;
    std::unique_ptr<GUI::CWidgetLayoutCell> m_root;
    std::unique_ptr<CContentPane> m_pane;
    std::vector<std::unique_ptr<GUI::CWidget>> m_controls;
    CCountParam m_inputsCount;
    CCountParam m_outputsCount;
    CFlagParam m_mute;
    Core::TCommandListener<Core::TCommand<CAudioPluginIOWindow>> m_inputsCountListener{
        &CAudioPluginIOWindow::OnInputsCountChanged, this};
    Core::TCommandListener<Core::TCommand<CAudioPluginIOWindow>> m_outputsCountListener{
        &CAudioPluginIOWindow::OnOutputsCountChanged, this};
    std::vector<std::unique_ptr<CSelectionCommand>> m_inputSelectionCommands;
    std::vector<std::unique_ptr<CSelectionCommand>> m_outputSelectionCommands;
    CAsyncCommand m_okCommand{*this, &CAudioPluginIOWindow::OnOk};
    CAsyncCommand m_cancelCommand{*this, &CAudioPluginIOWindow::OnCancel};
    GUI::Widgets::CButton m_ok;
    GUI::Widgets::CButton m_cancel;
    bool m_result = false;
    bool m_updating = false;
    Layout::ILayoutCell* m_inputHeader = nullptr;
    Layout::ILayoutCell* m_outputHeader = nullptr;
    std::vector<Layout::ILayoutCell*> m_inputRows;
    std::vector<Layout::ILayoutCell*> m_outputRows;
    GUI::Widgets::CDropDownListWidgetBase* m_inputsCountList = nullptr;
    GUI::Widgets::CDropDownListWidgetBase* m_outputsCountList = nullptr;
    std::vector<std::unique_ptr<GUI::Widgets::CDropDownList>> m_inputLists;
    std::vector<std::unique_ptr<GUI::Widgets::CDropDownList>> m_outputLists;
};

} // namespace Orrin::Audio::PluginHost
