/*
 * Builds a scrollable table that maps parameters to MIDI controllers, one row for each pair of
 * parameter and setting, under a row that changes them together. OnWidgetCreated makes parameter
 * wrappers around the settings, gives them to controls and joins them by links: one for "Use
 * global setting", one that keeps a single "Learn" on, and one for each column of the "All
 * Parameters" row. Learning runs from the last MIDI message through a pair of links in the row.
 * Wrappers, links and controls refer to each other by plain pointers, so Teardown must take them
 * apart in its fixed order.
 */
#include "plugin_gui/dialogs/midi_cc_settings_pane.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/common_property_wrappers.h"
#include "graphics/default_fonts.h"
#include "graphics/font_description.h"
#include "gui/cursor.h"
#include "gui/cursor_type.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/light_widget_layout_cell.h"
#include "gui/layout/table_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/text_light_widget.h"
#include "plugin_gui/dialogs/settings_value_wrappers.h"
#include "widgets/gui_param_text_control.h"
#include "widgets/gui_sys_edit_boxes.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::Audio::Plugin {

using DataModel::CEnabledParamWrapper;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureParamLink;
using DataModel::Objects::CMultipleCaptureParamLink;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstParamValueIterator;
using DataModel::Objects::kParamTypeBoolean;
using DataModel::Objects::kParamTypeInteger;
using GUI::LightWidgets::CTextLightWidget;

// In the order of the input page. The output page reads the table backwards, so its first item is
// entry 12, "Slow 5", and "Linear" stays at position 6.
const char* const CMIDICCSettingsPane::kCurveNames[kCurveCount] = {
    "Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast", "Linear",
    "Slow",   "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5"};

namespace {

// The last message's channel or number, read as it is now and announced
// when the (timer-refreshed) message changes.
using CMessageFieldWrapper =
    DataModel::TConstCaptureValueWrapper<IConstMIDICCMessage, IConstParamInfo, CParamInfo, int,
                                         DataModel::DefaultGetValueConverter<int, double, int>>;

// Learning one row forgets every other: whichever Learn changed, the others
// read 0.
double AlwaysZero(IConstParamValueIterator&)
{
    return 0.0;
}

// The target may be a widget or a link, as both can be enabled. The page uses this to grey out
// controls and also to switch a row's learning links on and off. The caller takes ownership, here
// through Own.
CEnabledParamWrapper* NewEnableWrapper(Core::IEnable& target)
{
    auto* wrapper = new CEnabledParamWrapper(target);
    DescribeSetting(wrapper->GetWritableInfo(), 0.0, 1.0, 0.0, kParamTypeBoolean);
    return wrapper;
}

// Makes a value that belongs to the page and not to a setting, such as a "Learn" state or an entry
// of the "All Parameters" row. It starts at its default on each build, so nothing of it outlives
// the page.
CCaptureParam* NewPageParam(double min, double max, double defaultValue, unsigned type)
{
    auto* param = new CCaptureParam();
    DescribeSetting(param->GetWritableInfo(), min, max, defaultValue, type);
    param->SetValue(defaultValue);
    return param;
}

Layout::CLayoutOptions Aligned(int h, int v)
{
    Layout::CLayoutOptions options;
    options.SetHAlign(h);
    options.SetVAlign(v);
    return options;
}

} // namespace

// Stores the references and makes no controls; those come with OnWidgetCreated. The message proxy,
// the settings and the global flag are not owned and must outlive the pane.
CMIDICCSettingsPane::CMIDICCSettingsPane(const CConstMIDICCMessageTimerProxy& lastMessage, CParams params,
                                         Containers::IVector<IMIDICCSetting>& settings,
                                         Core::TValue<bool>* useGlobal)
    : m_lastMessage(lastMessage), m_params(std::move(params)), m_settings(settings), m_useGlobal(useGlobal)
{
    SetHorizontalLineScroll(5);
    SetVerticalLineScroll(20);
}

CMIDICCSettingsPane::~CMIDICCSettingsPane()
{
    // The host is taken out of the pane before Teardown deletes the controls inside it.
    SetContent(nullptr, false);
    Teardown();
}

// The shorter list decides, because a row index is used for both: ten parameters with eight
// settings give eight rows.
int CMIDICCSettingsPane::GetRowCount() const
{
    return std::min(static_cast<int>(m_params.size()), m_settings.GetCount());
}

void CMIDICCSettingsPane::BindEnableToGlobalSetting(GUI::IWidgetBase& widget, CMultipleCaptureParamLink& link)
{
    // Without a global flag the page has no such choice, and its controls stay as they are.
    if (!m_useGlobal)
        return;
    // Adding a target to an enabled, running link writes it at once.
    link.AddTarget(Own(NewEnableWrapper(widget)));
}

bool CMIDICCSettingsPane::OnWidgetCreated(const GUI::IWindowCreateEvent&)
{
    // Clears what an earlier build left, including one that stopped because the host could not be
    // created.
    Teardown();
    GUI::CLightWidgetAdapter& host = GetHost();
    const double firstChannel = m_output ? 1.0 : 0.0;
    // The wrapper wants a non-const pointer, but is given only a getter here. One channel wrapper
    // and one number wrapper serve as the source for the learning links of all rows.
    auto* lastChannel = Own(new CMessageFieldWrapper(const_cast<CConstMIDICCMessageTimerProxy*>(&m_lastMessage),
                                                     &IConstMIDICCMessage::GetChannel,
                                                     &m_lastMessage.GetChangedEvent()));
    DescribeSetting(lastChannel->GetWritableInfo(), firstChannel, 16.0, firstChannel, kParamTypeInteger);
    auto* lastNumber = Own(new CMessageFieldWrapper(const_cast<CConstMIDICCMessageTimerProxy*>(&m_lastMessage),
                                                    &IConstMIDICCMessage::GetNumber,
                                                    &m_lastMessage.GetChangedEvent()));
    DescribeSetting(lastNumber->GetWritableInfo(), 0.0, 127.0, 0.0, kParamTypeInteger);

    // The links are held by pointer, so the references returned here stay valid while the vector
    // grows.
    auto newLink = [&]() -> CMultipleCaptureParamLink& {
        m_multipleLinks.push_back(std::make_unique<CMultipleCaptureParamLink>());
        return *m_multipleLinks.back();
    };
    // Each row's "Learn" is added to this link as source and as target. When the one in row 2 goes
    // on, the zero from AlwaysZero reaches the others and switches them off.
    CMultipleCaptureParamLink& exclusivity = newLink();
    exclusivity.SetMuxFunction(&AlwaysZero);
    exclusivity.SetModifyOnly(true);
    exclusivity.SetEnabled(true);
    CMultipleCaptureParamLink& useGlobalLink = newLink();
    useGlobalLink.SetEnabled(true);
    // Reversed: while "Use global setting" is on, its 1 arrives at the enable wrappers as 0 and
    // greys the controls out.
    useGlobalLink.SetReverse(true);
    // Makes the links of the "All Parameters" row. Their sources start at defaults that have
    // nothing to do with the stored settings, so a write on adding a target would overwrite the
    // settings just by opening the page. Modify-only is therefore set before any target is added.
    auto holding = [&]() -> CMultipleCaptureParamLink& {
        CMultipleCaptureParamLink& link = newLink();
        link.SetModifyOnly(true);
        link.SetEnabled(true);
        return link;
    };

    if (!host.Create(this))
        return false;
    // The host and its controls stay hidden until everything has its final place, and are shown
    // together at the end.
    host.SetVisible(false);


    // Clones, so that the changes of weight and slant do not touch the shared default font. The
    // italic font is cloned from the bold one and is therefore both.
    std::unique_ptr<Graphics::IFont> normalFont(Graphics::GetDefaultFont()->Clone());
    std::unique_ptr<Graphics::IFont> boldFont(Graphics::GetDefaultFont()->Clone());
    boldFont->GetDescription().SetWeight(Graphics::kFontWeightBoldValue);
    std::unique_ptr<Graphics::IFont> italicFont(boldFont->Clone());
    italicFont->GetDescription().SetItalic(true);

    // The layout lives only for this call: the positions are worked out once, at Relayout, and are
    // not kept up afterwards.
    GUI::CWidgetLayoutCell column(host, 15, 5, 15, Layout::kVertical);
    column.SetFitWidth(true);
    column.SetFitHeight(true);

    // The host's root owns the label; m_labels merely points to it and is emptied at Teardown.
    auto makeLabel = [&](const char* text, const Graphics::IFont& font) {
        auto* label = new CTextLightWidget(true, true);
        label->drawer.SetFont(font);
        label->text.SetValue(text);
        host.GetRootLightWidget()->AddChild(label, 1, nullptr);
        m_labels.push_back(label);
        return new GUI::CLightWidgetLayoutCell(*label, 0, 0, 0, Layout::kVertical);
    };
    // The pane takes ownership first, then creates the control hidden in the host. A width or
    // height of 0 keeps the control's own size. A name enters the control for GetControl, with row
    // -1 for "All Parameters"; the name is kept as a pointer, so it must be a literal or live as
    // long as the page.
    auto makeNative = [&](GUI::CWidget* widget, int row, const char* name, int width, int height) {
        m_nativeControls.emplace_back(widget);
        if (width > 0 && height > 0)
            widget->SetSize(Core::C2DSize(width, height));
        widget->Create(&host);
        widget->SetVisible(false);
        if (name)
            m_controls.push_back({row, name, widget});
        return new GUI::CWidgetLayoutCell(*widget);
    };
    auto checkBox = [&](DataModel::ICaptureParam* value, int row, const char* name) {
        auto* box = new DataModel::GUIWidgets::CGUISysParamCheckBox(value);
        return std::make_pair(box, makeNative(box, row, name, 0, 0));
    };
    auto editBox = [&](DataModel::ICaptureParam* value, int row, const char* name) {
        auto* box = new DataModel::GUIWidgets::CGUISysParamTextEditBox(value);
        box->GetControl().GetDataToText().SetTemplate("{value}");
        return std::make_pair(box, makeNative(box, row, name, 30, 20));
    };
    auto dropDown = [&](DataModel::ICaptureParam* value, int row) {
        auto* list = new DataModel::GUIWidgets::CGUISysParamDropDownList(value, false);
        list->SetFont(*normalFont);
        GUI::CWidgetLayoutCell* cell = makeNative(list, row, "curve", 72, 22);
        // Items can be added only once the native list exists, which makeNative has seen to unless
        // the creation failed.
        if (list->GetNativeHandle())
        {
            // The output page lists the curves the other way round; the
            // position is still the curve written.
            for (int i = 0; i < kCurveCount; ++i)
                list->AddItem(kCurveNames[m_output ? kCurveCount - 1 - i : i]);
            list->Update();
        }
        return std::make_pair(list, cell);
    };

    // Use global setting, then send MIDI (input only).
    if (m_useGlobal)
    {
        auto* value = Own(NewBoolValueParam(m_useGlobal, 0.0));
        auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kHorizontal);
        // This box is not bound to the global link: once ticked it would be disabled and could not
        // be cleared again.
        auto [box, cell] = checkBox(value, -2, nullptr);
        m_useGlobalBox = box;
        row->AddCell(cell, Layout::CLayoutOptions(), true);
        row->AddCell(makeLabel("Use global setting", *normalFont), Layout::CLayoutOptions(), true);
        column.AddCell(row, Aligned(Core::Align::kLeft, Core::Align::kTop), true);
        // The source is in place before the first control is bound, so controls added from here on
        // take the present state of the flag.
        useGlobalLink.AddSource(value);
    }
    if (m_sendMIDI && !m_output)
    {
        auto* value = Own(NewBoolValueParam(m_sendMIDI, 0.0));
        auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kHorizontal);
        auto [box, cell] = checkBox(value, -2, nullptr);
        m_sendMIDIBox = box;
        row->AddCell(cell, Layout::CLayoutOptions(), true);
        row->AddCell(makeLabel("Send MIDI events when parameters values change", *normalFont),
                     Layout::CLayoutOptions(), true);
        column.AddCell(row, Aligned(Core::Align::kLeft, Core::Align::kTop), true);
        BindEnableToGlobalSetting(*box, useGlobalLink);
    }

    // Cells fill a row from left to right, so the caption row and the parameter rows must add the
    // same number: twelve on the output page, eleven on the input page. An empty cell keeps the
    // later ones in their columns.
    auto* table = new Layout::CTableLayoutCell(0, 0, 0, 0, 10, 5);
    column.AddCell(table, Layout::CLayoutOptions(), true);
    const Layout::CLayoutOptions top = Aligned(Core::Align::kHCenter, Core::Align::kTop);
    auto emptyCell = [&]() { table->AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical), top, true); };
    auto header = [&](const char* upper, const char* lower, bool lowerBold) {
        auto* cell = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical);
        cell->AddCell(makeLabel(upper, *boldFont), Aligned(Core::Align::kHCenter, Core::Align::kTop), true);
        cell->AddCell(makeLabel(lower, lowerBold ? *boldFont : *normalFont),
                      Aligned(Core::Align::kHCenter, Core::Align::kTop), true);
        table->AddCell(cell, top, true);
    };

    table->AddRow(Layout::CTableLayoutCell::CRowOptions());
    table->AddCell(makeLabel("Parameter Name", *boldFont), top, true);
    emptyCell();
    if (m_output)
        header("Enable", "Autom.", true);
    header("Enable", "MIDI", true);
    header("Channel", m_output ? "(1-16)" : "(0-16)", false);
    header("CC", "(0-127)", false);
    // These three stand above "Learn" and the two empty cells after it.
    for (int i = 0; i < 3; ++i)
        emptyCell();
    header("Control", "Response", true);
    header("Control", "Min", true);
    header("Control", "Max", true);

    // The first of these two rows gets no cells; the second takes the "All Parameters" controls.
    table->AddRow(Layout::CTableLayoutCell::CRowOptions());
    table->AddRow(Layout::CTableLayoutCell::CRowOptions());
    const Layout::CLayoutOptions left = Aligned(Core::Align::kLeft, Core::Align::kTop);
    table->AddCell(makeLabel("All Parameters ", *italicFont), left, true);
    emptyCell();
    // Puts a control into the table and makes it follow "Use global setting" in one step, so that
    // neither is forgotten for a new column.
    auto addBound = [&](std::pair<GUI::CWidget*, GUI::CWidgetLayoutCell*> control) {
        table->AddCell(control.second, top, true);
        BindEnableToGlobalSetting(*control.first, useGlobalLink);
    };
    // Stays null on the input page; the parameter rows test it to decide whether they have an
    // automation column.
    CMultipleCaptureParamLink* allAutomation = nullptr;
    if (m_output)
    {
        auto* all = Own(NewPageParam(0.0, 1.0, 0.0, kParamTypeBoolean));
        allAutomation = &holding();
        allAutomation->AddSource(all);
        addBound(checkBox(all, -1, "automation"));
    }
    auto* allMIDI = Own(NewPageParam(0.0, 1.0, 0.0, kParamTypeBoolean));
    CMultipleCaptureParamLink& allMIDILink = holding();
    allMIDILink.AddSource(allMIDI);
    addBound(checkBox(allMIDI, -1, "midi"));
    auto* allChannel = Own(NewPageParam(firstChannel, 16.0, firstChannel, kParamTypeInteger));
    CMultipleCaptureParamLink& allChannelLink = holding();
    allChannelLink.AddSource(allChannel);
    addBound(editBox(allChannel, -1, "channel"));
    // These skip the controller number, "Learn" and the two empty cells, as none of them can be
    // set for all rows at once. The row ends with the curve and has no range fields.
    for (int i = 0; i < 4; ++i)
        emptyCell();
    // Thirteen curves, 0 to 12; the default 6 is "Linear" on both pages.
    auto* allCurve = Own(NewPageParam(0.0, 12.0, 6.0, kParamTypeInteger));
    auto* allCurveMirror = Own(new CParamMirrorWrapper(*allCurve));
    CMultipleCaptureParamLink& allCurveLink = holding();
    allCurveLink.AddSource(allCurveMirror);
    addBound(dropDown(allCurve, -1));

    // A spacing row.
    table->AddRow(Layout::CTableLayoutCell::CRowOptions());
    {
        auto* gap = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical);
        gap->SetFixedSize(Core::C2DSize(1, 5));
        table->AddCell(gap, top, true);
    }

    std::unique_ptr<GUI::CCursor> cursor(GUI::CCursor::CreateSystemCursor(GUI::kCursorSizeV));
    const int rows = GetRowCount();
    for (int i = 0; i < rows; ++i)
    {
        // The same index picks the setting and the parameter, which is within both lists because
        // of GetRowCount.
        IMIDICCSetting& setting = m_settings.GetItem(i);
        const IConstParamInfo& param = *m_params[i];
        table->AddRow(Layout::CTableLayoutCell::CRowOptions());

        auto* channel = Own(NewMIDICCInteger(&setting, &IMIDICCSetting::GetChannel, &IMIDICCSetting::SetChannel,
                                             firstChannel, 16.0, firstChannel));
        auto* number =
            Own(NewMIDICCInteger(&setting, &IMIDICCSetting::GetNumber, &IMIDICCSetting::SetNumber, 0.0, 127.0, 65.0));
        // These two links copy the last message's channel and number into this row's setting. With
        // "Learn" on, a message on channel 3 for controller 74 sets the row to 3 and 74.
        m_links.push_back(std::make_unique<CCaptureParamLink>(lastChannel, channel));
        CCaptureParamLink& channelLearn = *m_links.back();
        m_links.push_back(std::make_unique<CCaptureParamLink>(lastNumber, number));
        CCaptureParamLink& numberLearn = *m_links.back();
        // The wrappers turn the enabled state of the two learning links into values, so that
        // rowLearn can drive them like any parameter.
        auto* channelLearnOn = Own(NewEnableWrapper(channelLearn));
        auto* numberLearnOn = Own(NewEnableWrapper(numberLearn));

        table->AddCell(makeLabel(param.GetName(), *normalFont), left, true);
        emptyCell();
        if (allAutomation)
        {
            auto* automation = Own(NewMIDICCSwitch(&setting, &IMIDICCSetting::IsAutomationEnabled,
                                                   &IMIDICCSetting::SetAutomationEnabled));
            allAutomation->AddTarget(automation);
            addBound(checkBox(automation, i, "automation"));
        }
        auto* midi = Own(NewMIDICCSwitch(&setting, &IMIDICCSetting::IsMidiEnabled, &IMIDICCSetting::SetMidiEnabled));
        allMIDILink.AddTarget(midi);
        addBound(checkBox(midi, i, "midi"));
        // The row's channel wrapper is shared by the edit box, the learning link and the "All
        // Parameters" link, so a change from any of them goes through one object. The controller
        // number has no link to the "All Parameters" row.
        allChannelLink.AddTarget(channel);
        addBound(editBox(channel, i, "channel"));
        addBound(editBox(number, i, "number"));

        // A row's "Learn" belongs to the page and starts at 0, so no row is learning when the page
        // opens.
        auto* learn = Own(NewPageParam(0.0, 1.0, 0.0, kParamTypeBoolean));
        exclusivity.AddSource(learn);
        exclusivity.AddTarget(learn);
        // Carries the row's "Learn" to both learning links, which therefore go on and off
        // together. It is enabled after its source and both targets are in.
        CMultipleCaptureParamLink& rowLearn = newLink();
        rowLearn.AddSource(learn);
        rowLearn.AddTarget(channelLearnOn);
        rowLearn.AddTarget(numberLearnOn);
        rowLearn.SetEnabled(true);
        {
            auto* box = new DataModel::GUIWidgets::CGUISysParamCheckBox(learn);
            // The check box looks like a button that stays pressed, which shows the row that is
            // learning.
            box->SetPushLike(true);
            box->SetText("Learn");
            addBound({box, makeNative(box, i, "learn", 60, 25)});
        }
        emptyCell();
        emptyCell();
        auto* curve = Own(NewMIDICCCurve(&setting));
        allCurveLink.AddTarget(curve);
        addBound(dropDown(curve, i));

        // The minimum comes first, to match the order of the captions.
        for (const bool maximum : {false, true})
        {
            auto* end = Own(NewMIDICCRangeEnd(&setting, param, maximum));
            // The field is named after its end and its parameter, "Min Cutoff" for instance. A
            // null parameter name adds nothing, as a std::string must not be given null.
            std::string name = maximum ? "Max " : "Min ";
            name += param.GetName() ? param.GetName() : "";
            end->GetWritableInfo().SetName(name.c_str());
            auto* text = new DataModel::GUIWidgets::CGUIParamTextControl(end, &GetTimerProvider(), true, false);
            DataModel::Objects::CParamDataToText& format = text->GetViewer().GetDataToText();
            const char* unit = param.GetUnit();
            // Without a unit the template drops the space as well, so that the text does not end
            // in a blank.
            format.SetTemplate(unit && *unit ? "{text_value} {unit}" : "{text_value}");
            format.GetValueToText().SetUseSIPrefixes(true);
            Graphics::CTextDrawer& drawer = text->GetTextGraphics().GetDrawer();
            drawer.SetFont(*normalFont);
            Graphics::STextOptions options;
            options.flags = Graphics::STextOptions::kSingleLine;
            options.verticalAlignment = 1;
            options.horizontalAlignment = 2;
            options.angle = 0.0;
            drawer.SetTextOptions(options);
            drawer.SetFitFlagsHV(false, true);
            text->SetSize(Core::C2DSize(70, text->GetSize().GetHeight()));
            text->SetPixelRange(100);
            text->SetCursor(cursor.get());
            // The range field is drawn in the host and is no native control. It belongs to the
            // root and is not entered for GetControl, and its enabled state is bound separately
            // below instead of through addBound.
            host.GetRootLightWidget()->AddChild(text, 1, nullptr);
            table->AddCell(new GUI::CLightWidgetLayoutCell(*text, 0, 0, 0, Layout::kVertical), top, true);
            // The light widget's enabled state follows "Use global setting" too.
            if (m_useGlobal)
                useGlobalLink.AddTarget(Own(NewEnableWrapper(*text)));
        }
    }

    // Order matters: the column's size is known after the layout, the host takes that size, and
    // only then does it become the content to be scrolled.
    column.Relayout();
    host.SetSize(column.GetSize());
    SetContent(&host, false);
    SetHasHorizontalScroller(true);
    SetHasVerticalScroller(true);
    for (auto& control : m_nativeControls)
        control->SetVisible(true);
    host.SetVisible(true);
    return true;
}

void CMIDICCSettingsPane::OnWidgetDestroying()
{
    Teardown();
}

// Runs before a build, when the window goes and in the destructor, so it must be harmless when
// there is nothing left. Links go first because they point at the wrappers, then the controls that
// show those wrappers, and the wrappers last.
void CMIDICCSettingsPane::Teardown()
{
    // The links are cut from both sides before one is deleted, so that taking the page apart
    // cannot send a last value into a setting.
    for (auto& link : m_links)
    {
        link->SetSource(nullptr);
        link->SetTarget(nullptr);
    }
    for (auto& link : m_multipleLinks)
    {
        link->DisconnectAll();
        link->Disconnect();
    }
    m_links.clear();
    m_multipleLinks.clear();
    m_controls.clear();
    // These two point at controls owned by m_nativeControls and would dangle after the clear
    // below.
    m_useGlobalBox = nullptr;
    m_sendMIDIBox = nullptr;
    m_nativeControls.clear();
    // The labels and range fields belong to the root.
    GetHost().ReleaseCapture();
    m_labels.clear();
    // Last, because the controls and links removed above were given plain pointers to these
    // objects.
    m_ownedObjects.clear();
}

// Row -1 is the "All Parameters" row and parameter rows count from 0, so GetControl(-1, "curve")
// finds the common curve list. The result is null for an unknown name, for a column the page does
// not have and while the page is not built. The pane keeps ownership, and the pointer ends with
// the next Teardown.
GUI::CWidget* CMIDICCSettingsPane::GetControl(int row, const char* column) const
{
    for (const SControl& control : m_controls)
        if (control.row == row && std::strcmp(control.column, column) == 0)
            return control.widget;
    return nullptr;
}

// Returns copies in the order the labels were made, with a null text as an empty string. The range
// fields are not labels and do not appear here.
std::vector<std::string> CMIDICCSettingsPane::GetShownLabels() const
{
    std::vector<std::string> labels;
    for (CTextLightWidget* label : m_labels)
        labels.emplace_back(label->text.GetValue() ? label->text.GetValue() : "");
    return labels;
}

} // namespace Orrin::Audio::Plugin
