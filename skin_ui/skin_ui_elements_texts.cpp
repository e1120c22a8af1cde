// The text elements: fixed or string text (TEXT), strings edited in place or
// in a native box (TEXT_FIELD, TEXT_EDIT_BOX), a parameter as text
// (PARAM_TEXT, PARAM_TEXT_EDIT_BOX, PARAM_TEXT_CONTROL), the invisible
// stepping button, and tooltips with fixed, string or parameter text.
#include <memory>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/capture_text.h"
#include "datamodel/wrappers/control_connect_commands.h"
#include "graphics/bitmap_conversions.h"
#include "gui/macos/tooltip_base.h"
#include "gui/native_conversions.h"
#include "gui/text_light_widget.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/button_user_control.h"
#include "widgets/gui_invisible_param_button.h"
#include "widgets/gui_param_text_control.h"
#include "widgets/gui_string_viewers.h"
#include "widgets/gui_sys_edit_boxes.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;


// Turns the disconnect of one linked target into a command that the skin can hold and run. It
// keeps a plain reference and owns nothing, so the target has to outlive the last Execute.
class CDisconnectTarget : public Core::ICommand
{
public:
    explicit CDisconnectTarget(Core::IDisconnect& target) : m_target(target) {}
    void Execute() override { m_target.Disconnect(); }

private:
    Core::IDisconnect& m_target;
};

// Owns a tooltip for the skin: every close of the skin takes its platform
// tips away; clearing the skin deletes it.
class CTooltipCloseCommand : public Core::ICommand
{
public:
    // Takes ownership of the tooltip: the unique_ptr deletes it together with this command, so
    // nobody else may delete it. Execute removes only the platform side and leaves the object
    // alive, which is why it can run again at a later close.
    explicit CTooltipCloseCommand(GUI::Widgets::CTooltipBase* tooltip) : m_tooltip(tooltip) {}
    void Execute() override { static_cast<GUI::ISystemObjectDestroy&>(*m_tooltip).Destroy(); }

private:
    std::unique_ptr<GUI::Widgets::CTooltipBase> m_tooltip;
};

// A link whose attribute is absent names the empty identifier: the lookup
// then reports it and the link fails, as for every other binding.
template <typename Target, typename Interface>
void Link(CSkinUIElementsHandler& handler, Target& target, const IConstNamedAttributes& attributes, const char* name)
{
    const char* identifier = attributes.GetValue(name);
    const IConstAppObjectsDictionary* objects = handler.GetModelFactory().GetLookUpDictionary();
    // The identifier is not resolved here. The command carries the dictionary, the target and its
    // Connect method, so an element can name an object that is declared further on in the skin.
    // Without a dictionary no link is queued, but the disconnect below is still registered.
    if (objects != nullptr)
        handler.GetModelFactory().AddLinkCommand(new TConnectByRefCommand<Target, Interface>(
            objects, &target, &Target::Connect, identifier != nullptr ? identifier : ""));
    if (ISkinUI* skinUI = handler.GetSkinUI())
        skinUI->AddDisconnectCommand(new CDisconnectTarget(target));
}

// Reads a colour attribute with the current colour as its default. The value goes from RGB to a
// colour and back, so an absent attribute hands back the colour that was passed in, and calls can
// be chained.
uint32_t ColorOver(const IConstNamedAttributes& attributes, const char* name, uint32_t current)
{
    return GUI::RGBFromColor(Containers::GetColorAttribute(attributes, name, GUI::ColorFromRGB(current)));
}

} // namespace

// The four Link methods differ only in the interface they ask the dictionary for. Viewers link to
// the const interface, as they only display the object.
void CSkinUIElementsHandler::LinkStringViewer(DataModel::Controls::CStringViewer& viewer,
                                              const CAttributes& attributes, const char* name)
{
    Link<DataModel::Controls::CStringViewer, DataModel::IConstCaptureString>(*this, viewer, attributes, name);
}

// Controls ask for the writable capture interface instead of the const one, because an edit by the
// user has to reach the string itself.
void CSkinUIElementsHandler::LinkStringControl(DataModel::Controls::CStringControl& control,
                                               const CAttributes& attributes, const char* name)
{
    Link<DataModel::Controls::CStringControl, DataModel::ICaptureString>(*this, control, attributes, name);
}

void CSkinUIElementsHandler::LinkParamTextViewer(DataModel::Controls::CParamTextViewer& viewer,
                                                 const CAttributes& attributes, const char* name)
{
    Link<DataModel::Controls::CParamTextViewer, DataModel::IConstCaptureParam>(*this, viewer, attributes, name);
}

void CSkinUIElementsHandler::LinkParamTextControl(DataModel::Controls::CParamTextControl& control,
                                                  const CAttributes& attributes, const char* name)
{
    Link<DataModel::Controls::CParamTextControl, DataModel::ICaptureParam>(*this, control, attributes, name);
}

// Common last part of the text elements. Every step runs even when an earlier one has failed, and
// the results are combined only at the end: the widget still gets its place and its container
// level, while the caller learns of the failure. AddWidget comes last because it needs the two
// size flags and makes the widget the parent for what follows.
bool CSkinUIElementsHandler::FinishTextWidget(GUI::ILightWidget& widget, Graphics::CTextDrawer& drawer,
                                              const CAttributes& attributes, bool interactive, bool content,
                                              DataModel::Objects::CParamDataToText* dataToText)
{
    const bool text = ApplyTextAttributes(drawer, attributes);
    // The content attribute is applied only when the caller asks for it and supplies a formatter.
    // In the other cases this counts as success, so fixed and string texts cannot fail here.
    const bool formatted = !content || dataToText == nullptr ||
                           m_modelFactory.ApplyContentAttribute(*dataToText, attributes, nullptr);
    // ApplyTextSizeAttributes fills both flags, and AddWidget receives them as its natural width
    // and natural height arguments. The call therefore has to come before AddWidget.
    bool widthFixed = false;
    bool heightFixed = false;
    ApplyTextSizeAttributes(drawer, attributes, widthFixed, heightFixed);
    const bool added = AddWidget(widget, attributes, interactive, false, widthFixed, heightFixed, true);
    return text && formatted && added;
}

// Chooses between two widgets by string_id: with a non-empty one a viewer linked to that string,
// otherwise a light widget holding the value attribute. A missing value becomes an empty text, so
// SetValue gets no null pointer.
bool CSkinUIElementsHandler::StartText(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    // An empty identifier counts as none here: the fixed text shows.
    if (Core::IsEmptyString(attributes.GetValue("string_id"))) {
        auto* widget = new GUI::LightWidgets::CTextLightWidget(true, true);
        const char* value = attributes.GetValue("value");
        widget->text.SetValue(value != nullptr ? value : "");
        return FinishTextWidget(*widget, widget->drawer, attributes, false, false, nullptr);
    }
    auto* widget = new DataModel::GUIWidgets::CGUIStringViewer(nullptr, true, true);
    LinkStringViewer(widget->GetViewer(), attributes, "string_id");
    return FinishTextWidget(*widget, widget->GetDrawer(), attributes, false, false, nullptr);
}

// Same path as a linked TEXT, but with a string control that can write, and with interactive set,
// so the widget takes the mouse unless mouse_sensitive is false.
bool CSkinUIElementsHandler::StartTextField(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* widget = new DataModel::GUIWidgets::CGUIStringEditableViewer(nullptr, true, true);
    LinkStringControl(widget->GetControl(), attributes, "string_id");
    const bool result = FinishTextWidget(*widget, widget->GetDrawer(), attributes, true, false, nullptr);
    // The skin also receives the control itself, as a capture object. This happens whether or not
    // the widget was finished successfully, and it does not change the result.
    if (m_skinUI != nullptr)
        m_skinUI->AddCaptureObject(&widget->GetControl());
    return result;
}

// The box is a native widget, so it bypasses FinishTextWidget: ApplyTextEditBoxAttributes does the
// colours, size, layout and opening. The link is queued first, while the result comes from the
// attributes alone.
bool CSkinUIElementsHandler::StartTextEditBox(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* box = new DataModel::GUIWidgets::CGUISysStringEditBox(nullptr);
    LinkStringControl(box->GetControl(), attributes, "string_id");
    const bool result = ApplyTextEditBoxAttributes(*box, attributes);
    if (m_skinUI != nullptr)
        m_skinUI->AddCaptureObject(&box->GetControl());
    return result;
}

// Passes the viewer's own formatter with content set to true, so the content attribute shapes how
// the parameter's value is written out.
bool CSkinUIElementsHandler::StartParamText(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* widget = new DataModel::GUIWidgets::CGUIParamTextWidget(nullptr, true);
    LinkParamTextViewer(widget->GetViewer(), attributes, "param_id");
    return FinishTextWidget(*widget, widget->GetDrawer(), attributes, false, true,
                            &widget->GetViewer().GetDataToText());
}

bool CSkinUIElementsHandler::StartParamTextEditBox(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* box = new DataModel::GUIWidgets::CGUISysParamTextEditBox(nullptr);
    LinkParamTextControl(box->GetControl(), attributes, "param_id");
    // Kept in a local, and not folded into the return, so that a failed content attribute does not
    // keep the box from being styled and placed.
    const bool content = m_modelFactory.ApplyContentAttribute(box->GetControl().GetDataToText(), attributes, nullptr);
    const bool result = ApplyTextEditBoxAttributes(*box, attributes);
    if (m_skinUI != nullptr)
        m_skinUI->AddCaptureObject(&box->GetControl());
    return content && result;
}

// One widget with two connections to the same param_id: BindParam attaches the control that
// changes the parameter, and LinkParamTextViewer the viewer that displays it. Both need the
// attribute, and dropping either would leave a text that cannot be edited or one that does not
// follow the value.
bool CSkinUIElementsHandler::StartParamTextControl(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* widget = new DataModel::GUIWidgets::CGUIParamTextControl(nullptr, GetModelTimerProvider(), true, true);
    // The dialog can be reached from the mouse and from the keyboard, so both controls are
    // switched off together. Without an explicit false, neither is touched.
    if (Containers::IsAttributeFalse(attributes, "fine_edit_dialog_enabled")) {
        widget->GetMouseControl().SetFineEditDialogEnabled(false);
        widget->GetKeyboardControl().SetFineEditDialogEnabled(false);
    }
    BindParam("param_id", widget->GetControl(), attributes, "");
    LinkParamTextViewer(widget->GetViewer(), attributes, "param_id");
    DataModel::GUIWidgets::CTextControlGraphics& graphics = widget->GetTextGraphics();
    const bool text = ApplyTextAttributes(graphics.GetDrawer(), attributes);
    const bool content = m_modelFactory.ApplyContentAttribute(widget->GetViewer().GetDataToText(), attributes, nullptr);

    DataModel::GUIWidgets::CParamKnobMouseControl& mouse = widget->GetMouseControl();
    mouse.SetResetModifierKey(ResetModifierAttribute(attributes));
    mouse.SetReverseMouseWheel(Containers::AttributeEquals(attributes, "reverse_mouse_wheel", "true"));
    // A negative delay would wrap to weeks of open gesture: none instead.
    const int delay = Containers::GetIntAttribute(attributes, "mouse_wheel_end_capture_delay_ms", 200);
    // Clamped before the conversion: -1 cast to unsigned would give 4294967295 ms, about 49 days,
    // whereas here it gives 0. An absent attribute gives 200.
    mouse.SetWheelEndCaptureDelay(delay > 0 ? unsigned(delay) : 0u);

    // Each state's colour defaults to the one before it in this chain.
    const uint32_t normal = GetTextColor();
    // With only text_color_hover set to red, focus and pushed turn red as well, while disabled
    // stays at the normal colour because it falls back to normal and not to this chain.
    const uint32_t hover = ColorOver(attributes, "text_color_hover", normal);
    const uint32_t focus = ColorOver(attributes, "text_color_focus", hover);
    const uint32_t pushed = ColorOver(attributes, "text_color_pushed", focus);
    // The index is the state number of the graphics: 0 disabled, 1 normal, 2 focus, 3 hover, 4
    // pushed. Focus and hover stand in the opposite order to the chain above, so keep the numbers
    // when moving lines.
    graphics.SetStateTextColor(0, ColorOver(attributes, "text_color_disabled", normal));
    graphics.SetStateTextColor(1, normal);
    graphics.SetStateTextColor(2, focus);
    graphics.SetStateTextColor(3, hover);
    graphics.SetStateTextColor(4, pushed);

    // -1 stands for an absent attribute and leaves the widget's own range. Another value is scaled
    // with the skin: 100 at a scale factor of 2 gives 200 pixels.
    const int pixelRange = Containers::GetIntAttribute(attributes, "pixel_range", -1);
    if (pixelRange != -1)
        widget->SetPixelRange(Graphics::RoundToPixels(pixelRange * GetPixelScaleFactor()));
    widget->SetOrientation(IsHorizontalAttribute(attributes));
    const bool control = ApplyControlAttributes(widget->GetControl(), attributes, "", 0);

    bool widthFixed = false;
    bool heightFixed = false;
    ApplyTextSizeAttributes(graphics.GetDrawer(), attributes, widthFixed, heightFixed);
    // The drawer has its final size only after the text size attributes, so the graphics copy it
    // here, before AddWidget creates the layout cell.
    graphics.SetSize(graphics.GetDrawer().GetSize());
    const bool added = AddWidget(*widget, attributes, true, false, widthFixed, heightFixed, true);
    return text && content && control && added;
}

// A parameter button without an image, so its extent comes from the size attributes. Looping is on
// unless the attribute says false. All publications are attempted before the results are combined,
// and AddWidget runs in any case.
bool CSkinUIElementsHandler::StartInvisibleParamButton(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* button = new DataModel::GUIWidgets::CGUIInvisibleParamButton(nullptr);
    BindParam("param_id", button->GetControl(), attributes, "");
    button->SetLoop(!Containers::IsAttributeFalse(attributes, "loop"));
    const bool control = ApplyControlAttributes(button->GetControl(), attributes, "", 0);
    const bool keys = m_modelFactory.ExposeEnabledParam(button->GetUserControl(), attributes, "default_keys_");
    ApplySizeAttributes(*button->GetGraphics(), attributes);
    // Without an id both names are empty and nothing is published.
    const bool pushed = ExposePushedState(button->GetPushableState(), attributes);
    const bool loop = ExposeLoopParam(button->GetUserControl(), attributes);
    const bool added = AddWidget(*button, attributes, true, true, true, true, true);
    return control && keys && pushed && loop && added;
}

// Adds an area to the tooltip already recorded for this container level, or creates a new tooltip.
// Sharing needs a recorded tooltip, a light parent to mark the area, and no shared="false". An
// area joins with the existing tooltip's style, so its own tip_style has no effect. Every path
// returns true.
bool CSkinUIElementsHandler::AddTooltip(Core::TIConstValue<const char*>* text, const CAttributes& attributes)
{
    const int style = Containers::AttributeEquals(attributes, "tip_style", "balloon") ? 1 : 0;
    const CContainerLevel& level = GetContainerLevel();
    if (level.tooltip != nullptr && level.lightParent != nullptr &&
        !Containers::IsAttributeFalse(attributes, "shared")) {
        level.tooltip->AddArea(*level.lightParent, text, true);
        return true;
    }
    auto* tooltip = new GUI::Widgets::CTooltipBase(text, style, true);
    // Without a skin nothing would own it.
    if (m_skinUI == nullptr) {
        delete tooltip;
        return true;
    }
    // The close command becomes the owner before the opening is queued. The raw pointer used below
    // stays valid for as long as the skin keeps that command.
    m_skinUI->AddCloseCommand(new CTooltipCloseCommand(tooltip));
    QueueOpenWindow(*tooltip);
    // Later tooltips of this level find the new one here and join it. AddWidget copies the level
    // for the children of a light widget, so they inherit the pointer too.
    if (!m_containerLevels.empty())
        m_containerLevels.back().tooltip = tooltip;
    return true;
}

// The text source is created first and then handed to AddTooltip, which treats a linked string and
// a fixed text alike through their common value interface. A missing text attribute becomes an
// empty string.
bool CSkinUIElementsHandler::StartTooltip(const CAttributes& attributes)
{
    // Presence decides here: an empty identifier is linked and reported.
    if (attributes.GetValue("string_id") != nullptr) {
        auto* viewer = new DataModel::Controls::CStringViewer(nullptr);
        LinkStringViewer(*viewer, attributes, "string_id");
        return AddTooltip(viewer, attributes);
    }
    auto* text = new DataModel::CCaptureText();
    const char* value = attributes.GetValue("text");
    text->SetValue(value != nullptr ? value : "");
    return AddTooltip(text, attributes);
}

// The result reports only the content attribute, as AddTooltip has no failing path. The tooltip is
// added even when the content could not be applied.
bool CSkinUIElementsHandler::StartParamTooltip(const CAttributes& attributes)
{
    auto* viewer = new DataModel::Controls::CParamTextViewer(nullptr);
    LinkParamTextViewer(*viewer, attributes, "param_id");
    const bool content = m_modelFactory.ApplyContentAttribute(viewer->GetDataToText(), attributes, nullptr);
    AddTooltip(viewer, attributes);
    return content;
}

} // namespace Orrin::AppEngine
