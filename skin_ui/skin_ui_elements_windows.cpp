// WINDOW: a window of the skin with its style, its controller, its published
// state and its content, built while the skin is read and opened only when
// the window is shown.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/macos/generic_window.h"
#include "skin_ui/function_property.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/window_controller.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;

// Closes the window whenever the skin closes; owns it until the skin is
// cleared.
class CWindowCloseCommand : public Core::ICommand
{
public:
    explicit CWindowCloseCommand(GUI::CWindow* window) : m_window(window) {}
    void Execute() override { m_window->Close(); }

private:
    std::unique_ptr<GUI::CWindow> m_window;
};

// Backs the published title string: CTitleString calls Get and Set on it. Get asks the window
// directly, while each Set goes through m_writes, which is built on the model's thread invoker.
// The window is not owned and must outlive this object.
class CWindowTitle : public Core::IDestroy
{
public:
    CWindowTitle(GUI::IWindow* window, System::IThreadInvoker* invoker) : m_window(window), m_writes(invoker) {}
    const char* Get() const { return m_window->GetTitle(); }
    void Set(const char* title)
    {
        // Null and empty stay distinct although std::string cannot hold null: Set(nullptr) ends in
        // SetTitle(nullptr), Set("") in SetTitle(""). The lambda holds its own copy of the text,
        // so it does not depend on the caller's pointer once Set has returned.
        const bool none = title == nullptr;
        m_writes.Write([this, none, text = std::string(none ? "" : title)] {
            m_window->SetTitle(none ? nullptr : text.c_str());
        });
    }

private:
    GUI::IWindow* m_window;
    CThreadBoundWrites m_writes;
};

using CNumberConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using CTextConverter = DataModel::DefaultGetValueConverter<const char*, const char*, const char*>;
using CPropertyParam = DataModel::TCaptureValueWrapper<CFunctionProperty, DataModel::Objects::IConstParamInfo,
                                                       DataModel::Objects::CParamInfo, double, double,
                                                       CNumberConverter>;
using CTitleString = DataModel::TCaptureValueWrapper<CWindowTitle, DataModel::Objects::IConstStringInfo,
                                                     DataModel::Objects::CStringInfo, const char*, const char*,
                                                     CTextConverter>;

// Tells a missing attribute from one that is merely empty: any non-null value counts as present,
// even "".
bool IsPresent(const IConstNamedAttributes& attributes, const char* name)
{
    return attributes.GetValue(name) != nullptr;
}

} // namespace

bool CSkinUIElementsHandler::ApplyWindowStyleAttributes(GUI::CGenericWindow& window, const CAttributes& attributes)
{
    using W = GUI::CGenericWindow;
    int flags = 0;
    // Two tables give two defaults. A bit in the first is set unless the skin says false, a bit in
    // the second only when it says true. With enable_close="false" and enable_resize="true", the
    // window loses the close bit, gains the resizable bit, and keeps minimize, maximize, system
    // menu and title bar.
    const struct
    {
        const char* name;
        int bit;
    } onUnlessFalse[] = {{"enable_close", W::kStyleClose},
                         {"enable_minimize", W::kStyleMinimize},
                         {"enable_maximize", W::kStyleMaximize},
                         {"enable_sys_menu", W::kStyleSystemMenu},
                         {"enable_titlebar", W::kStyleTitleBar}},
      onWhenTrue[] = {{"enable_resize", W::kStyleResizable},
                      {"borderless", W::kStyleBorderless},
                      {"floating", W::kStyleFloating}};
    for (const auto& style : onUnlessFalse)
        if (!Containers::IsAttributeFalse(attributes, style.name))
            flags |= style.bit;
    for (const auto& style : onWhenTrue)
        if (Containers::IsAttributeTrue(attributes, style.name))
            flags |= style.bit;
    window.SetStyleFlags(flags);
    return true;
}

void CSkinUIElementsHandler::MakeWindowContentAttributes(Containers::CNamedAttributes& content,
                                                         const CAttributes& window, bool bufferingDefaults)
{
    // The target is cleared before the copy, so content and window must be different objects;
    // passing the same one twice would lose the attributes.
    content.Clear();
    content.CopyFrom(window);
    // The content needs a name apart from the window's, because the window publishes its own
    // objects under the plain id. A window "main" gets content "main.content"; without an id, none
    // is made up.
    const char* id = window.GetValue("id");
    if (!Core::IsEmptyString(id)) {
        Core::CCharString contentId(id);
        contentId.Append(".content");
        content.SetValue("id", contentId.GetString());
    }
    // The window shows, fades and places itself; its content fills it.
    for (const char* name : {"display", "visible", "opacity", "h_position", "v_position"})
        content.RemoveValue(name);
    content.SetValue("mouse_sensitive", "true");
    // Fills in "false" only where the skin left the attribute out, so an explicit anti_flicker or
    // buffered value on the window still reaches the content.
    if (bufferingDefaults)
        for (const char* name : {"anti_flicker", "buffered"})
            if (!IsPresent(window, name))
                content.SetValue(name, "false");
}

// Opens two nested levels, the window and then the widget that fills it, which is why EndWindow
// pops two of each. The inherited attributes are pushed first, before anything is built from the
// element.
bool CSkinUIElementsHandler::StartWindow(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, true);
    auto* window = new GUI::CGenericWindow();
    // The controller and the published getters keep raw pointers to this window, so closing must
    // not end the object's life. CWindowCloseCommand is what deletes it.
    window->SetHideOnClose(true);
    ApplyWindowStyleAttributes(*window, attributes);
    StartWindowLevel(*window, attributes);
    Containers::CNamedAttributes content;
    MakeWindowContentAttributes(content, attributes, true);
    return StartWidget(content);
}

bool CSkinUIElementsHandler::StartWindowLevel(GUI::CWindow& window, const CAttributes& attributes)
{
    // The window's own objects do not decide whether the element is built.
    ApplyWindowAttributes(window, attributes);
    AddCellToParent(nullptr, attributes);
    // A window without a native handle is not open yet: its opening is queued and a close command
    // takes ownership. One that already has a handle is neither queued nor given an owner here.
    if (window.GetNativeHandle() == nullptr) {
        QueueOpenWindow(window);
        auto* close = new CWindowCloseCommand(&window);
        // With no skin UI to run the command when the skin closes, the handler holds on to it, and
        // so to the window.
        if (m_skinUI != nullptr)
            m_skinUI->AddCloseCommand(close);
        else
            m_unownedWindows.emplace_back(close);
    }
    CContainerLevel level;
    level.window = &window;
    PushContainer(level, CInsertionLevel());
    return true;
}

bool CSkinUIElementsHandler::EndWindow()
{
    // Must test the same condition under which ApplyWindowAttributes pushed the controller's open
    // list, or the stack of lists goes out of step.
    if (!m_modelFactory.IsPreCompileMode())
        PopOpenList();
    for (int level = 0; level < 2; ++level) {
        PopContainer();
        PopInheritedAttributes();
    }
    return true;
}

// Works in two stages: first the attributes set up the controller and the window, then the
// resulting state is published in the skin model. The order matters, since the published defaults
// are read back from the objects just configured. Returns false only when publishing fails.
bool CSkinUIElementsHandler::ApplyWindowAttributes(GUI::IWindow& window, const CAttributes& attributes)
{
    auto* controller = new CWindowController(&window);
    m_lastWindowController = controller;
    if (m_skinUI != nullptr)
        m_skinUI->GetSkinModel().AddDisconnect(controller, 1);
    else
        m_unownedControllers.emplace_back(controller);

    // A missing attribute leaves the controller's own visibility alone. A present one means
    // visible unless it reads as false, whereas "modal" below has to read as true to take effect.
    if (IsPresent(attributes, "visible"))
        controller->SetVisible(!Containers::IsAttributeFalse(attributes, "visible"));
    if (IsPresent(attributes, "modal")) {
        const bool modal = Containers::IsAttributeTrue(attributes, "modal");
        // A modal window waits to be shown, whatever "visible" said.
        if (modal)
            controller->SetVisible(false);
        controller->SetModal(modal);
    }
    m_modelFactory.ExposeEnabledParam(window, attributes, nullptr);

    const char* opacityText = attributes.GetValue("opacity");
    if (!Core::IsEmptyString(opacityText)) {
        // Accepts a percentage or a fraction: "50%" gives 50 * 0.01 = 0.5, the same as "0.5", and
        // "150%" gives 1.5, which is clamped to 1.0.
        const bool percent = std::strchr(opacityText, '%') != nullptr;
        double opacity = percent ? Containers::GetFloatAttribute(attributes, "opacity", 100.0f) * 0.01
                                 : Containers::GetFloatAttribute(attributes, "opacity", 1.0f);
        // NaN is tested before clamping because fmax returns its other operand when one is NaN:
        // the clamp alone would turn NaN into 0.0, a fully transparent window, instead of an
        // opaque one.
        opacity = std::isnan(opacity) ? 1.0 : std::fmin(std::fmax(opacity, 0.0), 1.0);
        window.SetOpacity(float(opacity));
    }
    window.SetTitle(attributes.GetValue("title"));
    // GetOpenList still returns the enclosing list here, as this window's own list is pushed
    // further down. Moving this below PushOpenList would put the controller's OnPostOpen on its
    // own list.
    if (ISkinWidgetOpenList* list = GetOpenList())
        list->AddCommand(new Core::TReturnCommand<CWindowController, bool>(&CWindowController::OnPostOpen, controller));

    // A missing position reads as kNoPosition. The setter is called only when the value differs
    // from what the controller already holds.
    const double h = Containers::GetDoubleAttribute(attributes, "h_position", CWindowController::kNoPosition);
    if (h != controller->GetHPosition())
        controller->SetHPosition(h);
    const double v = Containers::GetDoubleAttribute(attributes, "v_position", CWindowController::kNoPosition);
    if (v != controller->GetVPosition())
        controller->SetVPosition(v);
    controller->SetResetPositionOnClose(Containers::IsAttributeTrue(attributes, "reset_position_on_close"));
    // Pushed before any of the returns below, so that EndWindow finds a list to pop even if the
    // window has no id or a later publish fails.
    if (!m_modelFactory.IsPreCompileMode())
        PushOpenList(&controller->GetOpenList());

    // Published names are derived from the id and registered in the skin's model, so without
    // either there is nothing to publish, which counts as success.
    if (Core::IsEmptyString(attributes.GetValue("id")) || m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    GUI::IWindow* w = &window;
    CWindowController* c = controller;
    constexpr unsigned kBoolean = DataModel::Objects::kParamTypeBoolean;
    constexpr unsigned kContinuous = DataModel::Objects::kParamTypeContinuous;
    constexpr unsigned kInteger = DataModel::Objects::kParamTypeInteger;
    // One row for each simple numeric property. Defaults are taken now, after the attributes were
    // applied: opacity="50%" publishes a default of 0.5. The lambdas capture raw pointers, so
    // window and controller must live as long as the model can call them.
    const struct
    {
        const char* property;
        const char* name; // null: the object's full name
        unsigned type;
        double max;
        double defaultValue;
        std::function<double()> get;
        std::function<void(double)> set;
        Core::IEventProvider* event;
    } params[] = {
        {"focus", nullptr, kBoolean, 1.0, 0.0, [w] { return w->HasFocus() ? 1.0 : 0.0; },
         [w](double value) { w->SetFocus(value != 0.0); }, &window.GetFocusChangedEventProvider()},
        {"opacity", nullptr, kContinuous, 1.0, double(window.GetOpacity()), [w] { return double(w->GetOpacity()); },
         [w](double value) {
             // Scripts may write anything; NaN would reach the window's alpha.
             if (!std::isnan(value))
                 w->SetOpacity(float(std::fmin(std::fmax(value, 0.0), 1.0)));
         },
         &window.GetOpacityChangedEventProvider()},
        {"visible", nullptr, kBoolean, 1.0, controller->IsVisible() ? 1.0 : 0.0,
         [c] { return c->IsVisible() ? 1.0 : 0.0; }, [c](double value) { c->SetVisible(value != 0.0); },
         &controller->GetVisibleChangedEvent()},
        {"modal", nullptr, kBoolean, 1.0, controller->IsModal() ? 1.0 : 0.0, [c] { return c->IsModal() ? 1.0 : 0.0; },
         [c](double value) { c->SetModal(value != 0.0); }, nullptr},
    };
    // Builds one numeric param from a getter and setter and registers it with a minimum of 0. With
    // subParams, the "property" prefix is applied as full param attributes; otherwise only as
    // metadata.
    const auto publish = [&](const char* property, const char* name, unsigned type, double max, double defaultValue,
                             std::function<double()> get, std::function<void(double)> set,
                             Core::IEventProvider* event, bool subParams) {
        const Core::CCharString id = GetSubObjectName(attributes, property);
        // An empty name means this property is not to be published, so it is skipped without
        // failing the element.
        if (id.IsEmpty())
            return true;
        auto* property_ = AddFunctionProperty(model, std::move(get), std::move(set));
        auto* param = new CPropertyParam(property_, &CFunctionProperty::Get, &CFunctionProperty::Set, event);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName(name != nullptr ? name : id.GetString());
        info.SetType(type);
        info.SetMin(0.0);
        info.SetMax(max);
        info.SetDefault(defaultValue);
        bool attributesApplied = true;
        if (subParams) {
            // Positions show as whole numbers, 120.0 as "120", and opacity below with two
            // decimals, 0.5 as "0.50". The formatter is installed before the skin's attributes are
            // applied.
            info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), true);
            attributesApplied = m_modelFactory.ApplySubParamAttributes(info, attributes, property);
        } else {
            if (type == kContinuous)
                info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f", false, "{value}"), true);
            attributesApplied = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, property);
        }
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        // Registration comes first in the condition, so the param is added even when its
        // attributes failed to apply; the caller still gets false.
        return model.AddParam(id.GetString(), registered, required, 1) && attributesApplied;
    };
    // Stops at the first failure; params registered before it are not withdrawn.
    for (const auto& p : params)
        if (!publish(p.property, p.name, p.type, p.max, p.defaultValue, p.get, p.set, p.event, false))
            return false;

    // The title is text, so it cannot go through publish, which handles doubles. The model owns
    // the CWindowTitle adapter, and the default is the title set from the attributes above.
    const Core::CCharString titleId = GetSubObjectName(attributes, "title");
    if (!titleId.IsEmpty()) {
        auto* title = new CWindowTitle(w, model.GetThreadInvoker());
        model.AddOwnedObject(title);
        auto* string = new CTitleString(title, &CWindowTitle::Get, &CWindowTitle::Set);
        DataModel::Objects::CStringInfo& info = string->GetWritableInfo();
        info.SetName(titleId.GetString());
        info.SetDefaultValue(window.GetTitle());
        const bool metadata = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, "title");
        ISkinModel::TPlain<const char*, ISkinModel::StringInfo>* registered = string;
        if (!(model.AddString(titleId.GetString(), registered, required, 1) && metadata))
            return false;
    }

    // The largest signed 32-bit integer, 2^31 - 1, used as the upper end of both position ranges.
    const double kMaxPosition = 2147483647.0;
    if (!publish("h_position", "H Position", kInteger, kMaxPosition, controller->GetHPosition(),
                 [c] { return c->GetHPosition(); }, [c](double value) { c->SetHPosition(value); },
                 &controller->GetHPositionChangedEvent(), true))
        return false;
    return publish("v_position", "V Position", kInteger, kMaxPosition, controller->GetVPosition(),
                   [c] { return c->GetVPosition(); }, [c](double value) { c->SetVPosition(value); },
                   &controller->GetVPositionChangedEvent(), true);
}

} // namespace Orrin::AppEngine
