// IMAGE_PARAM_BUTTON: a film-strip button bound to one parameter, with its
// loop flag published as "<id>.loop".
#include "core/containers/named_attribute_functions.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/ui/skin_ui.h"
#include "skin/ui/skin_ui_elements_handler.h"
#include "widgets/gui_image_param_button.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageParamButton;

constexpr int kCtrlModifier = 3;
constexpr int kAltModifier = 0;

// The loop flag as a value the model owns; the widget outlives it (both go
// with the skin, the widget last).
class CLoopProperty : public Core::IDestroy
{
public:
    explicit CLoopProperty(CGUIImageParamButton& button) : m_button(button) {}
    // Read from the button at each call, so the parameter keeps no second copy of the flag that
    // could fall out of step.
    double Get() const { return m_button.IsLoop() ? 1.0 : 0.0; }
    // Any number but 0 counts as true: 0.25 and -1 both switch the loop on.
    void Set(double value)
    {
        // NaN leaves the flag as it is.
        if (value == value)
            m_button.SetLoop(value != 0.0);
    }

private:
    CGUIImageParamButton& m_button;
};

using CLoopParam =
    DataModel::TCaptureValueWrapper<CLoopProperty, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo,
                                    double, double, DataModel::DefaultGetValueConverter<double, double, double>>;

} // namespace

bool CSkinUIElementsHandler::ExposeLoopParam(CGUIImageParamButton& button, const CAttributes& attributes)
{
    // With no skin UI there is no model to publish into; that is not an error of the element,
    // hence true.
    if (m_skinUI == nullptr)
        return true;
    const Core::CCharString name = GetSubObjectName(attributes, "loop");
    if (name.IsEmpty())
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    auto* property = new CLoopProperty(button);
    // The wrapper below only points to the property; the model is what keeps it alive.
    model.AddOwnedObject(property);
    auto* param = new CLoopParam(property, &CLoopProperty::Get, &CLoopProperty::Set, nullptr);
    DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
    info.SetName("Loop");
    // Applied between the fixed settings on purpose: a name from the attributes replaces "Loop",
    // while type, range, default and value texts are set afterwards and override whatever the
    // attributes put there.
    const bool metadata = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, "loop");
    info.SetType(DataModel::Objects::kParamTypeBoolean);
    info.SetMin(0.0);
    info.SetMax(1.0);
    // The default is the flag at this moment, so the button's SetLoop must have run before. A
    // button set to no loop gets 0.0 as its default.
    info.SetDefault(property->Get());
    info.SetValueToText(new DataModel::Objects::CEnumToText("false;true"), true);
    ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
    // AddParam stands first in the condition so that the parameter is registered even when its
    // metadata failed; the failure still shows in the result.
    return model.AddParam(name.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1) && metadata;
}

bool CSkinUIElementsHandler::StartImageParamButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new CGUIImageParamButton(nullptr);
    BindParam("param_id", button->GetControl(), attributes, "");
    DataModel::GUIWidgets::CParamKnobGraphics& graphics = button->GetKnobGraphics();
    graphics.SetImagesCount(Containers::GetIntAttribute(attributes, "images_count", 2));
    // Any other value leaves the orientation the graphics started with.
    if (Containers::AttributeEquals(attributes, "image_orientation", "horizontal"))
        graphics.SetStripOrientation(0);
    // The loop is on unless the attribute reads as false. This has to precede ExposeLoopParam,
    // which takes the flag as the parameter's default.
    button->SetLoop(!Containers::IsAttributeFalse(attributes, "loop"));
    // Any value other than "ctrl" selects alt.
    button->GetUserControl().SetResetModifierKey(
        Containers::AttributeEquals(attributes, "reset_modifier_key", "ctrl") ? kCtrlModifier : kAltModifier);
    // Each result is kept in its own variable and combined only at the end, so a failed step does
    // not stop the later ones and AddWidget is still called.
    const bool control = ApplyControlAttributes(button->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(button->GetUserControl(), attributes, "default_keys_");
    LoadStateImagesInto(attributes, [&graphics](int slot, Graphics::ISharedImageResource* image,
                                                Graphics::ISharedImageResource* mouseMask) {
        graphics.SetImage(slot, image, mouseMask);
    });
    // Comes after the frame count, orientation and images, so the size is updated with all of them
    // in place, and before the widget is added to the layout.
    graphics.UpdateSize();
    // Without an id both names are empty and nothing is published.
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool loop = ExposeLoopParam(*button, attributes);
    const bool added = AddWidget(*button, attributes, true, false, true, true, true);
    return control && keys && pushed && loop && added;
}

} // namespace Orrin::AppEngine
