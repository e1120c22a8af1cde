// The attribute groups of elements that show or edit a parameter: binding a
// control, viewer or axis to a model object by identifier, the axis
// attributes, the fine ratio, the "<id>." objects that publish the widget's
// value, gesture and axis, the state images, and the pushed state.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/containers/named_attributes.h"
#include "core/events/event_provider_mux.h"
#include "core/ownership.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/curve_viewer.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_control.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/values/param_viewer.h"
#include "datamodel/values/surface_viewer.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/multi_film_strip_drawer.h"
#include "graphics/pushable_image_widget_graphics.h"
#include "skin/skin_parser.h"
#include "skin_ui/function_property.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

using CConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using CPropertyParam =
    DataModel::TCaptureValueWrapper<CFunctionProperty, IConstParamInfo, CParamInfo, double, double, CConverter>;
using CConstPropertyParam = DataModel::TConstCaptureValueWrapper<CFunctionProperty, IConstParamInfo, CParamInfo, double, CConverter>;
using CPushedParam =
    DataModel::TConstCaptureValueWrapper<DataModel::GUIWidgets::CPushableWidgetState, IConstParamInfo, CParamInfo,
                                         bool, DataModel::DefaultGetValueConverter<bool, double, bool>>;

// Fills in the parameter info of a published object. Only a continuous type gets a number format,
// with two decimals, so 0.5 reads "0.50". A caller wanting other text sets it afterwards, as
// ExposePushedState does.
void Describe(CParamInfo& info, const char* name, unsigned type, double min, double max, double defaultValue)
{
    info.SetName(name);
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
    if (type == DataModel::Objects::kParamTypeContinuous)
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f", false, "{value}"), true);
}

// Finds the object of the identifier at link time and hands it over; the
// lookup reports a missing or wrongly typed object. Its link is cut by
// disconnecting `linked`, the control it connects.
template <typename Interface>
class CBindCommand : public ILinkCommand
{
public:
    // The identifier is copied, since the command runs at link time and the attribute text need
    // not last that long. A null becomes an empty string, because building a std::string from null
    // is undefined; the lookup then deals with it like any other identifier.
    CBindCommand(const IConstAppObjectsDictionary* objects, const char* identifier,
                 std::function<void(Interface&)> connect, Core::IDisconnect* linked = nullptr)
        : m_objects(objects), m_identifier(identifier != nullptr ? identifier : ""), m_connect(std::move(connect)),
          m_linked(linked)
    {
    }

    // True only when the object was found and handed to the connect function. Without a dictionary
    // it fails at once, before the lookup that would report the identifier.
    bool Execute() override
    {
        if (m_objects == nullptr)
            return false;
        Interface* object = FindTypedObject<Interface>(*m_objects, m_identifier.c_str(), true);
        if (object != nullptr)
            m_connect(*object);
        return object != nullptr;
    }
    const void* GetLinkTarget() const override
    {
        // A dynamic_cast to void gives the address of the complete object. Two commands on the
        // same control therefore compare equal whichever base class the pointer came through; a
        // plain conversion could give different addresses under multiple inheritance.
        return m_linked != nullptr ? dynamic_cast<const void*>(m_linked) : nullptr;
    }
    void Unlink() override
    {
        // Commands made without a linked object, such as those of BindParamInfo, have nothing to
        // cut here and do nothing.
        if (m_linked != nullptr)
            m_linked->Disconnect();
    }

private:
    // Neither this pointer nor m_linked is owned. The dictionary and the control must still exist
    // whenever the command is executed or unlinked.
    const IConstAppObjectsDictionary* m_objects;
    std::string m_identifier;
    std::function<void(Interface&)> m_connect;
    Core::IDisconnect* m_linked;
};

// Holds a bare reference, so the object must still be alive when the command is executed.
// Destroying a widget before its disconnect commands have run would leave them pointing at freed
// memory.
class CDisconnectCommand : public Core::ICommand
{
public:
    explicit CDisconnectCommand(Core::IDisconnect& object) : m_object(object) {}
    void Execute() override { m_object.Disconnect(); }

private:
    Core::IDisconnect& m_object;
};

// Adapts the parser, which reads the fixed name "response_curve" from an attribute set, to a value
// found under a prefixed name. The value is put alone into a temporary set under the fixed name; a
// null value passes an empty set, so the parser picks its own default.
int ResponseCurveFromName(const char* text)
{
    if (text == nullptr)
        return CSkinModelFactory::ParseResponseCurve(Containers::CNamedAttributes());
    Containers::CNamedAttributes single;
    single.SetValue("response_curve", text);
    return CSkinModelFactory::ParseResponseCurve(single);
}

// A finite number of the attribute, else the default.
double FiniteAttribute(const IConstNamedAttributes& attributes, const std::string& name, double defaultValue)
{
    // Keeps infinity and NaN out of the zoom and offset arithmetic. Finite values pass as they
    // are, with no range check.
    const double value = Containers::GetDoubleAttribute(attributes, name.c_str(), defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

} // namespace

// Registers both ends of a connection: a link command that finds the object and connects the
// target, and, when there is a skin UI, a command that disconnects it again. Both refer to the
// target without owning it, so it has to outlive them. Passing it as the linked object also lets
// the command report its target and unlink it.
template <typename Interface, typename Target>
static void AppendBinding(CSkinUIElementsHandler& handler, Target& target, const char* identifier)
{
    handler.GetModelFactory().AddLinkCommand(new CBindCommand<Interface>(
        handler.GetModelFactory().GetLookUpDictionary(), identifier,
        [&target](Interface& object) { target.Connect(object); }, &target));
    if (ISkinUI* skinUI = handler.GetSkinUI())
        skinUI->AddDisconnectCommand(new CDisconnectCommand(target));
}

// Asks for ICaptureParam, the interface through which a control can change the parameter. A
// missing or wrong identifier does not show here, as nothing is returned; it comes to light when
// the link command runs.
void CSkinUIElementsHandler::BindParam(const char* name, DataModel::Controls::CParamControl& control,
                                       const CAttributes& attributes, const char* prefix)
{
    AppendBinding<DataModel::ICaptureParam>(*this, control, attributes.GetValue(Prefixed(prefix, name).c_str()));
}

// Asks for the const interface, so a viewer can also be bound to a parameter that is only
// readable.
void CSkinUIElementsHandler::BindViewerParam(const char* name, DataModel::Controls::CParamViewer& viewer,
                                             const CAttributes& attributes, const char* prefix)
{
    AppendBinding<DataModel::IConstCaptureParam>(*this, viewer,
                                                 attributes.GetValue(Prefixed(prefix, name).c_str()));
}

// The same deferred binding for curves, again through a const interface; BindSurface differs only
// in the type it looks up.
void CSkinUIElementsHandler::BindCurve(const char* name, DataModel::Controls::CCurveViewer& viewer,
                                       const CAttributes& attributes, const char* prefix)
{
    AppendBinding<DataModel::IConstCaptureCurve>(*this, viewer, attributes.GetValue(Prefixed(prefix, name).c_str()));
}

void CSkinUIElementsHandler::BindSurface(const char* name, DataModel::Controls::CSurfaceViewer& viewer,
                                         const CAttributes& attributes, const char* prefix)
{
    AppendBinding<DataModel::IConstCaptureSurface>(*this, viewer,
                                                   attributes.GetValue(Prefixed(prefix, name).c_str()));
}

// Does not go through AppendBinding, because an axis receives its info by SetInfo and not by
// Connect. The command gets no linked object, so it reports no link target and its Unlink does
// nothing; the axis is released by the disconnect command alone.
void CSkinUIElementsHandler::BindParamInfo(DataModel::Controls::CParamViewerConfig& configuration,
                                           const CAttributes& attributes, const char* prefix)
{
    const char* identifier = attributes.GetValue(Prefixed(prefix, "param_info_id").c_str());
    m_modelFactory.AddLinkCommand(new CBindCommand<IConstParamInfo>(
        m_modelFactory.GetLookUpDictionary(), identifier,
        [&configuration](IConstParamInfo& info) { configuration.SetInfo(&info); }));
    if (m_skinUI != nullptr)
        m_skinUI->AddDisconnectCommand(new CDisconnectCommand(configuration));
}

// Sets up an axis from its attributes without publishing its count, zoom or offset.
// PublishConfigObjects builds on it, and the menu button calls it directly for its display axis.
// The result reflects ExposeReverseParam alone; the other attributes fall back to defaults and
// cannot fail.
bool CSkinUIElementsHandler::ApplyConfigAttributes(DataModel::Controls::IParamViewerConfig& configuration,
                                                   const CAttributes& attributes, const char* prefix,
                                                   int minimumCount)
{
    const std::string countName = Prefixed(prefix, "positions_count");
    const int count = Containers::GetIntAttribute(attributes, countName.c_str(), -1);
    // With a minimum of 0, an absent count or -1 makes no call and the axis keeps its own count,
    // while 5 sets 5 and -3 sets 0. With a minimum of 2, an absent count and a count of 1 both set
    // 2.
    if ((attributes.GetValue(countName.c_str()) != nullptr && count != -1) || minimumCount > 0)
        configuration.SetStepsCount(count > minimumCount ? count : minimumCount);
    configuration.SetResponseCurve(
        ResponseCurveFromName(attributes.GetValue(Prefixed(prefix, "response_curve").c_str())));
    const bool reverse = m_modelFactory.ExposeReverseParam(configuration, attributes, prefix);
    configuration.SetZoom(FiniteAttribute(attributes, Prefixed(prefix, "zoom"), 1.0));
    configuration.SetZoomPosition(FiniteAttribute(attributes, Prefixed(prefix, "offset"), 0.0));
    configuration.SetZoomSteps(
        Containers::IsAttributeTrue(attributes, Prefixed(prefix, "enable_positions_zoom").c_str()));
    configuration.SetZoomStepsBase(
        Containers::GetIntAttribute(attributes, Prefixed(prefix, "positions_zoom_base_factor").c_str(), 1));
    configuration.SetMaxZoomStepsFactor(
        Containers::GetIntAttribute(attributes, Prefixed(prefix, "max_positions_zoom").c_str(), -1));
    // Only the value "log" turns the logarithmic scale on; without the attribute it is switched
    // off.
    configuration.SetLogScale(Containers::AttributeEquals(attributes, Prefixed(prefix, "scale").c_str(), "log"));
    // On unless the attribute says false, so the parameter's own mapping applies by default.
    configuration.SetUseInfoPositionMapper(
        !Containers::IsAttributeFalse(attributes, Prefixed(prefix, "use_parameter_curve").c_str()));
    return reverse;
}

// Applies the axis attributes, then publishes the count, zoom and offset as model parameters. The
// order matters: the defaults in the table are read back from the axis and must already hold the
// attribute values. Without a skin UI there is no model, and only the attributes are applied.
bool CSkinUIElementsHandler::PublishConfigObjects(DataModel::Controls::IParamViewerConfig& configuration,
                                                  const CAttributes& attributes, const char* prefix,
                                                  int minimumCount)
{
    bool result = ApplyConfigAttributes(configuration, attributes, prefix, minimumCount);
    if (m_skinUI == nullptr)
        return result;
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    // The getters and setters below keep this pointer and run long after the method has returned,
    // so the axis must live as long as the published objects are used.
    DataModel::Controls::IParamViewerConfig* axis = &configuration;

    // Used only as the upper end of the published zoom parameter. It is not passed to the axis, so
    // it does not limit a zoom given as an attribute.
    const double maxZoom = FiniteAttribute(attributes, Prefixed(prefix, "max_zoom"), 10.0);
    const struct
    {
        const char* property;
        unsigned type;
        double min;
        double max;
        double defaultValue;
        std::function<double()> get;
        std::function<void(double)> set;
        Core::IEventProvider* event;
        // Selects how the metadata is read: through ApplySubParamAttributes for the count and the
        // zoom, through ApplySubObjectMetadataAttributes for the offset.
        bool subParam;
    } objects[] = {
        {"positions_count", DataModel::Objects::kParamTypeInteger, 0.0, 2147483647.0,
         double(configuration.GetStepsCount()), [axis] { return double(axis->GetStepsCount()); },
         [axis](double value) {
             // NaN has no integer counterpart and is ignored, leaving the count as it was. Other
             // values are truncated and held within int: 4.9 gives 4, and 3000000000 gives
             // 2147483647.
             if (!std::isnan(value))
                 axis->SetStepsCount(DataModel::ConverterDetail::TruncateSaturating<int>(value));
         },
         &configuration.GetConfigChangedEvent(), true},
        {"zoom", DataModel::Objects::kParamTypeContinuous, 1.0, maxZoom, configuration.GetZoom(),
         [axis] { return axis->GetZoom(); }, [axis](double value) { axis->SetZoom(value); },
         &configuration.GetZoomChangedEvent(), true},
        {"offset", DataModel::Objects::kParamTypeContinuous, 0.0, 1.0, configuration.GetZoomPosition(),
         [axis] { return axis->GetZoomPosition(); }, [axis](double value) { axis->SetZoomPosition(value); },
         &configuration.GetZoomPositionChangedEvent(), false},
    };
    for (const auto& o : objects) {
        const std::string property = Prefixed(prefix, o.property);
        // An empty name means that the element publishes no such object. It is skipped without
        // counting as a failure.
        const Core::CCharString name = GetSubObjectName(attributes, property.c_str());
        if (name.IsEmpty())
            continue;
        auto* target = AddFunctionProperty(model, o.get, o.set);
        auto* param = new CPropertyParam(target, &CFunctionProperty::Get, &CFunctionProperty::Set, o.event);
        CParamInfo& info = param->GetWritableInfo();
        Describe(info, name.GetString(), o.type, o.min, o.max, o.defaultValue);
        const bool metadata = o.subParam
                                  ? m_modelFactory.ApplySubParamAttributes(info, attributes, property.c_str())
                                  : m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, property.c_str());
        // Set a second time after the metadata attributes, so whatever they did to the info, the
        // type still fits the getter and setter.
        info.SetType(o.type);
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        // AddParam stands first because && stops at the first false: placed after metadata or
        // result, it would be skipped after an earlier failure and the object would be missing
        // from the model.
        result = model.AddParam(name.GetString(), registered, required, 1) && metadata && result;
    }
    return result;
}

// Applies the axis and gesture settings of an editable control and publishes its objects. The two
// capture connections enclose PublishControlObjects: if listeners are called in the order they
// connect, the UI hears of the start of a gesture before the published objects do, and of its end
// after them.
bool CSkinUIElementsHandler::ApplyControlAttributes(DataModel::Controls::CParamControl& control,
                                                    const CAttributes& attributes, const char* prefix,
                                                    int minimumCount)
{
    const bool config = PublishConfigObjects(control, attributes, prefix, minimumCount);
    control.SetFineStepsFactor(Containers::GetIntAttribute(attributes, Prefixed(prefix, "fine_ratio").c_str(), 10));
    if (m_skinUI != nullptr)
        m_skinUI->ConnectBeginCapture(&control);
    const bool objects = PublishControlObjects(control, attributes, prefix);
    if (m_skinUI != nullptr)
        m_skinUI->ConnectEndCapture(&control);
    return config && objects;
}

// Publishes the control's position as a writable parameter and its gesture state as a read-only
// one. Each is optional, and having nothing to publish counts as success.
bool CSkinUIElementsHandler::PublishControlObjects(DataModel::Controls::CParamControl& control,
                                                   const CAttributes& attributes, const char* prefix)
{
    // Without an id there is no "<id>." to build names from, so nothing can be published.
    if (m_skinUI == nullptr || Core::IsEmptyString(attributes.GetValue("id")))
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    DataModel::Controls::CParamControl* c = &control;
    bool result = true;

    // Continuous, as the viewers' value is: a link or a widget over it must
    // be able to put the control anywhere a drag could.
    const Core::CCharString value = GetSubObjectName(attributes, Prefixed(prefix, "value").c_str());
    if (!value.IsEmpty()) {
        // Both directions work on the position, from 0 to 1, and not on the parameter's own units.
        // The control is held by pointer and must outlive the published object.
        auto* target = AddFunctionProperty(model, [c] { return c->GetPosition(); }, [c](double v) { c->MapPosition(v); });
        // The control is passed as the last argument as well, which the axis objects do not do:
        // this value belongs to something with a capture gesture of its own.
        auto* param = new CPropertyParam(target, &CFunctionProperty::Get, &CFunctionProperty::Set, &control.GetParamChangedEvent(),
                                         &control);
        CParamInfo& info = param->GetWritableInfo();
        Describe(info, value.GetString(), DataModel::Objects::kParamTypeContinuous, 0.0, 1.0, control.GetPosition());
        const bool metadata = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, "value");
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddParam(value.GetString(), registered, required, 1) && metadata && result;
    }

    const Core::CCharString capturing = GetSubObjectName(attributes, Prefixed(prefix, "capturing").c_str());
    if (!capturing.IsEmpty()) {
        // The flag changes both when a gesture begins and when it ends, but the wrapper takes a
        // single event. The mux joins the two, so listeners are told of either change.
        auto* events = new CoreUtilities::CEventProviderMux(&control.GetBeginCaptureEvent(),
                                                            &control.GetEndCaptureEvent());
        // The parameter only gets a pointer to the mux, so the model takes ownership and keeps it
        // alive.
        model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<CoreUtilities::CEventProviderMux>(events));
        // The null setter and the const wrapper make this read-only: others can watch a gesture
        // but cannot start or end one through it. The value is 1 while a gesture runs and 0
        // otherwise.
        auto* target = AddFunctionProperty(model, [c] { return c->IsCapturing() ? 1.0 : 0.0; }, nullptr);
        auto* param = new CConstPropertyParam(target, &CFunctionProperty::Get, events);
        CParamInfo& info = param->GetWritableInfo();
        Describe(info, capturing.GetString(), DataModel::Objects::kParamTypeBoolean, 0.0, 1.0, 0.0);
        const bool metadata = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, "value");
        ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddConstParam(capturing.GetString(), registered, required, 1) && metadata && result;
    }
    return result;
}

// The read-only counterpart of ApplyControlAttributes: the axis objects are published the same
// way, but there is no fine ratio and no capture connection, and the value has no setter. It takes
// no prefix, so it reads the plain attribute names. The axis result is returned even when no value
// is published.
bool CSkinUIElementsHandler::ApplyViewerAttributes(DataModel::Controls::CParamViewer& viewer,
                                                   const CAttributes& attributes)
{
    bool result = PublishConfigObjects(viewer, attributes, nullptr, 0);
    if (m_skinUI == nullptr)
        return result;
    const Core::CCharString value = GetSubObjectName(attributes, "value");
    if (value.IsEmpty())
        return result;
    ISkinModel& model = m_skinUI->GetSkinModel();
    DataModel::Controls::CParamViewer* v = &viewer;
    auto* target = AddFunctionProperty(model, [v] { return v->GetPosition(); }, nullptr);
    auto* param = new CConstPropertyParam(target, &CFunctionProperty::Get, &viewer.GetParamChangedEvent());
    Describe(param->GetWritableInfo(), value.GetString(), DataModel::Objects::kParamTypeContinuous, 0.0, 1.0,
             viewer.GetPosition());
    ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
    // As with the axis objects, the registration comes first in the expression so that an earlier
    // failure cannot skip it.
    return model.AddConstParam(value.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1) && result;
}

namespace {

// The state images: the slot each goes to, and the attribute's suffix.
const struct
{
    // The same number goes to SetImage and comes back from FindUnevenStrip, so this table serves
    // both for loading images and for naming a faulty one.
    int slot;
    const char* suffix;
} kStateImageSlots[] = {{1, nullptr}, {0, "_disabled"}, {3, "_hover"}, {2, "_focus"}, {4, "_pushed"}};

// The list holds pointers to string literals, which last for the whole program, so it can be
// returned and kept freely. For the hover state it is "image", "_hover"; for the normal state just
// "image".
std::vector<const char*> StateImageAttribute(const char* suffix)
{
    std::vector<const char*> parts{"image"};
    if (suffix != nullptr)
        parts.push_back(suffix);
    return parts;
}

} // namespace

// Calls setImage once for each of the five states, in the order 1, 0, 3, 2, 4, even when no image
// was loaded. The receiver must therefore accept null pointers.
void CSkinUIElementsHandler::LoadStateImagesInto(
    const CAttributes& attributes,
    const std::function<void(int, Graphics::ISharedImageResource*, Graphics::ISharedImageResource*)>& setImage)
{
    for (const auto& s : kStateImageSlots) {
        // Both pointers start from null for each state, so one state's image cannot be carried
        // over to the next.
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mouseMask = nullptr;
        LoadWidgetImage(attributes, StateImageAttribute(s.suffix), image, mouseMask);
        setImage(s.slot, image, mouseMask);
    }
}

// Warns when a strip cannot be cut into equal frames. A strip 405 pixels high with images_count=10
// leaves 5 pixels over, so the frames drift from their places. Nothing is corrected, and the strip
// is drawn as it is.
void CSkinUIElementsHandler::CheckStripFrames(const Graphics::CMultiFilmStripDrawer& drawer,
                                              const CAttributes& attributes)
{
    // A negative result means that the strips are even. Otherwise it is the slot of an uneven one,
    // and only that slot is reported.
    const int uneven = drawer.FindUnevenStrip();
    if (uneven < 0 || m_log == nullptr)
        return;
    std::string name;
    // Goes from the slot back to the attribute and its file path. Without a parser or a path the
    // name stays empty, and the warning is logged all the same.
    for (const auto& s : kStateImageSlots)
        if (s.slot == uneven && m_parser != nullptr) {
            // The parser returns an array that the caller has to free; the array form of
            // unique_ptr releases it with delete[] once the path is copied.
            const std::unique_ptr<char[]> path(
                m_parser->FindStateFileAttribute(attributes, StateImageAttribute(s.suffix)));
            if (path)
                name = path.get();
        }
    // The size of the whole strip and not of one frame, as it is the full height or width that
    // must be a multiple of the frame count.
    const Core::C2DSize size = drawer.GetCatalog().GetImageSize(uneven);
    const bool vertical = drawer.IsVertical();
    const std::string message =
        m_modelFactory.DescribeCurrentElement() + ": the image '" + name + "' is " + std::to_string(size.width) +
        " x " + std::to_string(size.height) + " pixels, and its " + (vertical ? "height" : "width") +
        " does not divide into images_count=" + std::to_string(drawer.GetFramesCount()) +
        " frames of equal size " + (vertical ? "top to bottom" : "side by side") +
        ": its frames are drawn out of line.";
    m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
}

bool CSkinUIElementsHandler::LoadStateImages(DataModel::GUIWidgets::CPushableImageWidgetGraphics& graphics,
                                             const CAttributes& attributes)
{
    // The lambda may hold graphics by reference because LoadStateImagesInto calls it only before
    // returning.
    LoadStateImagesInto(attributes, [&graphics](int slot, Graphics::ISharedImageResource* image,
                                                Graphics::ISharedImageResource* mouseMask) {
        graphics.SetImage(slot, image, mouseMask);
    });
    // Runs once after all five states, so the size can take account of every image and not just
    // the first.
    graphics.FitSizeToImages();
    return true;
}

// Publishes whether the widget is pressed as a read-only parameter. Having no skin UI or no name
// for the object is a success, so false can only come from the registration itself.
bool CSkinUIElementsHandler::ExposePushedState(DataModel::GUIWidgets::CPushableWidgetState& state,
                                               const CAttributes& attributes)
{
    if (m_skinUI == nullptr)
        return true;
    const Core::CCharString name = GetSubObjectName(attributes, "pushed");
    if (name.IsEmpty())
        return true;
    // Reads the widget's state directly, without a function property in between, and converts the
    // bool to 0 or 1. The state must therefore outlive the published object.
    auto* param = new CPushedParam(&state, &DataModel::GUIWidgets::CPushableWidgetState::IsPushed,
                                   &state.GetPushedChangedEvent());
    CParamInfo& info = param->GetWritableInfo();
    // The info carries the fixed name "Pushed", while the object is registered under its full
    // name; the other objects here use the full name for both.
    Describe(info, "Pushed", DataModel::Objects::kParamTypeBoolean, 0.0, 1.0, state.IsPushed() ? 1.0 : 0.0);
    // The texts follow the values in order: 0 shows "up" and 1 shows "down".
    info.SetValueToText(new DataModel::Objects::CEnumToText("up;down"), true);
    ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
    return m_skinUI->GetSkinModel().AddConstParam(name.GetString(), registered, m_modelFactory.GetRequiredObjects(),
                                                  1);
}

} // namespace Orrin::AppEngine
