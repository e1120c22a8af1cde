// IMAGE_PARAM_BUTTON: a film-strip button bound to one parameter, with its
// loop flag published as "<id>.loop". IMAGE_ACTION_BUTTON and
// INVISIBLE_ACTION_BUTTON: buttons that run model actions.
#include <string>

#include "datamodel/wrappers/find_typed_object.h"
#include "core/containers/named_attribute_functions.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/button_user_control.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/gui_image_param_button.h"
#include "widgets/gui_invisible_action_button.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageParamButton;


// The loop flag as a value the model owns; the widget outlives it (both go
// with the skin, the widget last).
class CLoopProperty : public Core::IDestroy
{
public:
    // Holds the button by reference and gives the flag as 1.0 or 0.0, since the model's parameters
    // carry doubles.
    explicit CLoopProperty(DataModel::GUIWidgets::CButtonUserControl& button) : m_button(button) {}
    double Get() const { return m_button.IsLoop() ? 1.0 : 0.0; }
    // Any nonzero number turns the loop on, so 0.5 and -1 do so as well as 1; 0.0 turns it off.
    void Set(double value)
    {
        // NaN leaves the flag as it is.
        if (value == value)
            m_button.SetLoop(value != 0.0);
    }

private:
    DataModel::GUIWidgets::CButtonUserControl& m_button;
};

using CLoopParam =
    DataModel::TCaptureValueWrapper<CLoopProperty, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo,
                                    double, double, DataModel::DefaultGetValueConverter<double, double, double>>;

// Connects an action control at link time; the lookup reports a missing or
// wrongly typed object.
class CBindActionCommand : public ILinkCommand
{
public:
    // The identifier is copied into a string because the command runs at link time, when the
    // element's attributes it was read from may be gone. The control is held by reference and has
    // to outlive the command.
    CBindActionCommand(const IConstAppObjectsDictionary* objects, const char* identifier,
                       DataModel::Controls::CActionControl& control)
        : m_objects(objects), m_identifier(identifier), m_control(control)
    {
    }

    // Fails without a dictionary or when no action of that name is found; the control is then left
    // unconnected.
    bool Execute() override
    {
        if (m_objects == nullptr)
            return false;
        auto* action = FindTypedObject<DataModel::Objects::IConstAction>(*m_objects, m_identifier.c_str(), true);
        if (action != nullptr)
            m_control.Connect(*action);
        return action != nullptr;
    }
    // The cast to void gives the address of the most derived object that the control belongs to.
    // The same control is thus recognized as one target whichever of its base classes a caller
    // reaches it through.
    const void* GetLinkTarget() const override { return dynamic_cast<const void*>(&m_control); }
    void Unlink() override { m_control.Disconnect(); }

private:
    const IConstAppObjectsDictionary* m_objects;
    std::string m_identifier;
    DataModel::Controls::CActionControl& m_control;
};

// Queued next to the link command, so that the control lets go of its action when the skin
// disconnects, without the link command having to be at hand.
class CDisconnectActionCommand : public Core::ICommand
{
public:
    explicit CDisconnectActionCommand(DataModel::Controls::CActionControl& control) : m_control(control) {}
    void Execute() override { m_control.Disconnect(); }

private:
    DataModel::Controls::CActionControl& m_control;
};

} // namespace

// Nothing is looked up here. The connection is queued as a link command, so a button may name an
// action that the skin defines further down. A missing attribute means no binding and is not an
// error.
void CSkinUIElementsHandler::BindAction(const char* key, DataModel::Controls::CActionControl& control,
                                        const CAttributes& attributes)
{
    const char* identifier = attributes.GetValue(key);
    if (identifier == nullptr)
        return;
    m_modelFactory.AddLinkCommand(new CBindActionCommand(m_modelFactory.GetLookUpDictionary(), identifier, control));
    // Without a skin only the link command is queued, as there is nothing to disconnect from
    // later.
    if (m_skinUI != nullptr)
        m_skinUI->AddDisconnectCommand(new CDisconnectActionCommand(control));
}

void CSkinUIElementsHandler::BindActionButton(DataModel::Controls::CActionControl& left,
                                              DataModel::Controls::CActionControl& right,
                                              const CAttributes& attributes)
{
    // "action" wins over "action_id".
    BindAction(attributes.GetValue("action") != nullptr ? "action" : "action_id", left, attributes);
    // Independent of the left action: without this attribute BindAction returns at once and the
    // right control stays unconnected.
    BindAction("right_click_action_id", right, attributes);
}

// Last steps shared by both kinds of action button. It adds the button to the layout, so callers
// set the images or the size before. `fit` is handed on to AddWidget: false for the image button,
// true for the invisible one.
bool CSkinUIElementsHandler::FinishActionButton(GUI::ILightWidget& button,
                                                DataModel::GUIWidgets::CActionButtonUserControl& control,
                                                DataModel::Controls::CActionControl& left, bool fit,
                                                const CAttributes& attributes)
{
    control.SetExecuteOnMouseDown(Containers::IsAttributeTrue(attributes, "execute_on_mouse_down"));
    const bool keys = m_modelFactory.ExposeEnabledParam(control, attributes, "default_keys_");
    const bool added = AddWidget(button, attributes, true, fit, true, true, true);
    // Not linked yet: disabled until the action is connected.
    button.SetEnabled(left.IsEnabled());
    // Only the left control is registered as a capture object of the skin; the right-click control
    // is not.
    if (m_skinUI != nullptr)
        m_skinUI->AddCaptureObject(&left);
    return keys && added;
}

bool CSkinUIElementsHandler::StartImageActionButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new DataModel::GUIWidgets::CGUIImageActionButton(nullptr, nullptr);
    BindActionButton(button->GetActionControl(), button->GetRightActionControl(), attributes);
    // The results are kept apart and combined at the end, so that a failed image or pushed state
    // still leaves a button in the layout.
    const bool images = LoadStateImages(button->GetImageGraphics(), attributes);
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool rest =
        FinishActionButton(*button, button->GetUserControl(), button->GetActionControl(), false, attributes);
    return images && pushed && rest;
}

bool CSkinUIElementsHandler::StartInvisibleActionButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new DataModel::GUIWidgets::CGUIInvisibleActionButton(nullptr, nullptr);
    BindActionButton(button->GetActionControl(), button->GetRightActionControl(), attributes);
    // This button has no images to take a size from, so the attributes give it one, before
    // FinishActionButton adds it to the layout.
    ApplySizeAttributes(button->GetEmptyGraphics(), attributes);
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool rest =
        FinishActionButton(*button, button->GetUserControl(), button->GetActionControl(), true, attributes);
    return pushed && rest;
}

// Publishes the loop flag as a boolean parameter. Having no skin or no name for it counts as
// success. The flag must be set beforehand, because its current value becomes the default.
bool CSkinUIElementsHandler::ExposeLoopParam(DataModel::GUIWidgets::CButtonUserControl& button,
                                             const CAttributes& attributes)
{
    if (m_skinUI == nullptr)
        return true;
    const Core::CCharString name = GetSubObjectName(attributes, "loop");
    if (name.IsEmpty())
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    auto* property = new CLoopProperty(button);
    // The parameter built next calls the property through a plain pointer, so the model is made
    // the owner of the property.
    model.AddOwnedObject(property);
    auto* param = new CLoopParam(property, &CLoopProperty::Get, &CLoopProperty::Set, nullptr);
    DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
    info.SetName("Loop");
    // The skin's attributes come first and the type, limits and default after them, so a skin
    // cannot turn the flag into anything but a 0 to 1 boolean. Publish3DParam for the 3D elements
    // uses the opposite order.
    const bool metadata = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, "loop");
    info.SetType(DataModel::Objects::kParamTypeBoolean);
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetDefault(property->Get());
    // The texts follow the value: 0 reads "false" and 1 reads "true".
    info.SetValueToText(new DataModel::Objects::CEnumToText("false;true"), true);
    ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
    // Registers first and looks at the metadata result second, so a bad attribute does not keep
    // the parameter out of the model.
    return model.AddParam(name.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1) && metadata;
}

bool CSkinUIElementsHandler::StartImageParamButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new CGUIImageParamButton(nullptr);
    BindParam("param_id", button->GetControl(), attributes, "");
    DataModel::GUIWidgets::CParamKnobGraphics& graphics = button->GetKnobGraphics();
    // Without images_count the strip is taken to hold two frames.
    graphics.SetImagesCount(Containers::GetIntAttribute(attributes, "images_count", 2));
    graphics.SetStripOrientation(StripOrientationAttribute(attributes));
    // Looping is on unless the attribute says false. It is set before ExposeLoopParam, which reads
    // it as the default: loop="false" publishes 0, a missing attribute 1.
    button->SetLoop(!Containers::IsAttributeFalse(attributes, "loop"));
    button->GetUserControl().SetResetModifierKey(
        ResetModifierAttribute(attributes));
    const bool control = ApplyControlAttributes(button->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(button->GetUserControl(), attributes, "default_keys_");
    LoadStateImagesInto(attributes, [&graphics](int slot, Graphics::ISharedImageResource* image,
                                                Graphics::ISharedImageResource* mouseMask) {
        graphics.SetImage(slot, image, mouseMask);
    });
    // Comes after the frame count, the orientation and the images, so that the size reflects all
    // of them, and before AddWidget puts the button in the layout.
    graphics.UpdateSize();
    CheckStripFrames(graphics.GetDrawer(), attributes);
    // Without an id both names are empty and nothing is published.
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool loop = ExposeLoopParam(button->GetUserControl(), attributes);
    const bool added = AddWidget(*button, attributes, true, false, true, true, true);
    // Each step above has already run by now. A failure in one makes the element report false but
    // takes nothing back.
    return control && keys && pushed && loop && added;
}

} // namespace Orrin::AppEngine
