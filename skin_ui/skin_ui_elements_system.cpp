// SYSTEM_PARAM_CHECKBOX, SYSTEM_PARAM_DROPDOWN_LIST and SYSTEM_ACTION_BUTTON:
// native controls of the platform bound to a parameter or an action and
// placed in the layout as native widgets.
#include "core/containers/named_attribute_functions.h"
#include "gui/default_button_manager.h"
#include "gui/window.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/gui_sys_action_button.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::AppEngine {

// Each step's result is kept in its own flag and the flags are joined at the end, so a failure in
// one step does not keep the next from running: a bad control attribute makes the result false,
// yet the box is still handed to the layout.
bool CSkinUIElementsHandler::StartSystemParamCheckbox(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* box = new DataModel::GUIWidgets::CGUISysParamCheckBox(nullptr);
    BindParam("param_id", box->GetControl(), attributes, "");
    const bool control = ApplyControlAttributes(box->GetControl(), attributes, "", 0);
    box->SetPushLike(Containers::IsAttributeTrue(attributes, "button_style"));
    box->SetTitle(attributes.GetValue("text"));
    const bool applied = ApplyNativeWidgetAttributes(*box, attributes, true);
    ApplyNativeSizeAttributes(*box, attributes);
    const bool placed = AddNativeWidget(*box, attributes, false, true, true, true, true);
    return control && applied && placed;
}

bool CSkinUIElementsHandler::StartSystemParamDropdownList(const CAttributes& attributes)
{
    // Pushed before GetFont below, which then gives this element's font with its own `font_size`
    // and the like already applied.
    PushInheritedAttributes(attributes, false);
    auto* list = new DataModel::GUIWidgets::CGUISysParamDropDownList(nullptr);
    BindParam("param_id", list->GetControl(), attributes, "");
    // Linked to the same `param_id` as the control, so the texts listed and the value chosen
    // belong to one parameter.
    LinkParamTextViewer(list->GetTextViewer(), attributes, "param_id");
    const bool control = ApplyControlAttributes(list->GetControl(), attributes, "", 0);
    const bool content = m_modelFactory.ApplyContentAttribute(list->GetTextViewer().GetDataToText(), attributes, nullptr);
    list->SetFont(GetFont());
    const bool applied = ApplyNativeWidgetAttributes(*list, attributes, true);
    ApplyNativeSizeAttributes(*list, attributes);
    const bool placed = AddNativeWidget(*list, attributes, false, true, true, true, true);
    // Windows have no zoom of their own: the skin's is the one in force.
    const double zoom = m_skinUI != nullptr ? m_skinUI->GetZoom() : 1.0;
    const bool published = ExposeFontObjects(*list, attributes, zoom);
    return control && content && applied && placed && published;
}

// The result covers placing the button and publishing its fonts. When both `action` and
// `action_id` are present, just the first is bound.
bool CSkinUIElementsHandler::StartSystemActionButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new DataModel::GUIWidgets::CGUISysActionButton(nullptr);
    // "action" wins over "action_id".
    BindAction(attributes.GetValue("action") != nullptr ? "action" : "action_id", button->GetActionControl(),
               attributes);
    const bool isDefault = Containers::IsAttributeTrue(attributes, "default_button");
    // Inside a window the manager hears of the button whether or not it is the default, and the
    // choice of default goes through it. With no window there is no manager, so the button carries
    // the default state itself.
    if (GUI::IWindow* window = GetContainerLevel().window) {
        GUI::CDefaultButtonManager& manager = window->GetDefaultButtonManager();
        // Added before SetDefaultButton, so the manager already knows the button it is asked to
        // make the default.
        manager.AddButton(*button);
        if (isDefault)
            manager.SetDefaultButton(button);
    } else if (isDefault) {
        button->SetDefault(true);
    }
    button->SetFont(GetFont());
    ApplyNativeSizeAttributes(*button, attributes);
    const bool placed = AddNativeWidget(*button, attributes, false, true, true, true, true);
    // Not linked yet: disabled until the action is connected.
    button->SetEnabled(button->GetActionControl().IsEnabled());
    // A handler may run without a skin: then nothing is registered, and the zoom below falls back
    // to 1.0.
    if (m_skinUI != nullptr)
        m_skinUI->AddCaptureObject(&button->GetActionControl());
    const double zoom = m_skinUI != nullptr ? m_skinUI->GetZoom() : 1.0;
    const bool published = ExposeFontObjects(*button, attributes, zoom);
    return placed && published;
}

} // namespace Orrin::AppEngine
