/*
 * Shows the general settings as rows of native controls and text labels, each control tied to a
 * working value handed in. The constructor makes the wrappers and controls for the values that are
 * present, OnWidgetCreated lays them out in the host, and OnWidgetDestroying undoes the links so
 * that the pane can be built again. A reversed link carries the "Use global skin" value to the
 * enabled state of the skin controls. Links point at wrappers without owning them, so they must be
 * disconnected before the wrappers go.
 */
#include "plugin_gui/dialogs/general_settings_pane.h"

#include <filesystem>
#include <system_error>

#include "core/align.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/light_widget_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/macos/dialogs/file_dialog.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr int kSkinPathWidth = 500;
constexpr int kSkinPathHeight = 20;
constexpr int kRefreshRateWidth = 35;

// Only a regular file is offered as the panel's starting point: a folder or
// a device named in the working path is not a skin.
bool IsExistingFile(const char* path)
{
    // The overload with an error code reports failure by its result, so an unreadable path counts
    // as no file and throws nothing. A null or empty path is turned down before the file system is
    // asked.
    std::error_code error;
    return path && *path && std::filesystem::is_regular_file(path, error);
}

Layout::CLayoutOptions LeftAligned()
{
    Layout::CLayoutOptions options;
    options.SetHAlign(Core::Align::kLeft);
    return options;
}

} // namespace

CGeneralSettingsPane::CGeneralSettingsPane(DataModel::CCaptureText& skinPath, Core::TValue<bool>* useGlobalSkin,
                                           Core::TValue<double>* refreshRate)
    : m_skinPath(skinPath), m_skinPathBox(&skinPath)
{
    m_skinPathLabel.text.SetValue("Skin file path:");
    m_useGlobalSkinLabel.text.SetValue("Use global skin");
    m_refreshRateLabel.text.SetValue("Output data refresh rate:");
    m_hertzLabel.text.SetValue("Hz");
    m_browse.GetClickedEvent().AddListener(&m_browseCommand);
    if (useGlobalSkin)
    {
        m_useGlobalSkinLink = std::make_unique<DataModel::Objects::CMultipleCaptureParamLink>();
        m_useGlobalSkinLink->SetEnabled(true);
        // Reversed, so that a ticked box (1) writes 0 to the enable wrappers and an empty box
        // writes 1.
        m_useGlobalSkinLink->SetReverse(true);
        m_useGlobalSkin.reset(NewBoolValueParam(useGlobalSkin, 0.0));
        m_useGlobalSkinLink->AddSource(m_useGlobalSkin.get());
        m_useGlobalSkinBox = std::make_unique<DataModel::GUIWidgets::CGUISysParamCheckBox>(m_useGlobalSkin.get());
    }
    if (refreshRate)
    {
        m_refreshRate.reset(NewDoubleValueParam(refreshRate, kMinRefreshRate, kMaxRefreshRate, kDefaultRefreshRate,
                                                DataModel::Objects::kParamTypeContinuous));
        m_refreshRate->GetWritableInfo().SetUnit("Hz");
        m_refreshRateBox = std::make_unique<DataModel::GUIWidgets::CGUISysParamTextEditBox>(m_refreshRate.get());
        DataModel::Objects::CParamDataToText& format = m_refreshRateBox->GetControl().GetDataToText();
        // Only the text is rounded: a rate of 59.6 shows as 60. The template leaves the unit out
        // because a label next to the box shows "Hz".
        format.GetValueToText().SetFormat("%.0f");
        format.SetTemplate("{value}");
    }
}

CGeneralSettingsPane::~CGeneralSettingsPane()
{
    // The host is taken out of the pane first, so that the pane no longer shows it while its
    // controls go.
    SetContent(nullptr, false);
    // The command is declared after the button and so is destroyed before it; the button must not
    // keep a listener that is gone.
    m_browse.GetClickedEvent().RemoveListener(&m_browseCommand);
    OnWidgetDestroying();
    // The link before the wrapper it listens to.
    m_useGlobalSkinLink.reset();
    // Each box goes before the wrapper it shows, since it was given only a pointer to it.
    m_useGlobalSkinBox.reset();
    m_useGlobalSkin.reset();
    m_refreshRateBox.reset();
    m_refreshRate.reset();
}

bool CGeneralSettingsPane::OnWidgetCreated(const GUI::IWindowCreateEvent&)
{
    // The host must exist before any child is created in it, so a failure here ends the build.
    GUI::CLightWidgetAdapter& host = GetHost();
    if (!host.Create(this))
        return false;
    SetContent(&host, false);

    GUI::CWidgetLayoutCell column(host, 15, 5, 5, Layout::kVertical);
    column.SetFitWidth(true);
    column.SetFitHeight(true);
    auto addLabel = [&](Layout::IGroupLayoutCell& group, GUI::LightWidgets::CTextLightWidget& label) {
        ShowLabel(label);
        group.AddCell(new GUI::CLightWidgetLayoutCell(label, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(),
                      true);
    };
    // The native control is created inside the host before it gets its layout cell.
    auto addNative = [&](Layout::IGroupLayoutCell& group, GUI::CWidget& widget) {
        widget.Create(&host);
        group.AddCell(new GUI::CWidgetLayoutCell(widget), Layout::CLayoutOptions(), true);
    };

    // A torn-down link has let go of its source too.
    if (m_useGlobalSkinLink && m_useGlobalSkinLink->GetSources().empty())
        m_useGlobalSkinLink->AddSource(m_useGlobalSkin.get());
    if (m_useGlobalSkinBox)
    {
        auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kHorizontal);
        addNative(*row, *m_useGlobalSkinBox);
        addLabel(*row, m_useGlobalSkinLabel);
        column.AddCell(row, LeftAligned(), true);
    }
    if (m_skinSelection)
    {
        column.AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVertical), Layout::CLayoutOptions(), true);
        ShowLabel(m_skinPathLabel);
        column.AddCell(new GUI::CLightWidgetLayoutCell(m_skinPathLabel, 0, 0, 0, Layout::kVertical), LeftAligned(),
                       true);
        auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 10, Layout::kHorizontal);
        m_skinPathBox.SetSize(Core::C2DSize(kSkinPathWidth, kSkinPathHeight));
        addNative(*row, m_skinPathBox);
        addNative(*row, m_browse);
        m_browse.SetText("Browse...");
        column.AddCell(row, LeftAligned(), true);
        // Both controls are in place by now, so the state the link writes on binding reaches
        // existing widgets.
        BindEnableToGlobalSkin(m_skinPathBox);
        BindEnableToGlobalSkin(m_browse);
    }
    if (m_refreshRateBox)
    {
        auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kHorizontal);
        addLabel(*row, m_refreshRateLabel);
        // Only the width is fixed; the height stays what the control already has.
        m_refreshRateBox->SetSize(Core::C2DSize(kRefreshRateWidth, m_refreshRateBox->GetSize().GetHeight()));
        addNative(*row, *m_refreshRateBox);
        addLabel(*row, m_hertzLabel);
        column.AddCell(row, LeftAligned(), true);
    }
    // The column fits itself to its cells, so its size is known only after this and can then be
    // given to the host.
    column.Relayout();
    host.SetSize(column.GetSize());
    return true;
}

// The destructor calls this too, perhaps after the window has already gone, so it has to work with
// nothing left to undo. The link lets go of its targets before the wrappers are deleted.
void CGeneralSettingsPane::OnWidgetDestroying()
{
    // The targets (enable wrappers) go now; the source is taken again at the
    // next build.
    if (m_useGlobalSkinLink)
        m_useGlobalSkinLink->Disconnect();
    m_enableWrappers.clear();
    GetHost().ReleaseCapture();
}

void CGeneralSettingsPane::BindEnableToGlobalSkin(GUI::IWidgetBase& widget)
{
    // Without a "Use global skin" value there is nothing to follow, and the widget keeps its
    // enabled state.
    if (!m_useGlobalSkinLink)
        return;
    m_enableWrappers.push_back(std::make_unique<DataModel::CEnabledParamWrapper>(widget));
    DescribeSetting(m_enableWrappers.back()->GetWritableInfo(), 0.0, 1.0, 1.0,
                    DataModel::Objects::kParamTypeBoolean);
    // Adding a target to an enabled, running link writes it at once.
    m_useGlobalSkinLink->AddTarget(m_enableWrappers.back().get());
}

// Cancelling the panel leaves the path untouched. The chosen path comes back as an array that this
// method frees; deleting null, as after a cancel, does nothing.
void CGeneralSettingsPane::OnBrowse()
{
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetFileFilter("Skin Files (*.xml)", "*.xml");
    if (IsExistingFile(m_skinPath.GetValue()))
        dialog.SetInitialPath(m_skinPath.GetValue());
    char* path = nullptr;
    if (dialog.SelectFile(this, &path) && path)
        m_skinPath.SetValue(path);
    delete[] path;
}

// A label counts as shown when it sits in the host's root, so the labels of rows left out are
// skipped. The order comes from the list below. The pointers are the labels' own texts and must
// not be kept beyond them.
std::vector<const char*> CGeneralSettingsPane::GetShownLabels()
{
    std::vector<const char*> labels;
    for (GUI::LightWidgets::CTextLightWidget* label :
         {&m_useGlobalSkinLabel, &m_skinPathLabel, &m_refreshRateLabel, &m_hertzLabel})
        if (label->GetContainer() == GetHost().GetRootLightWidget())
            labels.push_back(label->text.GetValue());
    return labels;
}

} // namespace Orrin::Audio::Plugin
