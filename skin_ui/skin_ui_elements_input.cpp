// The input of a widget as objects of the skin model: mouse position,
// buttons, wheel, double clicks and keys. A source is made only for a kind of
// input the skin refers to.
#include <cfloat>
#include <cstring>

#include "core/ownership.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/widget_base.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/widget_event_wrappers.h"

namespace Orrin::AppEngine {
namespace {

using NumberConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using TextConverter = DataModel::DefaultGetValueConverter<const char*, const char*, const char*>;
// Fixes all the types but the target, so the publisher can wrap a double getter of any source
// class. TConstText does the same for text.
template <typename Target>
using TConstNumber = DataModel::TConstCaptureValueWrapper<Target, DataModel::Objects::IConstParamInfo,
                                                          DataModel::Objects::CParamInfo, double, NumberConverter>;
template <typename Target>
using TConstText = DataModel::TConstCaptureValueWrapper<Target, DataModel::Objects::IConstStringInfo,
                                                        DataModel::Objects::CStringInfo, const char*, TextConverter>;

// Registers the objects of one widget in order, remembering the first refusal.
class CInputPublisher
{
public:
    // Reads the skin model through GetSkinUI() without a test, so the handler must have a skin UI.
    // The attributes are kept by reference and have to outlive the publisher, which is meant to be
    // a local of one call.
    CInputPublisher(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes)
        : m_handler(handler), m_attributes(attributes), m_model(handler.GetSkinUI()->GetSkinModel()),
          m_required(handler.GetModelFactory().GetRequiredObjects())
    {
    }

    // An empty result means the object is not wanted; callers test for it before they create a
    // source.
    Core::CCharString Name(const char* property) const { return m_handler.GetSubObjectName(m_attributes, property); }

    // The wrapper goes to the model, which disconnects it before the widgets
    // go and deletes it when cleared.
    template <typename Wrapper>
    Wrapper* Own(Wrapper* wrapper)
    {
        // Called as soon as a source is created and before anything is registered from it, so a
        // refusal later on leaves the source in the model's hands. Returning the same pointer lets
        // creation and hand-over share one expression.
        m_model.AddDisconnect(wrapper, 1);
        return wrapper;
    }

    // Both names are needed: the full one registers the object, while the bare property, such as
    // "mouse_down", selects its metadata attributes. The event tells the wrapper's listeners that
    // the getter has a new value.
    template <typename Target>
    bool ConstParam(const Core::CCharString& name, const char* property, Target* target,
                    double (Target::*getter)() const, Core::IEventProvider& event, unsigned type, double min,
                    double max, const char* labels)
    {
        auto* param = new TConstNumber<Target>(target, getter, &event);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName(name.GetString());
        info.SetType(type);
        info.SetMin(min);
        info.SetMax(max);
        info.SetDefault(0.0);
        // Labels are optional. With null the value keeps the info's own text conversion.
        if (labels != nullptr)
            info.SetValueToText(new DataModel::Objects::CEnumToText(labels), true);
        // Runs after the built-in type, range and default are set, so that the skin's attributes
        // are applied on top of them, and before the model sees the object. A failure here does
        // not prevent the registration; it only makes the result false.
        const bool metadata = m_handler.GetModelFactory().ApplySubObjectMetadataAttributes(info, m_attributes, property);
        ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
        return m_model.AddConstParam(name.GetString(), registered, m_required, 1) && metadata;
    }

    bool Event(const Core::CCharString& name, Core::IEventProvider& event)
    {
        // The event is a part of a source that has already gone through Own, so nothing is created
        // here and only its address is registered.
        return m_model.AddDynamicObject(name.GetString(), &event, m_required, 0);
    }

    template <typename Target>
    bool ConstString(const Core::CCharString& name, Target* target, const char* (Target::*getter)() const,
                     Core::IEventProvider& event)
    {
        // The text counterpart of ConstParam, without type, range or metadata attributes.
        auto* string = new TConstText<Target>(target, getter, &event);
        string->GetWritableInfo().SetName(name.GetString());
        ISkinModel::TConstPlain<const char*, ISkinModel::StringInfo>* registered = string;
        return m_model.AddConstString(name.GetString(), registered, m_required, 1);
    }

private:
    CSkinUIElementsHandler& m_handler;
    const Containers::IConstNamedAttributes& m_attributes;
    ISkinModel& m_model;
    ISkinModelExposure* m_required;
};

// "<id>.<base>" with ".characters" and ".key", for one direction of keys.
template <typename Wrapper>
bool PublishKeys(CInputPublisher& publisher, GUI::IWidgetBase& widget, const char* handledKeys, const char* base)
{
    const Core::CCharString eventName = publisher.Name(base);
    if (eventName.IsEmpty())
        return true;
    // One source serves the event, the characters and the key code, so all three describe the same
    // stream of keys.
    auto* wrapper = publisher.Own(new Wrapper(widget, handledKeys));
    if (!publisher.Event(eventName, wrapper->GetKeyEvent()))
        return false;
    // For the base "key_pressed" this gives "key_pressed.characters", and the key code below is
    // "key_pressed.key".
    const std::string characters = std::string(base) + ".characters";
    const Core::CCharString charactersName = publisher.Name(characters.c_str());
    // The target type is written out because the wrapper is of a derived class while the getter
    // belongs to CWidgetKeyEventsWrapper. Deduced from both arguments, the type would be ambiguous
    // and the call would not compile.
    if (!charactersName.IsEmpty() &&
        !publisher.ConstString<CWidgetKeyEventsWrapper>(charactersName, wrapper, &CWidgetKeyEventsWrapper::GetCharacters,
                                                        wrapper->GetCharactersChangedEvent()))
        return false;
    const std::string key = std::string(base) + ".key";
    const Core::CCharString keyName = publisher.Name(key.c_str());
    // A key object that is not wanted counts as success. Otherwise the code is published as an
    // integer from 0 to kUnknown, with the key names as its value texts.
    return keyName.IsEmpty() ||
           publisher.ConstParam<CWidgetKeyEventsWrapper>(keyName, key.c_str(), wrapper, &CWidgetKeyEventsWrapper::GetKeyCode,
                                                         wrapper->GetKeyCodeChangedEvent(),
                                                         DataModel::Objects::kParamTypeInteger, 0.0,
                                                         double(GUI::Keys::kUnknown), GUI::Keys::kVirtualKeyNames);
}

} // namespace

bool CSkinUIElementsHandler::PublishWidgetInputObjects(GUI::IWidgetBase& widget, const CAttributes& attributes)
{
    // Having no skin UI is not an error, there is just no model to publish to. The test has to
    // come before the publisher, whose constructor uses the skin UI. From here on the first
    // refused registration ends the function with false.
    if (m_skinUI == nullptr)
        return true;
    CInputPublisher publisher(*this, attributes);
    using DataModel::Objects::kParamTypeContinuous;

    // The four position objects share one source, made for the first of them.
    static const char* const kPositions[] = {"mouse_position.x", "mouse_position.y", "mouse_screen_position.x",
                                             "mouse_screen_position.y"};
    // Matched to kPositions by index, so the two tables must keep the same order and length.
    static double (CWidgetMousePositionWrapper::*const kPositionGetters[])() const = {
        &CWidgetMousePositionWrapper::GetX, &CWidgetMousePositionWrapper::GetY,
        &CWidgetMousePositionWrapper::GetScreenX, &CWidgetMousePositionWrapper::GetScreenY};
    CWidgetMousePositionWrapper* position = nullptr;
    for (size_t i = 0; i < std::size(kPositions); ++i) {
        const Core::CCharString name = publisher.Name(kPositions[i]);
        if (name.IsEmpty())
            continue;
        // Created at the first wanted name and used again for the later ones. If the skin wants
        // only "mouse_screen_position.y", it is made in the fourth round; if it wants none, it is
        // never made.
        if (position == nullptr)
            position = publisher.Own(new CWidgetMousePositionWrapper(widget, GetPixelScaleFactor()));
        // Even entries are x and odd ones y, for the widget and the screen position alike: index
        // 2, the screen x, gets the x event. An entry added to the tables has to keep this
        // alternation.
        Core::IEventProvider& event = i % 2 == 0 ? position->GetXChangedEvent() : position->GetYChangedEvent();
        // The lower limit is -DBL_MAX because DBL_MIN is the smallest positive normal number,
        // which would shut out zero and negative positions.
        if (!publisher.ConstParam(name, kPositions[i], position, kPositionGetters[i], event, kParamTypeContinuous,
                                  -DBL_MAX, DBL_MAX, nullptr))
            return false;
    }

    const Core::CCharString down = publisher.Name("mouse_down");
    if (!down.IsEmpty()) {
        // The state is published as a number from 0 to 4, with no value texts.
        auto* buttons = publisher.Own(new CWidgetMouseButtonsState(widget));
        if (!publisher.ConstParam(down, "mouse_down", buttons, &CWidgetMouseButtonsState::GetState,
                                  buttons->GetStateChangedEvent(), kParamTypeContinuous, 0.0, 4.0, nullptr))
            return false;
    }

    const Core::CCharString wheelUp = publisher.Name("mouse_wheel_up");
    const Core::CCharString wheelDown = publisher.Name("mouse_wheel_down");
    // Either name is enough to create the source, and both directions share it. Each event is then
    // registered only if its own name is wanted.
    if (!wheelUp.IsEmpty() || !wheelDown.IsEmpty()) {
        auto* wheel = publisher.Own(new CWidgetMouseWheelEventsWrapper(widget));
        if (!wheelUp.IsEmpty() && !publisher.Event(wheelUp, wheel->GetWheelUpEvent()))
            return false;
        if (!wheelDown.IsEmpty() && !publisher.Event(wheelDown, wheel->GetWheelDownEvent()))
            return false;
    }

    const Core::CCharString doubleClicked = publisher.Name("mouse_double_clicked");
    if (!doubleClicked.IsEmpty()) {
        auto* clicks = publisher.Own(new CWidgetMouseDoubleClickEventWrapper(widget));
        if (!publisher.Event(doubleClicked, clicks->GetDoubleClickedEvent()))
            return false;
    }

    // One list of handled keys applies to both presses and releases. The releases are published
    // only if the presses were not refused.
    const char* handledKeys = attributes.GetValue("handled_keys");
    return PublishKeys<CWidgetKeyDownEventsWrapper>(publisher, widget, handledKeys, "key_pressed") &&
           PublishKeys<CWidgetKeyUpEventsWrapper>(publisher, widget, handledKeys, "key_released");
}

} // namespace Orrin::AppEngine
