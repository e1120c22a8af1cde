// IMAGE_PARAM_SLIDER, INVISIBLE_PARAM_SLIDER, the toggle switches, the meters
// and the menu buttons: a widget bound to one parameter, with its settings,
// its images, its published objects and its place in the layout.
#include <algorithm>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/containers/named_attributes.h"
#include "graphics/bitmap_conversions.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/gui_image_param_linear_meter.h"
#include "widgets/gui_image_param_meter.h"
#include "widgets/gui_invisible_param_linear_slider.h"
#include "widgets/gui_param_drop_down_lists.h"
#include "widgets/gui_param_toggle_switches.h"
#include "widgets/skin_linear_param_slider.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;


int ResetModifier(const IConstNamedAttributes& attributes)
{
    return ResetModifierAttribute(attributes);
}

// A negative delay would wrap to weeks of open gesture: none instead.
unsigned WheelDelay(const IConstNamedAttributes& attributes)
{
    // With no attribute the delay is 200. A value of -5 gives 0, where a bare cast to unsigned
    // would give 4294967291 milliseconds.
    const int delay = Containers::GetIntAttribute(attributes, "mouse_wheel_end_capture_delay_ms", 200);
    return delay > 0 ? unsigned(delay) : 0u;
}

bool IsHorizontal(const IConstNamedAttributes& attributes)
{
    return IsHorizontalAttribute(attributes);
}

// A pixel attribute times the scale factor, rounded half away from zero; the
// conversion saturates instead of overflowing.
int ScaledPixels(const IConstNamedAttributes& attributes, const char* name, int defaultValue, double scale)
{
    // The product is taken in double, so a large attribute cannot overflow int before
    // RoundToPixels sees it. With a scale of 1.5, an attribute of 3 gives 4.5 and so 5, and -3
    // gives -5.
    return Graphics::RoundToPixels(double(Containers::GetIntAttribute(attributes, name, defaultValue)) * scale);
}

// "pixel_range" scaled, -1 (the widget's own) when absent or -1; a negative
// range would turn the drag around, so it stops dragging instead.
int ScaledPixelRange(const IConstNamedAttributes& attributes, double scale)
{
    const int range = Containers::GetIntAttribute(attributes, "pixel_range", -1);
    // The -1 is tested before scaling: at scale 2 it would turn into -2, be clamped to 0 and leave
    // a slider that cannot be dragged. At scale 1.5 a range of 100 gives 150 and one of -10 gives
    // 0. Because of the clamp, a result of -1 can only mean "keep the widget's own range", which
    // is what the callers test for.
    return range == -1 ? -1 : std::max(Graphics::RoundToPixels(double(range) * scale), 0);
}

// Scaled unless it is the -1 that means "centred".
int ScaledCentre(const IConstNamedAttributes& attributes, const char* name, double scale)
{
    const int value = Containers::GetIntAttribute(attributes, name, -1);
    // The comparison uses the unscaled value, since at scale 2 a -1 would become -2 and no longer
    // read as centred. Other negative values are ordinary coordinates and are scaled: -3 gives -6.
    return value == -1 ? -1 : Graphics::RoundToPixels(double(value) * scale);
}

} // namespace

// Builds the slider in stages: input settings and binding, then the axis and its published
// objects, then margins and images, then the size, and the layout last. The outcome of each stage
// that can fail is kept in a bool and combined only in the return, so a failed stage does not stop
// the later ones and the widget still reaches AddWidget.
bool CSkinUIElementsHandler::StartImageParamSlider(const CAttributes& attributes)
{
    using DataModel::GUIWidgets::CSkinLinearParamSlider;
    using DataModel::GUIWidgets::CSkinParamLinearSliderGraphics;
    PushInheritedAttributes(attributes, false);
    auto* slider = new CSkinLinearParamSlider(nullptr, GetModelTimerProvider());
    DataModel::GUIWidgets::CParamSliderMouseTarget& mouse = slider->GetMouseControl();
    mouse.SetWheelEndCaptureDelay(WheelDelay(attributes));
    // The setter is called only to switch the dialog off; otherwise the widget keeps the setting
    // it was built with.
    if (Containers::IsAttributeFalse(attributes, "fine_edit_dialog_enabled"))
        slider->SetFineEditDialogEnabled(false);
    // This only queues a link command. The parameter is looked up at link time, so every setting
    // made below acts on a control that has no parameter yet.
    BindParam("param_id", slider->GetControl(), attributes, "");
    // -1 too: the count then follows the parameter once connected.
    slider->GetControl().SetStepsCount(Containers::GetIntAttribute(attributes, "positions_count", -1));
    slider->SetOrientation(IsHorizontal(attributes));
    mouse.SetResetModifierKey(ResetModifier(attributes));
    mouse.SetReverseMouseWheel(Containers::AttributeEquals(attributes, "reverse_mouse_wheel", "true"));
    const bool keys = m_modelFactory.ExposeEnabledParam(slider->GetKeyboardControl(), attributes, "default_keys_");
    // The empty prefix means the plain attribute names are read. With a minimum of 0 this call
    // leaves the positions count alone when it is absent or -1, so the value set above stands.
    const bool control = ApplyControlAttributes(slider->GetControl(), attributes, "", 0);

    const double scale = GetPixelScaleFactor();
    CSkinParamLinearSliderGraphics& graphics = slider->GetSliderGraphics();
    graphics.SetMarginBefore(ScaledPixels(attributes, "margin_before", 0, scale));
    graphics.SetMarginAfter(ScaledPixels(attributes, "margin_after", 0, scale));
    // Each coordinate is centred or fixed by itself. At scale 2, h_center=10 without v_center
    // gives the point (20, -1): fixed across, centred down.
    graphics.SetTrackAnchor(
        Core::C2DPoint(ScaledCentre(attributes, "h_center", scale), ScaledCentre(attributes, "v_center", scale)));
    graphics.SetThumbAnchor(Core::C2DPoint(ScaledCentre(attributes, "thumb_h_center", scale),
                                           ScaledCentre(attributes, "thumb_v_center", scale)));
    static const struct
    {
        // The slot is the index under which the graphics object keeps the state's images. The
        // numbers do not follow the order of the rows, so a slot and its suffix must be moved
        // together.
        int slot;
        const char* suffix;
    } kSlots[] = {{1, nullptr}, {0, "_disabled"}, {3, "_hover"}, {2, "_focus"}};
    for (const auto& s : kSlots) {
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mask = nullptr;
        std::vector<const char*> track{"image"};
        // The state suffix is appended after "_selected", so the parts for the hovered selected
        // track are "image", "_selected" and "_hover", in that order.
        std::vector<const char*> selected{"image", "_selected"};
        std::vector<const char*> thumb{"thumb_image"};
        // The normal state has no suffix; its null stays out of the lists, which then hold only
        // real strings.
        if (s.suffix != nullptr) {
            track.push_back(s.suffix);
            selected.push_back(s.suffix);
            thumb.push_back(s.suffix);
        }
        LoadWidgetImage(attributes, track, image, mask);
        graphics.SetTrackImage(s.slot, image, mask);
        LoadWidgetImage(attributes, selected, image, mask);
        graphics.SetTrackSelectedImage(s.slot, image, mask);
        LoadWidgetImage(attributes, thumb, image, mask);
        graphics.SetThumbImage(s.slot, image, mask);
    }
    // Called after the loop, when the images of all four states and both margins are in place. The
    // size attributes come afterwards and so act on a widget already measured from its images.
    graphics.UpdateSize();
    ApplySizeAttributes(*slider, attributes);
    const int pixelRange = ScaledPixelRange(attributes, scale);
    // A range of 0 passes this test and reaches the widget; it is how a negative attribute stops
    // the drag.
    if (pixelRange != -1)
        slider->SetPixelRange(pixelRange);
    const bool pushed = ExposePushedState(slider->GetPushableState(), attributes);
    // The widget goes into the layout last, when its size and settings are complete. In this group
    // the first flag is true for widgets the user can operate and false for the two meters; the
    // second is true for the invisible widgets and false for those with images.
    const bool added = AddWidget(*slider, attributes, true, false, true, true, true);
    return keys && control && pushed && added;
}

// Follows the image slider without the pictures. With nothing to measure, no UpdateSize is called
// and the size attributes alone are applied before the widget is added.
bool CSkinUIElementsHandler::StartInvisibleParamSlider(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* slider = new DataModel::GUIWidgets::CGUIInvisibleParamLinearSlider(nullptr, GetModelTimerProvider());
    if (Containers::IsAttributeFalse(attributes, "fine_edit_dialog_enabled"))
        slider->SetFineEditDialogEnabled(false);
    BindParam("param_id", slider->GetControl(), attributes, "");
    slider->SetHorizontal(IsHorizontal(attributes));
    DataModel::GUIWidgets::CParamSliderMouseTarget& mouse = slider->GetMouseControl();
    mouse.SetResetModifierKey(ResetModifier(attributes));
    mouse.SetReverseMouseWheel(Containers::AttributeEquals(attributes, "reverse_mouse_wheel", "true"));
    mouse.SetWheelEndCaptureDelay(WheelDelay(attributes));
    // The only place where this slider's positions count is set. An absent count or one of -1
    // makes no call, so the control keeps the count it was created with.
    const bool control = ApplyControlAttributes(slider->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(slider->GetKeyboardControl(), attributes, "default_keys_");
    ApplySizeAttributes(*slider, attributes);
    // Scaled like the image slider's range, so the same attribute gives the same drag distance
    // with or without images.
    const int pixelRange = ScaledPixelRange(attributes, GetPixelScaleFactor());
    if (pixelRange != -1)
        slider->SetPixelRange(pixelRange);
    const bool pushed = ExposePushedState(slider->GetPushableState(), attributes);
    const bool added = AddWidget(*slider, attributes, true, true, true, true, true);
    return control && keys && pushed && added;
}

// The toggle takes its size from its images, inside LoadStateImages, and applies no size
// attributes. BindParam may follow the control attributes here, though it precedes them in the
// sliders, because it only queues work for link time.
bool CSkinUIElementsHandler::StartImageParamToggleSwitch(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* toggle = new DataModel::GUIWidgets::CGUIImageParamToggleSwitch(nullptr);
    const bool control = ApplyControlAttributes(toggle->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(toggle->GetUserControl(), attributes, "default_keys_");
    BindParam("param_id", toggle->GetControl(), attributes, "");
    // LoadStateImages returns true whatever it finds, so an image that is not there does not make
    // the element fail through this term.
    const bool images = LoadStateImages(toggle->GetImageGraphics(), attributes);
    const bool pushed = ExposePushedState(toggle->GetPushableState(), attributes);
    const bool added = AddWidget(*toggle, attributes, true, false, true, true, true);
    return control && keys && images && pushed && added;
}

bool CSkinUIElementsHandler::StartInvisibleParamToggleSwitch(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* toggle = new DataModel::GUIWidgets::CGUIInvisibleParamToggleSwitch(nullptr);
    const bool control = ApplyControlAttributes(toggle->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(toggle->GetUserControl(), attributes, "default_keys_");
    BindParam("param_id", toggle->GetControl(), attributes, "");
    // Takes the place of the image loading in the image toggle: no picture can supply a width and
    // height, so they have to come from the attributes.
    ApplySizeAttributes(*toggle, attributes);
    const bool pushed = ExposePushedState(toggle->GetPushableState(), attributes);
    const bool added = AddWidget(*toggle, attributes, true, true, true, true, true);
    return control && keys && pushed && added;
}

// Shows a parameter through the frames of a film strip. The frame count and the strip's direction
// are set before the images are handed over, the widget is then fitted to a frame, and the strip
// check runs last because it needs all of these.
bool CSkinUIElementsHandler::StartImageParamMeter(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* meter = new DataModel::GUIWidgets::CGUIImageParamMeter(nullptr);
    // Binds through the read-only interface: the meter follows the parameter and has no way to
    // change it.
    BindViewerParam("param_id", meter->GetViewer(), attributes, "");
    DataModel::GUIWidgets::CGUIImageParamMeterGraphics& graphics = meter->GetMeterGraphics();
    graphics.SetImagesCount(Containers::GetIntAttribute(attributes, "images_count", 2));
    graphics.SetImageOrientation(StripOrientationAttribute(attributes) == 1);
    const bool viewer = ApplyViewerAttributes(meter->GetViewer(), attributes);
    static const struct
    {
        // These slots agree with kStateImageSlots, which CheckStripFrames uses to turn a slot back
        // into an attribute name. Different numbers here would make its warning name the wrong
        // image.
        int slot;
        const char* suffix;
    } kSlots[] = {{1, nullptr}, {0, "_disabled"}};
    for (const auto& s : kSlots) {
        std::vector<const char*> parts{"image"};
        if (s.suffix != nullptr)
            parts.push_back(s.suffix);
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mask = nullptr;
        LoadWidgetImage(attributes, parts, image, mask);
        graphics.SetImage(s.slot, image, mask);
    }
    graphics.FitToFrame();
    // Only logs a warning. A strip that does not divide evenly is still shown, and the result of
    // this method does not change.
    CheckStripFrames(graphics.GetDrawer(), attributes);
    const bool added = AddWidget(*meter, attributes, false, false, true, true, true);
    return viewer && added;
}

// Combines the slider's drawing model of track, selected track and thumb with the meter's
// read-only binding. No keys, mouse settings or pushed state are set up, so only the viewer's
// objects and the layout can make it fail.
bool CSkinUIElementsHandler::StartImageParamLinearMeter(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* meter = new DataModel::GUIWidgets::CGUIImageParamLinearMeter(nullptr);
    BindViewerParam("param_id", meter->GetViewer(), attributes, "");
    DataModel::GUIWidgets::CGUIImageParamLinearMeterGraphics& graphics = meter->GetMeterGraphics();
    graphics.SetOrientation(IsHorizontal(attributes));
    const bool viewer = ApplyViewerAttributes(meter->GetViewer(), attributes);
    const double scale = GetPixelScaleFactor();
    // The margins are set before UpdateSize, so they are known when the size is worked out.
    graphics.SetMarginBefore(ScaledPixels(attributes, "margin_before", 0, scale));
    graphics.SetMarginAfter(ScaledPixels(attributes, "margin_after", 0, scale));
    static const struct
    {
        int slot;
        const char* suffix;
    } kSlots[] = {{1, nullptr}, {0, "_disabled"}};
    // The parts are built as for the slider, but for two states only: a meter is given no hover or
    // focus images.
    for (const auto& s : kSlots) {
        std::vector<const char*> track{"image"};
        std::vector<const char*> selected{"image", "_selected"};
        std::vector<const char*> thumb{"thumb_image"};
        if (s.suffix != nullptr) {
            track.push_back(s.suffix);
            selected.push_back(s.suffix);
            thumb.push_back(s.suffix);
        }
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mask = nullptr;
        LoadWidgetImage(attributes, track, image, mask);
        graphics.SetTrackImage(s.slot, image, mask);
        LoadWidgetImage(attributes, selected, image, mask);
        graphics.SetTrackSelectedImage(s.slot, image, mask);
        LoadWidgetImage(attributes, thumb, image, mask);
        graphics.SetThumbImage(s.slot, image, mask);
    }
    graphics.UpdateSize();
    ApplySizeAttributes(*meter, attributes);
    const bool added = AddWidget(*meter, attributes, false, false, true, true, true);
    return viewer && added;
}

// The part common to both menu buttons. It takes the action and the two user controls separately
// because the visible and invisible widgets are different classes that offer the same pieces. The
// caller still has to supply images or a size, the pushed state and the layout.
bool CSkinUIElementsHandler::ApplyMenuButtonAttributes(DataModel::GUIWidgets::CDropDownListButtonAction& action,
                                                       DataModel::GUIWidgets::CSkinParamDropDownUserControl& control,
                                                       DataModel::GUIWidgets::CActionButtonUserControl& buttonControl,
                                                       const CAttributes& attributes)
{
    const bool axis = ApplyControlAttributes(action.GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(buttonControl, attributes, "default_keys_");
    const bool content =
        m_modelFactory.ApplyContentAttribute(action.GetEntryTextViewer().GetDataToText(), attributes, nullptr);
    control.SetReverseMouseWheel(Containers::AttributeEquals(attributes, "reverse_mouse_wheel", "true"));
    control.SetWheelEndCaptureDelay(WheelDelay(attributes));
    BindParam("param_id", action.GetControl(), attributes, "");
    // Without this attribute the display's axis is left as it was created. The name is the
    // "display_" prefix joined to the "param_info_id" that BindParamInfo reads below.
    if (attributes.GetValue("display_param_info_id") != nullptr) {
        // The control has published the element's objects already: the
        // display's axis takes the same attributes without publishing twice.
        Containers::CNamedAttributes unnamed(attributes);
        // ApplyConfigAttributes publishes no count, zoom or offset, but it does call
        // ExposeReverseParam, which is why the id has to go. Only the copy loses it; the original
        // attributes are unchanged.
        unnamed.RemoveValue("id");
        // The null prefix makes the display read the same count, zoom, offset and curve attributes
        // as the control, so both map values alike. Only the parameter info comes from the
        // "display_" attribute.
        ApplyConfigAttributes(action.GetDisplayConfig(), unnamed, nullptr, 0);
        BindParamInfo(action.GetDisplayConfig(), attributes, "display_");
    }
    return axis && keys && content;
}

// The size comes from the images through LoadStateImages, so size attributes are not applied here.
bool CSkinUIElementsHandler::StartImageParamMenuButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new DataModel::GUIWidgets::CGUIImageParamDropDownList(nullptr, GetModelTimerProvider());
    const bool settings =
        ApplyMenuButtonAttributes(button->GetAction(), button->GetDropDownControl(), button->GetUserControl(), attributes);
    const bool images = LoadStateImages(button->GetImageGraphics(), attributes);
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool added = AddWidget(*button, attributes, true, false, true, true, true);
    return settings && images && pushed && added;
}

// Shares its settings with the image button; the size attributes stand in for the images and are
// applied before AddWidget.
bool CSkinUIElementsHandler::StartInvisibleParamMenuButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new DataModel::GUIWidgets::CGUIInvisibleParamDropDownList(nullptr, GetModelTimerProvider());
    const bool settings =
        ApplyMenuButtonAttributes(button->GetAction(), button->GetDropDownControl(), button->GetUserControl(), attributes);
    ApplySizeAttributes(*button, attributes);
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool added = AddWidget(*button, attributes, true, true, true, true, true);
    return settings && pushed && added;
}

} // namespace Orrin::AppEngine
