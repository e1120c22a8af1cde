// SYSTEM_PARAM_CHECKBOX and SYSTEM_PARAM_DROPDOWN_LIST: native controls of
// the platform bound to a parameter and placed in the layout as native
// widgets.
#include "core/containers/named_attribute_functions.h"
#include "skin/ui/skin_ui.h"
#include "skin/ui/skin_ui_elements_handler.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::AppEngine {

// Sets up the box completely before handing it to the layout. No step is cut short by an earlier
// failure: a bad attribute turns the result false, but AddNativeWidget is still called.
bool CSkinUIElementsHandler::StartSystemParamCheckbox(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* box = new DataModel::GUIWidgets::CGUISysParamCheckBox(nullptr);
    BindParam("param_id", box->GetControl(), attributes, "");
    const bool control = ApplyControlAttributes(box->GetControl(), attributes, "", 0);
    box->SetPushLike(Containers::IsAttributeTrue(attributes, "button_style"));
    const bool applied = ApplyNativeWidgetAttributes(*box, attributes, true);
    ApplyNativeSizeAttributes(*box, attributes);
    const bool placed = AddNativeWidget(*box, attributes, false, true, true, true, true);
    return control && applied && placed;
}

bool CSkinUIElementsHandler::StartSystemParamDropdownList(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* list = new DataModel::GUIWidgets::CGUISysParamDropDownList(nullptr);
    BindParam("param_id", list->GetControl(), attributes, "");
    // The viewer is linked through the same attribute as the control, so the list's texts and its
    // selection follow one parameter.
    LinkParamTextViewer(list->GetTextViewer(), attributes, "param_id");
    const bool control = ApplyControlAttributes(list->GetControl(), attributes, "", 0);
    // Works on the text conversion of the viewer linked just above, not on the control.
    const bool content = m_modelFactory.ApplyContentAttribute(list->GetTextViewer().GetDataToText(), attributes, nullptr);
    // The font comes from the handler's current state, so it is read after the inherited
    // attributes were pushed.
    list->SetFont(GetFont());
    const bool applied = ApplyNativeWidgetAttributes(*list, attributes, true);
    ApplyNativeSizeAttributes(*list, attributes);
    const bool placed = AddNativeWidget(*list, attributes, false, true, true, true, true);
    // Windows have no zoom of their own: the skin's is the one in force.
    const double zoom = m_skinUI != nullptr ? m_skinUI->GetZoom() : 1.0;
    const bool published = ExposeFontObjects(*list, attributes, zoom);
    // All five steps have run by now; one failure makes the result false without undoing the
    // others.
    return control && content && applied && placed && published;
}

} // namespace Orrin::AppEngine
