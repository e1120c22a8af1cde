// IMAGE_PARAM_KNOB and INVISIBLE_PARAM_KNOB: a knob bound to one parameter,
// with its editing settings, its published objects and its place in the
// layout.
#include "core/containers/named_attribute_functions.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/bitmap_conversions.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/gui_image_param_knob.h"
#include "widgets/gui_invisible_param_knob.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;


// The settings both knobs read after their binding and axis: steps 8 to 12.
template <typename Knob>
void ApplyKnobSettings(Knob& knob, const IConstNamedAttributes& attributes, double pixelScale)
{
    // -1 stands for a missing attribute and leaves the knob's own range in place. Other values are
    // scaled before rounding: 100 at a scale of 1.5 is passed on as 150 pixels.
    const int pixelRange = Containers::GetIntAttribute(attributes, "pixel_range", -1);
    if (pixelRange != -1)
        knob.SetPixelRange(Graphics::RoundToPixels(pixelRange * pixelScale));
    DataModel::GUIWidgets::CParamKnobMouseControl& mouse = knob.GetMouseControl();
    mouse.SetResetModifierKey(ResetModifierAttribute(attributes));
    mouse.SetReverseMouseWheel(Containers::AttributeEquals(attributes, "reverse_mouse_wheel", "true"));
    // A negative delay would wrap to weeks of open gesture: none instead.
    const int delay = Containers::GetIntAttribute(attributes, "mouse_wheel_end_capture_delay_ms", 200);
    // The sign is tested before the cast to unsigned: -5 gives 0, and a missing attribute gives
    // 200.
    mouse.SetWheelEndCaptureDelay(delay > 0 ? unsigned(delay) : 0u);
    knob.SetHorizontal(IsHorizontalAttribute(attributes));
}

template <typename Knob>
void ApplyFineEditDialogSwitch(Knob& knob, const IConstNamedAttributes& attributes)
{
    // Only an explicit false changes anything; without the attribute the controls keep their
    // defaults. Mouse and keyboard have separate switches, and both are turned off so that neither
    // can open the dialog.
    if (Containers::IsAttributeFalse(attributes, "fine_edit_dialog_enabled")) {
        knob.GetMouseControl().SetFineEditDialogEnabled(false);
        knob.GetKeyboardControl().SetFineEditDialogEnabled(false);
    }
}

} // namespace

System::ITimerProvider* CSkinUIElementsHandler::GetModelTimerProvider() const
{
    // Null without a skin UI; both knob constructors are handed the result as it is.
    return m_skinUI != nullptr ? m_skinUI->GetSkinModel().GetTimerProvider() : nullptr;
}

// The results are collected and combined at the end instead of returning at the first failure. The
// knob is therefore always configured and added to the layout, and a failed step shows only in the
// return value.
bool CSkinUIElementsHandler::StartImageParamKnob(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    // Created with a null first argument; the parameter named by param_id is attached by BindParam
    // below.
    auto* knob = new DataModel::GUIWidgets::CGUIImageParamKnob(nullptr, GetModelTimerProvider());
    ApplyFineEditDialogSwitch(*knob, attributes);
    BindParam("param_id", knob->GetControl(), attributes, "");
    // Set before the images are loaded and measured, with two frames assumed when the attribute is
    // missing.
    knob->GetKnobGraphics().SetImagesCount(Containers::GetIntAttribute(attributes, "images_count", 2));
    const bool control = ApplyControlAttributes(knob->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(knob->GetKeyboardControl(), attributes, "default_keys_");
    ApplyKnobSettings(*knob, attributes, GetPixelScaleFactor());
    DataModel::GUIWidgets::CParamKnobGraphics& graphics = knob->GetKnobGraphics();
    graphics.SetStripOrientation(StripOrientationAttribute(attributes));
    // The loader calls back with a slot, an image and its mouse mask, and these go unchanged to
    // the knob's graphics.
    LoadStateImagesInto(attributes, [&graphics](int slot, Graphics::ISharedImageResource* image,
                                                Graphics::ISharedImageResource* mouseMask) {
        graphics.SetImage(slot, image, mouseMask);
    });
    // Comes after the frame count, the orientation and the images, since the size of one frame
    // follows from all three. The strip is checked once this is settled.
    graphics.UpdateSize();
    CheckStripFrames(graphics.GetDrawer(), attributes);
    const bool pushed = ExposePushedState(knob->GetPushableState(), attributes);
    const bool added = AddWidget(*knob, attributes, true, false, true, true, true);
    return control && keys && pushed && added;
}

// Follows the same sequence as the image knob, less the frame count, the strip and the images.
bool CSkinUIElementsHandler::StartInvisibleParamKnob(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* knob = new DataModel::GUIWidgets::CGUIInvisibleParamKnob(nullptr, GetModelTimerProvider());
    ApplyFineEditDialogSwitch(*knob, attributes);
    BindParam("param_id", knob->GetControl(), attributes, "");
    const bool control = ApplyControlAttributes(knob->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(knob->GetKeyboardControl(), attributes, "default_keys_");
    ApplyKnobSettings(*knob, attributes, GetPixelScaleFactor());
    // There is no image to take a size from, so the area that reacts to the mouse is sized from
    // the attributes before the knob is added to the layout.
    ApplySizeAttributes(*knob, attributes);
    const bool pushed = ExposePushedState(knob->GetPushableState(), attributes);
    const bool added = AddWidget(*knob, attributes, true, true, true, true, true);
    return control && keys && pushed && added;
}

} // namespace Orrin::AppEngine
