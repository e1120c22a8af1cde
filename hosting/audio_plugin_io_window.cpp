/*
 * Runs a modal window that edits a channel map in place: input and output counts, the host channel
 * for each plug-in channel, and the mute flag. The constructor sets the parameter ranges and wires
 * the listeners; OnCreate builds pane, controls and layout tree and fills the lists from the map.
 * A changed count shows or hides channel rows and refills the lists, and a selection is written
 * back to the map. Edits reach the map at once, so Ok and Cancel differ only in the result
 * RunModal returns. ReleaseControls takes down what OnCreate built, while the channel lists and
 * buttons live as long as the window object.
 */
#include "hosting/audio_plugin_io_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/align.h"
#include "core/system/thread_invoker.h"
#include "graphics/text_options.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/objc_support.h"
#include "gui/text_light_widget.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::Audio::PluginHost {

using GUI::Private::Selector;

// A plain view over the window's content view that the controls live in:
// the window's content area follows its size.
class CAudioPluginIOWindow::CContentPane : public GUI::CWidget
{
public:
    bool DoCreate(GUI::IWidget* parent) override { return CreateNSView(parent); }
    // OnCreate uses this one, as it has just the handle of the content view and no parent widget.
    bool CreateInView(id view) { return CreateNSViewIn(view); }
};

namespace {

// Controls that do not measure themselves.
constexpr int kListHeight = 22;
constexpr int kCountListWidth = 140;
constexpr int kCountLabelWidth = 120;
constexpr int kCheckBoxSize = 18;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
// More channels than this are not offered in the lists: the map refuses
// them anyway.
constexpr int kMaxListedChannels = DSP::CProcessorIOMap::kMaxChannels;

// The format must hold exactly one int conversion. Text beyond 63 characters is cut off, not
// overrun.
std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Keeps counts reported from outside usable as loop bounds and list sizes: -1 becomes 0, and
// anything above the map's maximum becomes that maximum.
int ClampedChannels(int count)
{
    return std::clamp(count, 0, kMaxListedChannels);
}

Layout::CLayoutOptions Options(int hAlign = Core::Align::kHCenter, int vAlign = Core::Align::kVCenter,
                               float flex = 0.0f)
{
    Layout::CLayoutOptions options;
    options.SetHAlign(hAlign);
    options.SetVAlign(vAlign);
    options.SetFlex(flex);
    return options;
}

} // namespace

void CAudioPluginIOWindow::CAsyncCommand::Notify()
{
    // Hands the command to the thread invoker instead of running it inside the notification, so a
    // command that closes the window need not pull down a control in the middle of that control's
    // own event. The command goes by address and must stay alive until it has run.
    m_window.GetThreadInvoker().InvokeAsync(&m_command, false);
}

// The map is held by pointer, here and in the three parameters, so it must outlive the window. The
// processor may be null; the window then offers no channels.
CAudioPluginIOWindow::CAudioPluginIOWindow(DSP::CProcessorIOMap& map, Plugin::IAudioProcessor* processor,
                                           int hostInputs, int hostOutputs)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsHandler()), m_map(&map), m_processor(processor),
      m_hostInputs(ClampedChannels(hostInputs)), m_hostOutputs(ClampedChannels(hostOutputs)),
      m_inputsCount(&map, &DSP::CProcessorIOMap::GetInputsCount, &DSP::CProcessorIOMap::SetInputsCount),
      m_outputsCount(&map, &DSP::CProcessorIOMap::GetOutputsCount, &DSP::CProcessorIOMap::SetOutputsCount),
      m_mute(&map, &DSP::CProcessorIOMap::GetMuteUnusedChannels, &DSP::CProcessorIOMap::SetMuteUnusedChannels)
{
    // Both counts start one below zero because -1 stands for automatic, which is also the default.
    // A processor with 8 inputs gives the range -1 to 8.
    const struct
    {
        CCountParam& param;
        int maximum;
    } counts[] = {{m_inputsCount, MaximumChannels(true)}, {m_outputsCount, MaximumChannels(false)}};
    for (const auto& count : counts)
    {
        DataModel::Objects::CParamInfo& info = count.param.GetWritableInfo();
        info.SetType(DataModel::Objects::kParamTypeInteger);
        info.SetMin(-1);
        info.SetMax(count.maximum);
        info.SetDefault(-1);
    }
    DataModel::Objects::CParamInfo& muteInfo = m_mute.GetWritableInfo();
    muteInfo.SetType(DataModel::Objects::kParamTypeBoolean);
    muteInfo.SetMin(0);
    muteInfo.SetMax(1);
    muteInfo.SetDefault(0);
    m_inputsCount.GetValueChangedEvent().AddListener(&m_inputsCountListener);
    m_outputsCount.GetValueChangedEvent().AddListener(&m_outputsCountListener);

    // Each side gets one list per channel the processor has, not per channel in use;
    // UpdateChannelRows later hides the surplus. The lists are made once here and get their views
    // in OnCreate, so these listeners hold even if the native window is created again.
    const struct
    {
        std::vector<std::unique_ptr<GUI::Widgets::CDropDownList>>& lists;
        std::vector<std::unique_ptr<CSelectionCommand>>& commands;
        void (CAudioPluginIOWindow::*selected)(int);
        int count;
    } sides[] = {
        {m_inputLists, m_inputSelectionCommands, &CAudioPluginIOWindow::OnInputChannelSelected,
         MaximumChannels(true)},
        {m_outputLists, m_outputSelectionCommands, &CAudioPluginIOWindow::OnOutputChannelSelected,
         MaximumChannels(false)},
    };
    for (const auto& side : sides)
        for (int i = 0; i < side.count; ++i)
        {
            side.lists.push_back(std::make_unique<GUI::Widgets::CDropDownList>());
            // Command i carries the row of list i, which is how the shared handler knows which
            // list changed. The event keeps the command's address, and the unique_ptr keeps that
            // address fixed while the vector grows.
            side.commands.push_back(std::make_unique<CSelectionCommand>(
                Core::TArgCommand<CAudioPluginIOWindow, int>(side.selected, this), i));
            side.lists.back()->GetSelectionChangedEvent().AddListener(side.commands.back().get());
        }

    GetDefaultButtonManager().AddButton(m_ok);
    m_ok.GetClickedEvent().AddListener(&m_okCommand);
    m_cancel.GetClickedEvent().AddListener(&m_cancelCommand);
    SetCloseOnEscape(true);
}

CAudioPluginIOWindow::~CAudioPluginIOWindow()
{
    // The buttons are members and are destroyed before any base class destructor runs, so the
    // manager has to let go of them now.
    GetDefaultButtonManager().Clear();
    m_ok.GetClickedEvent().RemoveListener(&m_okCommand);
    m_cancel.GetClickedEvent().RemoveListener(&m_cancelCommand);
    m_inputsCount.GetValueChangedEvent().RemoveListener(&m_inputsCountListener);
    m_outputsCount.GetValueChangedEvent().RemoveListener(&m_outputsCountListener);
    // Relies on lists and commands having been added in pairs, with equal indexes.
    for (size_t i = 0; i < m_inputLists.size(); ++i)
        m_inputLists[i]->GetSelectionChangedEvent().RemoveListener(m_inputSelectionCommands[i].get());
    for (size_t i = 0; i < m_outputLists.size(); ++i)
        m_outputLists[i]->GetSelectionChangedEvent().RemoveListener(m_outputSelectionCommands[i].get());
    // The native window goes before the controls whose views it holds.
    Close();
    // Closing may already have led here through OnDestroy. A second call finds everything empty
    // and does nothing.
    ReleaseControls();
}

// The one source for the parameter ranges, the number of channel lists and the items of the count
// lists, so these three agree. Without a processor it is 0.
int CAudioPluginIOWindow::MaximumChannels(bool inputs) const
{
    if (!m_processor)
        return 0;
    const DSP::IProcessInfo& info = m_processor->GetProcessInfo();
    return ClampedChannels(inputs ? info.GetInputs().GetCount() : info.GetOutputs().GetCount());
}

bool CAudioPluginIOWindow::RunModal(GUI::IWidget* ownerWidget)
{
    const bool created = ownerWidget ? Create(ownerWidget) : CreateForNativeParent(nullptr);
    if (!created)
        return m_result;
    // Centering comes after creation, because the layout built in OnCreate settles the size, and
    // before showing, so the window does not jump.
    Center(this);
    SetVisible(true);
    BringToFront();
    ShowModal();
    return m_result;
}

Layout::ILayoutCell* CAudioPluginIOWindow::GetInputRowCell(int row) const
{
    // Row numbers start at 0. Without a built layout the vector is empty, so every row gives null.
    return row >= 0 && row < int(m_inputRows.size()) ? m_inputRows[row] : nullptr;
}

Layout::ILayoutCell* CAudioPluginIOWindow::GetOutputRowCell(int row) const
{
    return row >= 0 && row < int(m_outputRows.size()) ? m_outputRows[row] : nullptr;
}

// Needs m_pane. The adapter belongs to m_controls, so the returned pointer is good until
// ReleaseControls. A negative width keeps the size the label got from its text, as for titles and
// row numbers; otherwise the width is fixed and only the height follows the text.
GUI::CWidget* CAudioPluginIOWindow::MakeLabel(const char* text, bool plain, int width)
{
    auto* label = new GUI::LightWidgets::CTextLightWidget(true, true);
    label->text.SetValue(text);
    if (plain)
    {
        Graphics::STextOptions options;
        options.flags = Graphics::STextOptions::kSingleLine;
        options.horizontalAlignment = 0;
        options.verticalAlignment = 1;
        label->drawer.SetTextOptions(options);
    }
    if (width >= 0)
    {
        // Horizontal fitting goes off before the size is set; otherwise the text's own width could
        // override the given one.
        label->drawer.SetFitFlagsHV(false, true);
        label->SetSize(Core::C2DSize(width, label->GetSize().height));
    }
    auto* adapter = new GUI::CLightWidgetAdapter(label, 1);
    m_controls.emplace_back(adapter);
    adapter->Create(m_pane.get());
    return adapter;
}

// The format must end in its plural letter, since the entry for one channel drops the last
// character: "1 Inputs" becomes "1 Input".
GUI::Widgets::CDropDownListWidgetBase* CAudioPluginIOWindow::MakeCountList(CCountParam& param, int currentChannels,
                                                                         int maximumChannels, const char* format)
{
    auto* list = new DataModel::GUIWidgets::CGUISysParamDropDownList(&param, false);
    m_controls.emplace_back(list);
    list->SetSize(Core::C2DSize(kCountListWidth, kListHeight));
    list->Create(m_pane.get());
    // The first item stands for -1. The current count is appended only while the value is
    // automatic; with a fixed count it would not tell what automatic gives.
    list->AddItem(param.GetValue() >= 0 ? "Automatic" : Format("Automatic (%d)", currentChannels).c_str());
    // Items follow the parameter's range without gaps. For a maximum of 2 they are automatic, 0, 1
    // and 2 channels, matching the values -1, 0, 1 and 2.
    for (int k = 0; k <= maximumChannels; ++k)
    {
        std::string item = Format(format, k);
        // One channel reads in the singular.
        if (k == 1)
            item.pop_back();
        list->AddItem(item.c_str());
    }
    // Comes after the items, as the entry for the parameter's value does not exist before.
    list->Update();
    return list;
}

void CAudioPluginIOWindow::AddCountRow(const char* label, GUI::Widgets::CDropDownListWidgetBase* list)
{
    auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kHorizontal);
    row->SetFit(true);
    // The fixed label width makes the lists of both count rows start at the same x.
    row->AddCell(new GUI::CWidgetLayoutCell(*MakeLabel(label, true, kCountLabelWidth)), Options(), true);
    row->AddCell(new GUI::CWidgetLayoutCell(*list), Options(), true);
    m_root->AddCell(row, Options(), true);
}

// Header and rows are results: plain pointers to cells in the layout tree, kept so that
// UpdateChannelRows can hide them later. They are valid only as long as m_root.
Layout::CGroupLayoutCell* CAudioPluginIOWindow::MakeChannelSection(
    const char* title, std::vector<std::unique_ptr<GUI::Widgets::CDropDownList>>& lists,
    Layout::ILayoutCell*& header, std::vector<Layout::ILayoutCell*>& rows)
{
    auto* section = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical);
    section->SetFit(true);
    GUI::CWidget* titleLabel = MakeLabel(title, false, -1);
    auto* headerCell = new GUI::CWidgetLayoutCell(*titleLabel);
    headerCell->SetFixedSize(titleLabel->GetSize());
    section->AddCell(headerCell, Options(), true);
    header = headerCell;

    // Rows that do not fit the height continue in a further column.
    auto* column = new Layout::CGroupLayoutCell(0, 0, 4, 4, 0, Layout::kVertical);
    column->SetFit(true);
    column->SetReflow(true);
    column->SetMaxSize(Core::C2DSize(-1, kChannelListMaxHeight));
    rows.clear();
    // Entry i of rows belongs to lists[i] and to channel i of the map. The label counts from 1, so
    // i = 0 reads "01.".
    for (size_t i = 0; i < lists.size(); ++i)
    {
        auto* row = new Layout::CGroupLayoutCell(kChannelRowWidth, 0, 0, 0, 1, Layout::kHorizontal);
        row->SetFitWidth(false);
        row->SetFitHeight(true);
        row->AddCell(new GUI::CWidgetLayoutCell(*MakeLabel(Format("%02d.", int(i) + 1).c_str(), true, -1)),
                     Options(), true);
        GUI::Widgets::CDropDownList& list = *lists[i];
        list.SetSize(Core::C2DSize(kChannelRowWidth, kListHeight));
        list.Create(m_pane.get());
        list.SetVisible(true);
        // The list is the row's only flexible cell, which lets it share the fixed row width with
        // the number label.
        row->AddCell(new GUI::CWidgetLayoutCell(list), Options(Core::Align::kHCenter, Core::Align::kVCenter, 1.0f),
                     true);
        column->AddCell(row, Options(), true);
        rows.push_back(row);
    }
    section->AddCell(column, Options(), true);
    return section;
}

bool CAudioPluginIOWindow::OnCreate(const GUI::IWindowCreateEvent& event)
{
    GUI::CWidgetEventsTarget::OnCreate(event);
    // Drops what an earlier native window may have left before new controls are added to the same
    // vectors.
    ReleaseControls();
    id window = GetNativeHandle();
    id contentView = window ? objc_msgSend<id>(window, Selector("contentView")) : nil;
    // Creation still succeeds without a content view or pane; the window just stays empty. m_root
    // is then null, which the update methods check.
    if (!contentView)
        return true;
    m_pane = std::make_unique<CContentPane>();
    if (!m_pane->CreateInView(contentView))
    {
        m_pane.reset();
        return true;
    }

    m_root = std::make_unique<GUI::CWidgetLayoutCell>(*m_pane, 15, 10, 4, Layout::kVertical);
    // Off while the tree is built, so half-finished states are not acted on. The earlier setting
    // returns before the one Relayout at the end.
    const bool eventsWereEnabled = m_root->EnableEvents(false);
    m_root->SetFit(true);

    const DSP::IIOConfiguration* current = m_processor ? &m_processor->GetCurrentIOConfiguration() : nullptr;
    m_inputsCountList = MakeCountList(m_inputsCount, current ? current->GetInputs().GetCount() : 0,
                                      MaximumChannels(true), "%d Inputs");
    AddCountRow("Audio Inputs:", m_inputsCountList);
    m_outputsCountList = MakeCountList(m_outputsCount, current ? current->GetOutputs().GetCount() : 0,
                                       MaximumChannels(false), "%d Outputs");
    AddCountRow("Audio Outputs:", m_outputsCountList);

    auto* gap = new Layout::CGroupLayoutCell(0, 8, 0, 0, 0, Layout::kVertical);
    gap->SetFit(false);
    m_root->AddCell(gap, Options(), true);

    auto* channels = new Layout::CGroupLayoutCell(0, 0, 0, 0, 4, Layout::kHorizontal);
    channels->SetFit(true);
    channels->SetInternalAlignment({Core::Align::kHCenter, Core::Align::kVCenter});
    channels->AddCell(MakeChannelSection("Input Channels", m_inputLists, m_inputHeader, m_inputRows),
                      Options(Core::Align::kHCenter, Core::Align::kTop), true);
    channels->AddCell(MakeChannelSection("Output Channels", m_outputLists, m_outputHeader, m_outputRows),
                      Options(Core::Align::kHCenter, Core::Align::kTop), true);
    m_root->AddCell(channels, Options(), true);
    // No count event announces the initial state, so rows and items are brought in line with the
    // map here. Both calls need m_root and the lists' views, hence their place after the two
    // sections.
    UpdateChannelRows();
    UpdateChannelLists();

    auto* muteRow = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kHorizontal);
    muteRow->SetFit(true);
    auto* muteBox = new DataModel::GUIWidgets::CGUISysParamCheckBox(&m_mute);
    m_controls.emplace_back(muteBox);
    muteBox->SetSize(Core::C2DSize(kCheckBoxSize, kCheckBoxSize));
    muteBox->Create(m_pane.get());
    muteRow->AddCell(new GUI::CWidgetLayoutCell(*muteBox), Options(), true);
    muteRow->AddCell(new GUI::CWidgetLayoutCell(*MakeLabel("Mute unused channels", true, -1)), Options(), true);
    m_root->AddCell(muteRow, Options(), true);

    auto* gap2 = new Layout::CGroupLayoutCell(0, 4, 0, 0, 0, Layout::kVertical);
    gap2->SetFit(false);
    m_root->AddCell(gap2, Options(), true);

    auto* buttons = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kHorizontal);
    buttons->SetFit(true);
    // The buttons are members, not entries of m_controls, so ReleaseControls leaves them alone and
    // the click listeners from the constructor stay attached.
    m_ok.SetSize(Core::C2DSize(kButtonWidth, kButtonHeight));
    m_cancel.SetSize(Core::C2DSize(kButtonWidth, kButtonHeight));
    m_ok.Create(m_pane.get());
    m_cancel.Create(m_pane.get());
    m_ok.SetText("Ok");
    m_cancel.SetText("Cancel");
    buttons->AddCell(new GUI::CWidgetLayoutCell(m_ok), Options(), true);
    buttons->AddCell(new GUI::CWidgetLayoutCell(m_cancel), Options(), true);
    m_root->AddCell(buttons, Options(Core::Align::kRight), true);
    GetDefaultButtonManager().SetDefaultButton(&m_ok);

    m_root->EnableEvents(eventsWereEnabled);
    // Runs once the tree is complete and the map's unused rows are hidden, so the measured size
    // covers just what is shown.
    m_root->Relayout();
    m_root->EnableLayout(true, false);
    m_root->Arrange(Geometry::Point());
    // Passed as not owned: m_pane deletes the pane, so ReleaseControls has to take it out of the
    // window first.
    SetContent(m_pane.get(), false);
    return true;
}

void CAudioPluginIOWindow::OnDestroy(const GUI::IEvent& event)
{
    GUI::CWidgetEventsTarget::OnDestroy(event);
    ReleaseControls();
}

void CAudioPluginIOWindow::ReleaseControls()
{
    // The cells listen to the widgets: they go first.
    m_root.reset();
    // These pointers led into the tree just deleted. Cleared, they make the row getters answer
    // null.
    m_inputHeader = nullptr;
    m_outputHeader = nullptr;
    m_inputRows.clear();
    m_outputRows.clear();
    m_inputsCountList = nullptr;
    m_outputsCountList = nullptr;
    // The controls go before the pane that holds their views.
    m_controls.clear();
    // The window does not own the pane and would keep a dangling pointer. Content that someone
    // else has set meanwhile is left in place.
    if (m_pane && GetContent() == m_pane.get())
        SetContent(nullptr, false);
    m_pane.reset();
}

// Shows the first rows up to the count and hides the rest: with 8 channels and a count of 2, rows
// 0 and 1 stay. A count of 0 or -1 (automatic) hides the header and all rows of that side.
void CAudioPluginIOWindow::UpdateChannelRows()
{
    if (!m_root)
        return;
    // Groups the many display changes into one layout change.
    m_root->BeginLayoutChange();
    const struct
    {
        int count;
        Layout::ILayoutCell* header;
        std::vector<Layout::ILayoutCell*>& rows;
    } sides[] = {{m_map->GetInputsCount(), m_inputHeader, m_inputRows},
                 {m_map->GetOutputsCount(), m_outputHeader, m_outputRows}};
    for (const auto& side : sides)
    {
        if (side.header)
            side.header->SetDisplay(side.count > 0);
        for (size_t i = 0; i < side.rows.size(); ++i)
            side.rows[i]->SetDisplay(int(i) < side.count);
    }
    m_root->EndLayoutChange();
}

void CAudioPluginIOWindow::UpdateChannelLists()
{
    // The lists take items only once created with the window.
    if (!m_root)
        return;
    // Refilling can raise selection events, and the handlers would write them to the map. A
    // mapping to a channel the host lacks shows as "None" and would then be overwritten with -1.
    m_updating = true;
    const struct
    {
        std::vector<std::unique_ptr<GUI::Widgets::CDropDownList>>& lists;
        int hostChannels;
        int32_t (DSP::CProcessorIOMap::*mapping)(int32_t) const;
    } sides[] = {{m_inputLists, m_hostInputs, &DSP::CProcessorIOMap::GetInputMapping},
                 {m_outputLists, m_hostOutputs, &DSP::CProcessorIOMap::GetOutputMapping}};
    for (const auto& side : sides)
        for (size_t i = 0; i < side.lists.size(); ++i)
        {
            GUI::Widgets::CDropDownList& list = *side.lists[i];
            list.RemoveAllItems();
            list.AddItem("None");
            for (int channel = 1; channel <= side.hostChannels; ++channel)
                list.AddItem(Format("Channel %d", channel).c_str());
            // The map counts host channels from 0 and uses -1 for none, while item 0 is "None".
            // Mapping 2 gives item 3, "Channel 3"; with two host channels there are only three
            // items, so item 0 is selected.
            const int item = (m_map->*side.mapping)(int32_t(i)) + 1;
            // A channel the host does not offer shows as none; the map keeps it.
            list.SelectItem(item >= 0 && item < list.GetItemsCount() ? item : 0);
        }
    m_updating = false;
}

void CAudioPluginIOWindow::OnInputsCountChanged()
{
    // The lists are read anew as well, so a mapping the map changed along with the count shows up.
    UpdateChannelRows();
    UpdateChannelLists();
}

void CAudioPluginIOWindow::OnOutputsCountChanged()
{
    UpdateChannelRows();
    UpdateChannelLists();
}

void CAudioPluginIOWindow::OnInputChannelSelected(int row)
{
    // Reverses the shift made in UpdateChannelLists: item 0 stores -1, item 3 stores channel 2.
    // Selections made by the refill itself are ignored.
    if (!m_updating && row >= 0 && row < int(m_inputLists.size()))
        m_map->SetInputMapping(row, m_inputLists[row]->GetSelectedItem() - 1);
}

void CAudioPluginIOWindow::OnOutputChannelSelected(int row)
{
    if (!m_updating && row >= 0 && row < int(m_outputLists.size()))
        m_map->SetOutputMapping(row, m_outputLists[row]->GetSelectedItem() - 1);
}

void CAudioPluginIOWindow::OnOk()
{
    // Set before closing, because closing is what lets RunModal go on and read the result.
    m_result = true;
    Close();
}

void CAudioPluginIOWindow::OnCancel()
{
    m_result = false;
    Close();
}

} // namespace Orrin::Audio::PluginHost
