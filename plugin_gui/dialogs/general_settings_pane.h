// The "General" page of the plug-in settings: the skin file (a path box and
// "Browse..."), whether the current preset uses the global skin, and the
// output data refresh rate. Only the rows whose values were handed in are
// shown: the global settings have a refresh rate and no "Use global skin",
// the preset settings the reverse; the skin rows follow the skin-selection
// option. While "Use global skin" is ticked the path box and "Browse..." are
// disabled. Every edit goes into the working values at once.
#pragma once

#include <memory>
#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "core/events/value.h"
#include "datamodel/objects/capture_text.h"
#include "datamodel/objects/multiple_capture_param_link.h"
#include "datamodel/wrappers/common_property_wrappers.h"
#include "gui/macos/button.h"
#include "gui/macos/text_edit_box_base.h"
#include "plugin_gui/dialogs/settings_pane_base.h"
#include "plugin_gui/dialogs/settings_value_wrappers.h"
#include "widgets/gui_sys_edit_boxes.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::Audio::Plugin {

class CGeneralSettingsPane : public CSettingsPaneBase
{
public:
    static constexpr double kMinRefreshRate = 1.0;
    static constexpr double kMaxRefreshRate = 500.0;
    static constexpr double kDefaultRefreshRate = 20.0;

    // The values are not owned; a null value leaves its row out.
    CGeneralSettingsPane(DataModel::CCaptureText& skinPath, Core::TValue<bool>* useGlobalSkin,
                         Core::TValue<double>* refreshRate);
    ~CGeneralSettingsPane() override;

    // Set by the dialog before the pane is built; on by default.
    void SetSkinSelectionEnabled(bool enabled) { m_skinSelection = enabled; }
    bool IsSkinSelectionEnabled() const { return m_skinSelection; }

    // The Browse click: a file panel for skins; a chosen file becomes the
    // path box's text.
    void OnBrowse();
    // The widget is enabled exactly while "Use global skin" is off (nothing
    // without that value).
    void BindEnableToGlobalSkin(GUI::IWidgetBase& widget);

    GUI::Widgets::CTextEditBoxBase& GetSkinPathBox() { return m_skinPathBox; }
    GUI::Widgets::CButton& GetBrowseButton() { return m_browse; }
    DataModel::GUIWidgets::CGUISysParamCheckBox* GetUseGlobalSkinBox() { return m_useGlobalSkinBox.get(); }
    DataModel::GUIWidgets::CGUISysParamTextEditBox* GetRefreshRateBox() { return m_refreshRateBox.get(); }
    // The labels in view, top to bottom and left to right.
    std::vector<const char*> GetShownLabels();

private:
    bool OnWidgetCreated(const GUI::IWindowCreateEvent& event) override;
    void OnWidgetDestroying() override;

    DataModel::CCaptureText& m_skinPath;
    GUI::Widgets::CTextEditBoxBase m_skinPathBox;
    GUI::LightWidgets::CTextLightWidget m_skinPathLabel{true, true};
    GUI::Widgets::CButton m_browse;
    Core::TCommandListener<Core::TCommand<CGeneralSettingsPane>> m_browseCommand{&CGeneralSettingsPane::OnBrowse,
                                                                                this};
    GUI::LightWidgets::CTextLightWidget m_useGlobalSkinLabel{true, true};
    GUI::LightWidgets::CTextLightWidget m_refreshRateLabel{true, true};
    GUI::LightWidgets::CTextLightWidget m_hertzLabel{true, true};
    std::unique_ptr<CBoolValueParamWrapper> m_useGlobalSkin;
    std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink> m_useGlobalSkinLink;
    std::unique_ptr<DataModel::GUIWidgets::CGUISysParamCheckBox> m_useGlobalSkinBox;
    std::unique_ptr<CDoubleValueParamWrapper> m_refreshRate;
    std::unique_ptr<DataModel::GUIWidgets::CGUISysParamTextEditBox> m_refreshRateBox;
    std::vector<std::unique_ptr<DataModel::CEnabledParamWrapper>> m_enableWrappers;
    bool m_skinSelection = true;
};

} // namespace Orrin::Audio::Plugin
