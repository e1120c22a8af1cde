/*
 * Builds and tears down the content of a set-up window. A derived dialog registers its fields with
 * AddField before the window is created; OnCreate then makes a pane, puts the light-widget host in
 * it and hands a CBuilder to the derived dialog for the two rows. The builder looks fields up by
 * identifier and binds new controls to them, while Attach ties their gestures to one shared set of
 * listeners. ReleaseControls undoes this when a window is rebuilt or destroyed, and the fields
 * stay in the model for the next build.
 */
#include "plugin_gui/dialogs/setup_dialog_base.h"

#include "datamodel/wrappers/find_typed_object.h"
#include "graphics/color_drawer.h"
#include "graphics/default_fonts.h"
#include "graphics/font_description.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "gui/cursor.h"
#include "gui/cursor_type.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/light_widget_layout_cell.h"
#include "gui/layout/table_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "gui/text_light_widget.h"
#include "widgets/gui_param_text_control.h"
#include "widgets/gui_sys_edit_boxes.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::Audio::Plugin {

using GUI::Private::Selector;
using GUI::LightWidgets::CTextLightWidget;

namespace {

constexpr int kControlBackgroundColor = 3;

} // namespace

// The plain view over the window's content view that holds the host: the
// window's content area follows its size.
class CSetupDialogBase::CContentPane : public GUI::CWidget
{
public:
    bool DoCreate(GUI::IWidget* parent) override { return CreateNSView(parent); }
    // OnCreate has only the native content view and no IWidget parent, so it creates the pane
    // through this method and not through DoCreate.
    bool CreateInView(id view) { return CreateNSViewIn(view); }
};

// The qualified call fetches the window's own handler. This class's override returns the dialog
// itself, which would give the events target itself as its next handler.
CSetupDialogBase::CSetupDialogBase(Core::ICapture& capture, Core::IEnable* learner)
    : CWidgetEventsTarget(CWindow::GetEventsHandler()), m_learner(learner),
      m_model(std::make_unique<AppEngine::CSkinModel>(&GetTimerProvider(), &GetThreadInvoker(), nullptr, nullptr)),
      m_host(new GUI::LightWidgets::CGraphicsLightWidget(
                 new Graphics::CColorDrawer(GUI::ColorFromRGB(GUI::GetSystemColor(kControlBackgroundColor)), true),
                 1),
             1),
      m_capture(capture), m_beginCommand(&Core::ICapture::BeginCapture, &capture),
      m_endCommand(&Core::ICapture::EndCapture, &capture),
      m_notifyCommand(&Core::CEventProvider::Notify, &m_changedEvent)
{
}

// Does not wait for the posted deletion: that command runs on this object, so the retired controls
// are deleted here. The window gives up the pane before the pane is destroyed.
CSetupDialogBase::~CSetupDialogBase()
{
    m_model->Disconnect();
    ReleaseControls();
    m_retiredControls.clear();
    // The native window goes before the controls' views and the host.
    Close();
    SetContent(nullptr, false);
    m_pane.reset();
}

// The identifier is the key the builder's Add methods search for, so a field has to be registered
// before the window is created.
void CSetupDialogBase::AddField(const char* id,
                                DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>* field)
{
    m_model->AddParam(id, field, nullptr, 1);
}

bool CSetupDialogBase::OnCreate(const GUI::IWindowCreateEvent& event)
{
    SetCloseOnEscape(true);
    if (!CWidgetEventsTarget::OnCreate(event))
        return false;
    // The member still holds the title of an earlier window; emptying it lets a MakeTitle that
    // appends start afresh.
    m_title.Set("");
    MakeTitle(m_title);
    SetTitle(m_title.GetString());
    id window = GetNativeHandle();
    id contentView = window ? objc_msgSend<id>(window, Selector("contentView")) : nil;
    if (!contentView)
        return false;

    // A window built again starts from nothing.
    ReleaseControls();
    // The next assignment deletes the old pane, so the window has to let go of it first.
    SetContent(nullptr, false);
    m_pane = std::make_unique<CContentPane>();
    if (!m_pane->CreateInView(contentView) || !m_host.Create(m_pane.get()))
        return false;

    // The cells live for this build only: the controls keep the places and
    // sizes one pass gives them.
    GUI::CWidgetLayoutCell outer(*m_pane, 0, 0, 0, Layout::kVertical);
    outer.SetFitWidth(true);
    outer.SetFitHeight(true);
    auto* hostCell = new GUI::CWidgetLayoutCell(m_host, 10, 10, 0, Layout::kVertical);
    hostCell->SetFitWidth(true);
    hostCell->SetFitHeight(true);
    outer.AddCell(hostCell, Layout::CLayoutOptions(), true);
    auto* table = new Layout::CTableLayoutCell(0, 0, 0, 0, 10, 5);
    hostCell->AddCell(table, Layout::CLayoutOptions(), true);
    {
        CBuilder builder(*this, *table);
        builder.StartRow();
        AddHeaderRow(builder);
        // Both rows share one counter. Four AddHeader calls and one AddEmptyCell give 5 header
        // cells, then the count restarts at 0 for the controls.
        m_headerCells = m_cellCount;
        m_cellCount = 0;
        builder.StartRow();
        AddControlRow(builder);
        m_controlCells = m_cellCount;
        m_cellCount = 0;
    }
    // Has to run while the cells are in scope and before SetContent, so that the pane already has
    // its final size when the window takes it.
    outer.Relayout();
    SetContent(m_pane.get(), false);
    return true;
}

void CSetupDialogBase::OnDestroy(const GUI::IEvent& event)
{
    ReleaseControls();
    CWidgetEventsTarget::OnDestroy(event);
}

// The captures are kept as raw pointers into the controls, so they must be detached before those
// controls are deleted. All controls share the same three listeners, and nothing here counts
// overlapping gestures: two begins call BeginCapture twice.
void CSetupDialogBase::Attach(Core::IConstCapture& capture)
{
    capture.GetBeginCaptureEvent().AddListener(&m_beginCommand);
    capture.GetBeginCaptureEvent().AddListener(&m_notifyCommand);
    capture.GetEndCaptureEvent().AddListener(&m_endCommand);
    m_attachedCaptures.push_back(&capture);
}

void CSetupDialogBase::DisconnectCaptureEvents()
{
    for (Core::IConstCapture* capture : m_attachedCaptures)
    {
        capture->GetBeginCaptureEvent().RemoveListener(&m_beginCommand);
        capture->GetBeginCaptureEvent().RemoveListener(&m_notifyCommand);
        capture->GetEndCaptureEvent().RemoveListener(&m_endCommand);
    }
    m_attachedCaptures.clear();
}

// May run more than once for a window: with both lists empty, the loops do nothing and no deletion
// is posted. The listeners come off first because the captures belong to the controls that are
// about to go.
void CSetupDialogBase::ReleaseControls()
{
    m_learner->SetEnabled(false);
    DisconnectCaptureEvents();
    // Also deletes the labels and range fields, which the root owns.
    m_host.ReleaseCapture();
    // The destruction may come from inside a control's own event (Escape in
    // an edit box closes the window), so the controls go once it returned.
    // A gesture a control still holds ends with it.
    if (m_nativeControls.empty())
        return;
    for (auto& control : m_nativeControls)
        m_retiredControls.push_back(std::move(control));
    m_nativeControls.clear();
    // One pending command is enough for several releases. If two windows retire controls before it
    // runs, the single run deletes both sets.
    if (!m_deletionPosted)
        m_deletionPosted = GetThreadInvoker().InvokeAsync(
            new Core::TCommand<CSetupDialogBase>(&CSetupDialogBase::DeleteRetiredControls, this), true);
}

void CSetupDialogBase::DeleteRetiredControls()
{
    // Cleared before the deletion, so that a release arriving during it can post a new command.
    m_deletionPosted = false;
    m_retiredControls.clear();
}

CSetupDialogBase::CBuilder::CBuilder(CSetupDialogBase& dialog, Layout::CTableLayoutCell& table)
    : m_dialog(dialog), m_table(table), m_normalFont(Graphics::GetDefaultFont()->Clone()),
      m_boldFont(Graphics::GetDefaultFont()->Clone())
{
    // Changes the weight of a clone; set on the default font itself, it would affect other users
    // of that font.
    m_boldFont->GetDescription().SetWeight(Graphics::kFontWeightBoldValue);
}

CSetupDialogBase::CBuilder::~CBuilder() = default;

// Cells go into the row started last. OnCreate calls this before each hook, so derived dialogs
// only add cells.
void CSetupDialogBase::CBuilder::StartRow()
{
    m_table.AddRow(Layout::CTableLayoutCell::CRowOptions());
    ++m_rows;
}

CTextLightWidget* CSetupDialogBase::CBuilder::MakeLabel(const char* text, bool bold, bool transparent)
{
    auto* label = new CTextLightWidget(transparent, true);
    label->drawer.SetFont(bold ? *m_boldFont : *m_normalFont);
    label->text.SetValue(text);
    m_dialog.m_host.GetRootLightWidget()->AddChild(label, 1, nullptr);
    return label;
}

// Both labels sit in one vertical group, so a header fills one column and counts as one cell, with
// or without the lower label.
void CSetupDialogBase::CBuilder::AddHeader(const char* upper, const char* lower, bool lowerBold,
                                           bool lowerTransparent)
{
    auto* cell = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical);
    CTextLightWidget* top = MakeLabel(upper, true, false);
    cell->AddCell(new GUI::CLightWidgetLayoutCell(*top, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(), true);
    if (lower)
    {
        CTextLightWidget* bottom = MakeLabel(lower, lowerBold, lowerTransparent);
        cell->AddCell(new GUI::CLightWidgetLayoutCell(*bottom, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(),
                      true);
    }
    m_table.AddCell(cell, Layout::CLayoutOptions(), true);
    ++m_dialog.m_cellCount;
}

// Keeps the columns aligned: an empty third cell leaves the fourth control under the fourth
// header.
void CSetupDialogBase::CBuilder::AddEmptyCell()
{
    m_table.AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(), true);
    ++m_dialog.m_cellCount;
}

// Gives null when the model has no dictionary or no matching parameter. The calling Add method
// then adds neither control nor cell, and later controls in that row move one column left.
DataModel::ICaptureParam* CSetupDialogBase::CBuilder::Find(const char* id)
{
    const AppEngine::CAppObjectsDictionary* objects = m_dialog.m_model->GetAllObjects();
    return objects ? AppEngine::FindTypedObject<DataModel::ICaptureParam>(*objects, id, true) : nullptr;
}

// A control that cannot be created is deleted on return, leaving no cell, count or listener
// behind. Moving the pointer into the list does not move the control, so the references held by
// the cell and the capture list stay valid.
void CSetupDialogBase::CBuilder::AddNative(std::unique_ptr<GUI::CWidget> control, Core::IConstCapture& capture,
                                           int width, int height)
{
    // Both must be positive: a width of 80 with a height of 0 leaves the control's own size.
    if (width > 0 && height > 0)
        control->SetSize(Core::C2DSize(width, height));
    if (!control->Create(&m_dialog.m_host))
        return;
    m_table.AddCell(new GUI::CWidgetLayoutCell(*control), Layout::CLayoutOptions(), true);
    ++m_dialog.m_cellCount;
    m_dialog.Attach(capture);
    m_dialog.m_nativeControls.push_back(std::move(control));
}

void CSetupDialogBase::CBuilder::AddCheckBox(const char* id, const char* title, bool pushLike, int width, int height)
{
    DataModel::ICaptureParam* field = Find(id);
    if (!field)
        return;
    auto box = std::make_unique<DataModel::GUIWidgets::CGUISysParamCheckBox>(field);
    if (pushLike)
        box->SetPushLike(true);
    // Taken before the call because the box is moved into it; the order in which arguments are
    // evaluated is not fixed, so reading the box there could find it empty.
    Core::IConstCapture& capture = box->GetControl();
    if (title)
        box->SetText(title);
    AddNative(std::move(box), capture, width, height);
}

void CSetupDialogBase::CBuilder::AddEditBox(const char* id, int width, int height)
{
    DataModel::ICaptureParam* field = Find(id);
    if (!field)
        return;
    auto box = std::make_unique<DataModel::GUIWidgets::CGUISysParamTextEditBox>(field);
    // Only the value is shown, without a unit.
    box->GetControl().GetDataToText().SetTemplate("{value}");
    Core::IConstCapture& capture = box->GetControl();
    AddNative(std::move(box), capture, width, height);
}

void CSetupDialogBase::CBuilder::AddDropDownList(const char* id, const char* const* items, int count, int width,
                                                 int height)
{
    DataModel::ICaptureParam* field = Find(id);
    if (!field)
        return;
    auto list = std::make_unique<DataModel::GUIWidgets::CGUISysParamDropDownList>(field, false);
    list->SetFont(*m_normalFont);
    auto* raw = list.get();
    Core::IConstCapture& capture = list->GetControl();
    AddNative(std::move(list), capture, width, height);
    if (!raw->GetNativeHandle())
        return;
    // Reads items[0] to items[count - 1], so the array needs at least count entries. A field
    // ranging from 0 to 12 takes 13 items.
    for (int i = 0; i < count; ++i)
        raw->AddItem(items[i]);
    raw->Update();
}

// Drawn by the host and owned by its root, so this field does not appear among the native
// controls, though its gestures are attached in the same way.
void CSetupDialogBase::CBuilder::AddRangeField(const char* id, const char* unit, int width, int height)
{
    DataModel::ICaptureParam* field = Find(id);
    if (!field)
        return;
    auto* text = new DataModel::GUIWidgets::CGUIParamTextControl(field, &m_dialog.GetTimerProvider(), true, false);
    DataModel::Objects::CParamDataToText& format = text->GetViewer().GetDataToText();
    // The argument only selects the template; its text is not passed on. Null or "" also drops the
    // space after the value.
    format.SetTemplate(unit && *unit ? "{text_value} {unit}" : "{text_value}");
    format.GetValueToText().SetUseSIPrefixes(true);
    Graphics::CTextDrawer& drawer = text->GetTextGraphics().GetDrawer();
    drawer.SetFont(*m_normalFont);
    Graphics::STextOptions options;
    options.flags = Graphics::STextOptions::kSingleLine;
    options.verticalAlignment = 1;
    options.horizontalAlignment = 2;
    options.angle = 0.0;
    drawer.SetTextOptions(options);
    drawer.SetFitFlagsHV(false, true);
    text->SetSize(Core::C2DSize(width, height));
    text->SetPixelRange(100);
    std::unique_ptr<GUI::CCursor> cursor(GUI::CCursor::CreateSystemCursor(GUI::kCursorSizeV));
    text->SetCursor(cursor.get());
    m_dialog.m_host.GetRootLightWidget()->AddChild(text, 1, nullptr);
    m_table.AddCell(new GUI::CLightWidgetLayoutCell(*text, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(),
                    true);
    ++m_dialog.m_cellCount;
    m_dialog.Attach(text->GetControl());
}

} // namespace Orrin::Audio::Plugin
