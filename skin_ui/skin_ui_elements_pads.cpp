// The pad and joystick elements: XYZ_PARAM_SCRATCH_PAD, XYZ_IMAGE_PARAM_JOYSTICK,
// XYZ_PARAM_CLICK_PAD, XY_PARAM_PAD and XY_ZOOM_SELECT_PAD. Each axis takes
// the parameter groups with its prefix ("x_", "y_", "z_" and the zoom pad's
// four more).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "datamodel/values/param_control.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/bitmap_conversions.h"
#include "skin/skin_parser.h"
#include "skin_ui/function_property.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/gui_image_param_joystick.h"
#include "widgets/gui_invisible_param_pad.h"
#include "widgets/gui_param_mouse_coordinates.h"
#include "widgets/gui_xy_zoom_selector.h"
#include "widgets/param_scratch_pad.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

// The axis loops below use one index for this table and for their own arrays of controls, getters
// and setters, so all of them must stay in x, y, z order.
constexpr const char* kAxes[] = {"x_", "y_", "z_"};

// Tests for presence alone: any non-null value counts, even an empty one. The pads use it both to
// decide what to bind and to decide whether to warn.
bool HasAxis(const IConstNamedAttributes& attributes, const char* prefix)
{
    return attributes.GetValue(Prefixed(prefix, "param_id").c_str()) != nullptr;
}

// Shared by the three-axis pads, through ApplyPadMouseSettings, and by the zoom pad, so a change
// here alters the reset key of both kinds.
int ResetModifier(const IConstNamedAttributes& attributes)
{
    return ResetModifierAttribute(attributes);
}

// A negative delay would wrap to weeks of open gesture: none instead.
unsigned WheelDelay(const IConstNamedAttributes& attributes)
{
    // Without the attribute the delay is 200 ms. A value of 50 is kept, while 0 and -5 both give
    // 0.
    const int delay = Containers::GetIntAttribute(attributes, "mouse_wheel_end_capture_delay_ms", 200);
    return delay > 0 ? unsigned(delay) : 0u;
}

// The wheel and reset settings the three-axis pads share.
void ApplyPadMouseSettings(DataModel::GUIWidgets::CScratchPadMouseControl& mouse,
                           const IConstNamedAttributes& attributes)
{
    mouse.SetResetModifierKey(ResetModifier(attributes));
    mouse.SetReverseMouseWheel(Containers::AttributeEquals(attributes, "reverse_mouse_wheel", "true"));
    mouse.SetWheelEndCaptureDelay(WheelDelay(attributes));
}

// "<id>.<axis>pixel_range" of the scratch pad; the model owns it.
class CPixelRangeProperty : public Core::IDestroy
{
public:
    // Both callbacks are stored by value and called on each access. Whatever they capture must
    // still exist whenever the parameter built on this object is read or written.
    CPixelRangeProperty(std::function<int()> get, std::function<void(int)> set)
        : m_get(std::move(get)), m_set(std::move(set))
    {
    }
    double Get() const { return m_get(); }
    // Fractions are dropped toward zero before the clamp: 12.9 stores 12, -3 stores 0 and 1e12
    // stores 2147483647. Clamping has to happen while the value is still a double, because
    // converting an out-of-range double to int is undefined. NaN leaves the current range as it
    // was.
    void Set(double value)
    {
        // NaN and the out-of-range ends keep the conversion defined.
        if (!std::isnan(value))
            m_set(int(std::clamp(std::trunc(value), 0.0, 2147483647.0)));
    }

private:
    std::function<int()> m_get;
    std::function<void(int)> m_set;
};

using CConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using CPixelRangeParam =
    DataModel::TCaptureValueWrapper<CPixelRangeProperty, IConstParamInfo, CParamInfo, double, double, CConverter>;

} // namespace

// The text is appended straight after the element name, so callers start it with a comma and a
// space. This just logs: the calling element still goes on to build and add its widget.
void CSkinUIElementsHandler::WarnUnconnected(const char* text)
{
    if (m_log == nullptr)
        return;
    Core::CCharString message(m_parser != nullptr ? m_parser->GetCurrentElementName() : "");
    message.Append(text);
    m_log->LogMessage(Core::IMessageLog::kWarning, message.GetString(), 0);
}

// Binds up to three axes, loads one thumb image per visual state, then adds the widget. Failures
// along the way are gathered in the result and do not stop the later steps.
bool CSkinUIElementsHandler::StartXyzImageParamJoystick(const CAttributes& attributes)
{
    using DataModel::GUIWidgets::CGUIImageParamJoystick;
    PushInheritedAttributes(attributes, false);
    auto* joystick = new CGUIImageParamJoystick(nullptr, nullptr, nullptr, GetModelTimerProvider());
    // Listed in the order of kAxes, since the loops below pair the two by index.
    DataModel::Controls::CParamControl* controls[] = {&joystick->GetXControl(), &joystick->GetYControl(),
                                                      &joystick->GetZControl()};
    bool result = true;
    for (int axis = 0; axis < 3; ++axis) {
        // An axis without a parameter is switched off, and its enabled state is not exposed. With
        // just x_param_id given, x is bound while y and z are disabled.
        if (HasAxis(attributes, kAxes[axis])) {
            BindParam("param_id", *controls[axis], attributes, kAxes[axis]);
            // The call stands to the left of && so that it still runs after an earlier failure.
            // The other result lines in these methods keep the same order for that reason.
            result = m_modelFactory.ExposeEnabledParam(*controls[axis], attributes, kAxes[axis]) && result;
        } else
            controls[axis]->SetEnabled(false);
    }
    if (!HasAxis(attributes, "z_"))
        joystick->SetFineEditDialogEnabled(false);
    ApplyPadMouseSettings(joystick->GetMouseControl(), attributes);
    result = m_modelFactory.ExposeEnabledParam(joystick->GetKeyboardControl(), attributes, "default_keys_") && result;
    if (!HasAxis(attributes, "x_") && !HasAxis(attributes, "y_") && !HasAxis(attributes, "z_"))
        WarnUnconnected(", not connected to any parameter (x, y or z)");
    // Runs for all three axes, including those disabled above for want of a parameter.
    for (int axis = 0; axis < 3; ++axis)
        result = ApplyControlAttributes(*controls[axis], attributes, kAxes[axis], 0) && result;

    DataModel::GUIWidgets::CImageJoystickGraphics& graphics = joystick->GetJoystickGraphics();
    // Pairs each image slot of the graphics with an attribute suffix. The slot numbers do not
    // follow the row order, so they are spelled out; the row without a suffix loads the plain
    // thumb image.
    static const struct
    {
        int slot;
        const char* suffix;
    } kSlots[] = {{1, nullptr}, {0, "_disabled"}, {3, "_hover"}, {2, "_focus"}, {4, "_pushed"}};
    for (const auto& s : kSlots) {
        std::vector<const char*> parts{"thumb_image"};
        if (s.suffix != nullptr)
            parts.push_back(s.suffix);
        // Both pointers start at null for each slot, so a state with no image of its own cannot
        // pick up the one loaded for the slot before.
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mask = nullptr;
        LoadWidgetImage(attributes, parts, image, mask);
        graphics.SetImage(s.slot, image, mask);
    }
    const double scale = GetPixelScaleFactor();
    // The common margin is the fallback for each direction. With margin 4, h_margin 10 and a scale
    // of 2, the horizontal margin becomes 20 and the vertical one 8.
    const int margin = Containers::GetIntAttribute(attributes, "margin", 0);
    graphics.SetHMargin(
        Graphics::RoundToPixels(double(Containers::GetIntAttribute(attributes, "h_margin", margin)) * scale));
    graphics.SetVMargin(
        Graphics::RoundToPixels(double(Containers::GetIntAttribute(attributes, "v_margin", margin)) * scale));
    // The thumb box is in image pixels, which the images' own scaling covers.
    graphics.SetThumbSize(Core::C2DSize(Containers::GetIntAttribute(attributes, "thumb_width", -1),
                                        Containers::GetIntAttribute(attributes, "thumb_height", -1)));
    // The size attributes go to the joystick's graphics here, whereas the other pads in this file
    // pass the widget itself.
    ApplySizeAttributes(graphics, attributes);
    result = ExposePushedState(joystick->GetPushableState(), attributes) && result;
    // AddWidget comes first in the expression, so the joystick is added even if an earlier step
    // failed; the failure shows in the return value alone.
    return AddWidget(*joystick, attributes, true, true, true, true, true) && result;
}

// Follows the same axis, mouse and keyboard steps as the image joystick but loads no images and
// sets no margins. A change to the shared steps usually belongs in both methods.
bool CSkinUIElementsHandler::StartXyzParamClickPad(const CAttributes& attributes)
{
    using DataModel::GUIWidgets::CGUIInvisibleParamPad;
    PushInheritedAttributes(attributes, false);
    auto* pad = new CGUIInvisibleParamPad(nullptr, nullptr, nullptr, GetModelTimerProvider());
    DataModel::Controls::CParamControl* controls[] = {&pad->GetXControl(), &pad->GetYControl(), &pad->GetZControl()};
    bool result = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (HasAxis(attributes, kAxes[axis])) {
            BindParam("param_id", *controls[axis], attributes, kAxes[axis]);
            result = m_modelFactory.ExposeEnabledParam(*controls[axis], attributes, kAxes[axis]) && result;
        } else
            controls[axis]->SetEnabled(false);
    }
    // Without a z parameter the fine edit dialog is turned off, however x and y are bound.
    if (!HasAxis(attributes, "z_"))
        pad->SetFineEditDialogEnabled(false);
    ApplyPadMouseSettings(pad->GetMouseControl(), attributes);
    result = m_modelFactory.ExposeEnabledParam(pad->GetKeyboardControl(), attributes, "default_keys_") && result;
    if (!HasAxis(attributes, "x_") && !HasAxis(attributes, "y_") && !HasAxis(attributes, "z_"))
        WarnUnconnected(", not connected to any parameter (x, y or z)");
    for (int axis = 0; axis < 3; ++axis)
        result = ApplyControlAttributes(*controls[axis], attributes, kAxes[axis], 0) && result;
    ApplySizeAttributes(*pad, attributes);
    result = ExposePushedState(pad->GetPushableState(), attributes) && result;
    return AddWidget(*pad, attributes, true, true, true, true, true) && result;
}

// Besides binding the axes, this can publish the pixel range of each axis as a parameter of the
// model, so that the range can be read and changed after loading.
bool CSkinUIElementsHandler::StartXyzParamScratchPad(const CAttributes& attributes)
{
    using DataModel::GUIWidgets::CParamScratchPad;
    PushInheritedAttributes(attributes, false);
    auto* pad = new CParamScratchPad(nullptr, nullptr, nullptr, GetModelTimerProvider());
    DataModel::Controls::CParamControl* controls[] = {&pad->GetXControl(), &pad->GetYControl(), &pad->GetZControl()};
    // Unlike the joystick and the click pad, an axis without a parameter is not disabled here, and
    // no per-axis enabled state is exposed.
    for (int axis = 0; axis < 3; ++axis)
        if (HasAxis(attributes, kAxes[axis]))
            BindParam("param_id", *controls[axis], attributes, kAxes[axis]);
    if (!HasAxis(attributes, "z_"))
        pad->SetFineEditDialogEnabled(false);
    ApplyPadMouseSettings(pad->GetMouseControl(), attributes);
    bool result = m_modelFactory.ExposeEnabledParam(pad->GetKeyboardControl(), attributes, "default_keys_");
    if (!HasAxis(attributes, "x_") && !HasAxis(attributes, "y_") && !HasAxis(attributes, "z_"))
        WarnUnconnected(", not connected to any parameter (x, y or z)");
    for (int axis = 0; axis < 3; ++axis)
        result = ApplyControlAttributes(*controls[axis], attributes, kAxes[axis], 0) && result;

    const double scale = GetPixelScaleFactor();
    // The lambdas copy the raw pad pointer, not the pad. They end up inside an object owned by the
    // model, so the pad has to be alive whenever a published range is used.
    const std::function<int()> getters[] = {[pad] { return pad->GetXPixelRange(); },
                                            [pad] { return pad->GetYPixelRange(); },
                                            [pad] { return pad->GetZPixelRange(); }};
    const std::function<void(int)> setters[] = {[pad](int v) { pad->SetXPixelRange(v); },
                                                [pad](int v) { pad->SetYPixelRange(v); },
                                                [pad](int v) { pad->SetZPixelRange(v); }};
    for (int axis = 0; axis < 3; ++axis) {
        const std::string property = Prefixed(kAxes[axis], "pixel_range");
        // -1 means "not given" and leaves the pad's own range untouched. Other values are scaled
        // first: 100 at a scale of 1.5 sets 150, and -5 ends up as 0.
        const int range = Containers::GetIntAttribute(attributes, property.c_str(), -1);
        // A negative range would turn the drag around: none instead.
        if (range != -1)
            setters[axis](std::max(Graphics::RoundToPixels(double(range) * scale), 0));
        // The range from the attribute has already been applied at this point. Only the publishing
        // needs the skin's model, so it is skipped without one.
        if (m_skinUI == nullptr)
            continue;
        const Core::CCharString name = GetSubObjectName(attributes, property.c_str());
        if (name.IsEmpty())
            continue;
        ISkinModel& model = m_skinUI->GetSkinModel();
        auto* target = new CPixelRangeProperty(getters[axis], setters[axis]);
        // The model takes the property object before the parameter is built on it, because the
        // parameter is just given a pointer to it.
        model.AddOwnedObject(target);
        auto* param = new CPixelRangeParam(target, &CPixelRangeProperty::Get, &CPixelRangeProperty::Set, nullptr);
        CParamInfo& info = param->GetWritableInfo();
        info.SetName(name.GetString());
        info.SetType(DataModel::Objects::kParamTypeInteger);
        info.SetMin(0.0);
        info.SetMax(2147483647.0);
        // Read back from the pad after the attribute was applied, so the default is the scaled
        // range: 150 in a skin that asks for 100 at a scale of 1.5. Values set through the
        // parameter later are taken as they are, with no scaling.
        info.SetDefault(getters[axis]());
        // Runs after the limits and default are filled in, so that attributes of the skin can
        // refine them.
        const bool extra = m_modelFactory.ApplySubParamAttributes(info, attributes, property.c_str());
        // Set a second time so that the type is integer whatever the sub-parameter attributes did
        // to the info.
        info.SetType(DataModel::Objects::kParamTypeInteger);
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        // AddParam is evaluated first, so the parameter is registered even when its extra
        // attributes or an earlier axis failed.
        result = model.AddParam(name.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1) && extra &&
                 result;
    }
    result = ExposePushedState(pad->GetPushableState(), attributes) && result;
    ApplySizeAttributes(*pad, attributes);
    return AddWidget(*pad, attributes, true, true, true, true, true) && result;
}

// The two-axis pad applies no wheel, reset or keyboard settings and leaves an axis without a
// parameter enabled.
bool CSkinUIElementsHandler::StartXyParamPad(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* pad = new DataModel::GUIWidgets::CGUIParamMouseCoordinates(nullptr, nullptr);
    if (HasAxis(attributes, "x_"))
        BindParam("param_id", pad->GetXControl(), attributes, "x_");
    if (HasAxis(attributes, "y_"))
        BindParam("param_id", pad->GetYControl(), attributes, "y_");
    if (!HasAxis(attributes, "x_") && !HasAxis(attributes, "y_"))
        WarnUnconnected(", not connected to any parameter (x or y)");
    // Control attributes are applied to both axes, bound or not.
    bool result = ApplyControlAttributes(pad->GetXControl(), attributes, "x_", 0);
    result = ApplyControlAttributes(pad->GetYControl(), attributes, "y_", 0) && result;
    ApplySizeAttributes(*pad, attributes);
    return AddWidget(*pad, attributes, true, true, true, true, true) && result;
}

bool CSkinUIElementsHandler::StartXyZoomSelectPad(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* pad = new DataModel::GUIWidgets::CGUIXYZoomSelector();
    // Drives both the binding loop and the attribute loop, so a further axis needs just one new
    // row. It cannot be static like the joystick's slot table, because it holds pointers into the
    // pad made by this call.
    const struct
    {
        const char* prefix;
        DataModel::Controls::CParamControl* control;
    } axes[] = {{"x_", &pad->GetXControl()},           {"y_", &pad->GetYControl()},
                {"x_zoom_", &pad->GetXZoomControl()},   {"y_zoom_", &pad->GetYZoomControl()},
                {"x_offset_", &pad->GetXOffsetControl()}, {"y_offset_", &pad->GetYOffsetControl()}};
    for (const auto& a : axes)
        if (HasAxis(attributes, a.prefix))
            BindParam("param_id", *a.control, attributes, a.prefix);
    // Only "#RRGGBB": a colour without '#' keeps the white outline.
    pad->GetSelectorGraphics().GetSelectionGraphics().SetColor(
        Containers::GetColorAttribute(attributes, "color", Core::CColor(255, 255, 255)));
    // This pad takes the reset key alone; the wheel settings of the three-axis pads are not read
    // here.
    pad->GetMouseControl().SetResetModifier(ResetModifier(attributes));
    bool result = true;
    // Visits all six controls, including those for which no parameter was given. Unlike the other
    // pads, this one logs no warning when none is connected.
    for (const auto& a : axes)
        result = ApplyControlAttributes(*a.control, attributes, a.prefix, 0) && result;
    ApplySizeAttributes(*pad, attributes);
    return AddWidget(*pad, attributes, true, true, true, true, true) && result;
}

} // namespace Orrin::AppEngine
