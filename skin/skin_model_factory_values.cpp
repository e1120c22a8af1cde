// The value elements of the model factory: parameters, formula parameters,
// parameter animators, strings, curves and surfaces.
#include <cstring>
#include <functional>

#include "core/containers/named_attribute_functions.h"
#include "core/events/notify.h"
#include "core/ownership.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_curve_value_param.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_animation.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/capture_surface_from_curve_over_time.h"
#include "datamodel/objects/capture_surface_value_param.h"
#include "datamodel/objects/curve_from_param_over_time.h"
#include "datamodel/values/parametrized_capture_object.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/model_connect_commands.h"
#include "datamodel/wrappers/paused_param_wrappers.h"
#include "datamodel/wrappers/skin_model.h"
#include "math/constant.h"
#include "math/formula/formula_builder.h"
#include "script/app_script_engine.h"
#include "skin/event_connector.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;
namespace Objects = DataModel::Objects;

namespace {

// Runs a script command whenever the event it listens to fires; owns it.
class CScriptListener : public Core::INotify
{
public:
    explicit CScriptListener(Core::ICommand* command) : m_command(command) {}
    // The listener deletes its command, so a copy would delete the same command twice.
    CScriptListener(const CScriptListener&) = delete;
    CScriptListener& operator=(const CScriptListener&) = delete;
    ~CScriptListener() override { delete m_command; }
    void Notify() override { m_command->Execute(); }

private:
    Core::ICommand* m_command;
};

// One axis of a curve or surface as the attributes describe it. The axis
// info of the value itself is reachable only by copy, while the sub-objects
// that ReadParamInfoAttributes may publish (the enumeration list, the value
// format) keep editing the info they were given: this one, which the model
// owns, and each of its changes is copied to the value's axis.
class CAxisInfo : public Core::IDestroy
{
public:
    using Apply = std::function<void(const Objects::IConstParamInfo&)>;

    // Attached in the body, when all members exist. From here on each change of the info calls
    // OnChanged, though nothing is copied until Follow supplies a function.
    CAxisInfo() { m_info.GetChangedEvent().AttachListener(&m_listener); }
    // m_listener holds this object's address, so a copy's listener would call back into the
    // original.
    CAxisInfo(const CAxisInfo&) = delete;
    CAxisInfo& operator=(const CAxisInfo&) = delete;
    // Detached while the info and the listener both still exist, because members are destroyed
    // only after this body has run.
    ~CAxisInfo() override { m_info.GetChangedEvent().RemoveListener(&m_listener); }

    Objects::CParamInfo& GetInfo() { return m_info; }
    // Copies the info now and at every later change; an empty function stops.
    void Follow(Apply apply)
    {
        // Stored before the call, so that the first copy already goes to the new target. After an
        // empty function OnChanged does nothing, and the old target keeps the last copy it was
        // given.
        m_apply = std::move(apply);
        OnChanged();
    }

private:
    void OnChanged()
    {
        // Changes also arrive with no function set, as while CAxes::ReadInto fills the info before
        // following starts, or after a stop. Calling an empty std::function would throw.
        if (m_apply)
            m_apply(m_info);
    }

    Objects::CParamInfo m_info;
    Apply m_apply;
    Core::TCommandListener<Core::TCommand<CAxisInfo>> m_listener{&CAxisInfo::OnChanged, this};
};

} // namespace

// Without a pattern set there is no filter, and each name counts as required.
bool CSkinModelFactory::IsRequired(const char* name) const
{
    return m_requiredObjects == nullptr || m_requiredObjects->Matches(name);
}

// The registration refuses a taken id, deleting the new value; its info must
// not have lent itself to the sub-objects the attributes publish (enumeration
// list, value format), which the model would keep.
bool CSkinModelFactory::IsIdTaken(const char* id) const
{
    return m_model->GetAllObjects()->Find(id) != nullptr;
}

// Answers two questions apart: the return value says whether the id is usable, and required
// whether the object should be built. Callers test the return first, as false means an error
// already logged, while a usable id that is not required ends the element as a success.
bool CSkinModelFactory::ReadElementId(const IConstNamedAttributes& attributes, const char* emptyMessage,
                                      const char*& id, bool& required) const
{
    id = attributes.GetValue("id");
    required = false;
    if (Core::IsEmptyString(id))
    {
        Log(IMessageLog::kError, emptyMessage);
        return false;
    }
    // Without a model nothing can be built, which reads as nothing required.
    required = m_model != nullptr && IsRequired(id);
    return true;
}

// Adds the id itself as a pattern. Apart from StartString, the callers below come here only after
// the model took the value, so a refused element leaves no pattern behind.
void CSkinModelFactory::ApplyPersistenceAttributes(const char* id, const IConstNamedAttributes& attributes)
{
    if (Containers::IsAttributeTrue(attributes, "persistent"))
        m_persistentPatterns.AddPattern(id);
    // Exposure is part of the declaration, so the attribute has no effect once that is done.
    if (!m_declarationDone && m_exposedPatterns != nullptr && Containers::IsAttributeTrue(attributes, "exposed"))
        m_exposedPatterns->AddPattern(id);
}

// Needs a model. Callers ask only after the required test, which is false without one.
bool CSkinModelFactory::HasTimerProvider()
{
    if (m_model->GetTimerProvider() != nullptr)
        return true;
    // The message opens with the name of the element being read, so one text serves the different
    // elements that need a timer.
    CCharString message(m_parser != nullptr ? m_parser->GetCurrentElementName() : "");
    message.Append(": the model has no timer provider.");
    Log(IMessageLog::kError, message);
    return false;
}

// Builds the value and its info first, registers it, and connects the script last. The initial
// SetValue therefore happens before the script listens and does not run it.
bool CSkinModelFactory::StartParam(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create parameter, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    auto* param = new Objects::CCaptureParam;
    // Clipping is on unless the attribute says "false", so a missing attribute leaves it on.
    param->SetClipValue(!Containers::AttributeEquals(attributes, "clip_value", "false"));
    Objects::CParamInfo& info = param->GetWritableInfo();
    // For a taken id the attributes are skipped and infoRead is true. The refusal by AddParam
    // below then ends the element. The test must come before the reading, which may publish
    // sub-objects bound to this info.
    const bool infoRead = IsIdTaken(id) || ReadParamInfoAttributes(info, attributes, nullptr);
    // Set after the reading, so the parameter starts at the default the attributes gave. With a
    // default of 3 it starts at 3.
    param->SetValue(info.GetDefault());
    // A refusal has deleted param, so neither it nor info may be touched after this return.
    if (!m_model->AddParam(id, param, m_requiredObjects, 1))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // Bad info attributes fail the element but leave the parameter registered, with its patterns
    // and without a script listener.
    if (!infoRead)
        return false;

    const char* script = attributes.GetValue("on_value_changed_script");
    if (script == nullptr)
        return true;
    IAppScriptEngine* engine = GetOrCreateScriptEngine();
    // In pre-compile mode the engine is still fetched or created, but no command is made.
    if (engine == nullptr || m_preCompileMode)
        return true;
    const char* file = m_parser != nullptr ? m_parser->GetCurrentFile() : nullptr;
    const int line = m_parser != nullptr ? m_parser->GetCurrentLine() - 1 : 0;
    Core::ICommand* command = engine->CreateScriptCommand(script, id, file, line);
    // Without a command there is nothing to listen with. The parameter stands and the element
    // succeeds.
    if (command == nullptr)
        return true;
    auto* listener = new CScriptListener(command);
    // The listener is not a Core::IDestroy, so the adapter lets the model own it. Deleting the
    // listener deletes the command too, which makes the model answerable for the whole chain.
    m_model->AddOwnedObject(new CoreUtilities::TDestroyAdapter<CScriptListener>(listener));
    // The connector ties the event to the listener and goes on the model's disconnect list, so the
    // connection is kept by the model and not by this factory.
    m_model->AddDisconnect(new CEventConnector(&param->GetValueChangedEvent(), listener), 1);
    return true;
}

bool CSkinModelFactory::StartFormulaParam(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create param, id field is empty.", id, required))
        return false;
    // Built before the required test, so an invalid formula is reported even for a parameter that
    // nobody asked for.
    Math::TIParametrizedFunction<Math::IConstant>* formula =
        Math::BuildParametrizedConstantFromFormula(attributes.GetValue("formula"));
    if (formula == nullptr)
    {
        return FormulaFailed("Cannot create param, invalid formula.");
    }
    if (!required)
    {
        // The formula still belongs to this method here. Further down the new parameter takes it
        // over.
        delete formula;
        return true;
    }
    auto* param = new Objects::CParametrizedCaptureParam(formula);
    const bool infoRead = IsIdTaken(id) || ReadParamInfoAttributes(param->GetWritableInfo(), attributes, nullptr);
    // The model gets the wrapper interface, while param keeps the concrete type that the connect
    // commands below need.
    ISkinModel::TConstWrapper<double, ISkinModel::ParamInfo>* registered = param;
    if (!m_model->AddConstParam(id, registered, m_requiredObjects, 1))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // The objects the formula refers to are not looked up here but through queued link commands.
    // These hold param, so they are made only once the model has accepted it.
    MakeFormulaConnectCommands(m_lookUpDictionary, param, [this](CBuildCommand* command) { AddLinkCommand(command); });
    return infoRead;
}

// Both ids are checked before the required test, so a missing param_id is an error even for an
// animator that will not be built. The animated parameter itself is looked up later, by the link
// command.
bool CSkinModelFactory::StartParamAnimator(const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    const char* paramId = attributes.GetValue("param_id");
    if (Core::IsEmptyString(id) || Core::IsEmptyString(paramId))
    {
        Log(IMessageLog::kError, "Cannot create parameter animator, id or param_id field is empty.");
        return false;
    }
    if (m_model == nullptr || !IsRequired(id))
        return true;
    auto* animator = new Objects::CCaptureParamAnimation(m_model->GetTimerProvider());
    const char* type = attributes.GetValue("type");
    if (!Core::IsEmptyString(type))
    {
        // An absent type leaves the animator's own type alone. A given one overrides it:
        // "enumeration" maps to integer, and a word not matched below ends up continuous.
        int typeOverride = Objects::kParamTypeContinuous;
        if (std::strcmp(type, "boolean") == 0)
            typeOverride = Objects::kParamTypeBoolean;
        else if (std::strcmp(type, "integer") == 0 || std::strcmp(type, "enumeration") == 0)
            typeOverride = Objects::kParamTypeInteger;
        animator->SetTypeOverride(typeOverride);
    }
    // -1 stands for "not given" and keeps the animator's own duration, so writing -1 in the file
    // has the same effect.
    const int duration = Containers::GetIntAttribute(attributes, "duration_ms", -1);
    if (duration != -1)
        animator->SetDurationMs(duration);
    bool result = ExposeRefreshTimeParam(*animator, attributes);
    // The call stands left of &&, so the enabled parameter is exposed even when the refresh time
    // failed. The other order would skip it.
    result = ExposeEnabledParam(*animator, attributes, nullptr) && result;
    ApplyMetadataAttributes(animator->GetWritableInfo(), attributes, nullptr);
    ISkinModel::TWrapper<double, ISkinModel::ParamInfo>* registered = animator;
    if (!m_model->AddParam(id, registered, m_requiredObjects, 1))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // The pausable entry and the link command both keep the pointer, so they follow the
    // registration. A refused animator is already deleted.
    m_model->AddPausable(animator, 0);
    AddLinkCommand(new CCaptureParamAnimationConnectCommand(m_lookUpDictionary, animator,
                                                            &Objects::CCaptureParamAnimation::Connect, paramId));
    return result;
}

// Unlike the other values here, a string whose registration is refused does not fail the element.
// Only its metadata decides the result.
bool CSkinModelFactory::StartString(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create string, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    auto* string = new Objects::CCaptureString;
    Objects::CStringInfo& info = string->GetWritableInfo();
    info.SetDefaultValue(attributes.GetValue("default"));
    const char* defaultValue = info.GetDefaultValue();
    // The default may be null when the attribute is absent. The string then starts empty.
    string->SetValue(defaultValue != nullptr ? defaultValue : "");
    // Read before AddString, because a refusal deletes the string and info with it.
    const bool metadata = ApplyMetadataAttributes(info, attributes, nullptr);
    // A refusal is the dictionary's to report; the element stands.
    m_model->AddString(id, string, m_requiredObjects, 1);
    // Works on the id alone and never touches the string, so it can run whatever AddString did.
    ApplyPersistenceAttributes(id, attributes);
    return metadata;
}

namespace {

// Reads the axes of a value into infos the model owns, so that they stay
// valid for whatever the reading published, and has them follow into the
// value. Call Stop when the value goes before the model does.
class CAxes
{
public:
    // The count must be 2 for a curve and 3 for a surface, since Follow always uses the first two
    // axes and the array holds three.
    CAxes(ISkinModel& model, int count) : m_count(count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Given to the model at once, before the value is registered. As the model deletes its
            // newest objects first, the infos outlive both the value and whatever the reading
            // publishes.
            m_axes[i] = new CAxisInfo;
            model.AddOwnedObject(m_axes[i]);
        }
    }

    // Reads every axis under its prefix, then has the value's info follow
    // them; true when all readings succeeded.
    template <typename Info>
    bool ReadInto(CSkinModelFactory& factory, const IConstNamedAttributes& attributes, Info& info)
    {
        // The position in this table is the axis index used throughout: 0 for x, 1 for y, 2 for z.
        static const char* const kPrefixes[3] = {"x_", "y_", "z_"};
        bool result = true;
        // The reading stands left of &&, so a bad x axis does not keep the y axis from being read.
        // The result still ends up false.
        for (int i = 0; i < m_count; ++i)
            result = factory.ReadParamInfoAttributes(m_axes[i]->GetInfo(), attributes, kPrefixes[i]) && result;
        // Started only when all axes are read, so the value's first copies are complete. It
        // happens after a failed reading as well, because the value is still offered to the model.
        Follow(info);
        return result;
    }

    // The outcome of registering the value: the axes go to the model with
    // it, or stop following when it was refused. Returns `added`.
    bool Settle(ISkinModel& model, bool added)
    {
        // A refused value has been deleted, and the stored functions refer to its info. Stopping
        // drops them without calling them, so a later change of an axis cannot write into the dead
        // value.
        if (added)
            HandOver(model);
        else
            Stop();
        return added;
    }

private:
    template <typename Info>
    void Follow(Info& info)
    {
        // Captures the info by reference, and that info lives inside the value. Follow also calls
        // the function at once, which makes the first copy.
        m_axes[0]->Follow([&info](const Objects::IConstParamInfo& axis) { info.SetXParamInfo(axis); });
        m_axes[1]->Follow([&info](const Objects::IConstParamInfo& axis) { info.SetYParamInfo(axis); });
        // The test is on the exact type: a curve's info drops the branch at compile time, and so
        // would a type merely derived from CSurfaceInfo, whose z axis would then go unfollowed.
        if constexpr (std::is_same_v<Info, Objects::CSurfaceInfo>)
            m_axes[2]->Follow([&info](const Objects::IConstParamInfo& axis) { info.SetZParamInfo(axis); });
    }

    void Stop() const
    {
        // nullptr becomes an empty function. The axis infos themselves stay alive with the model.
        for (int i = 0; i < m_count; ++i)
            m_axes[i]->Follow(nullptr);
    }

    // Once the value is registered: the model deletes its objects newest
    // first, so this goes before the value and stops the following, whatever
    // the published sub-objects do to the axes as they go.
    void HandOver(ISkinModel& model)
    {
        // Keeps its own copy of the CAxes, since the caller's is a local that ends with the
        // element. The copy is just pointers, and the infos behind them were added to the model
        // earlier, so they still exist when the stopper is deleted.
        class CStopper : public Core::IDestroy
        {
        public:
            explicit CStopper(const CAxes& axes) : m_axes(axes) {}
            ~CStopper() override { m_axes.Stop(); }

        private:
            CAxes m_axes;
        };
        // Must come after the value's registration. Deletion then runs stopper, value, axis infos;
        // added earlier, the stopper would go after the value and leave the functions pointing at
        // it in between.
        model.AddOwnedObject(new CStopper(*this));
    }

public:
    // Gives the info as read, so a caller can take the default of the dependent axis for the
    // initial value.
    const Objects::CParamInfo& GetInfo(int index) const { return m_axes[index]->GetInfo(); }

private:
    int m_count;
    // Not owned here. A curve leaves the third slot null, and the loops stop at m_count to avoid
    // it.
    CAxisInfo* m_axes[3] = {nullptr, nullptr, nullptr};
};

} // namespace

bool CSkinModelFactory::StartCurve(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create curve, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    // Made before the curve, so the axis infos enter the model's list ahead of it.
    CAxes axes(*m_model, 2);
    auto* curve = new Objects::CCaptureCurve;
    bool result = ApplyMetadataAttributes(curve->GetWritableInfo(), attributes, nullptr);
    // Metadata was read into result first, so that its failure does not stop the axes from being
    // read.
    result = axes.ReadInto(*this, attributes, curve->GetWritableInfo()) && result;
    // The curve starts flat at the default of its y axis: with a default of 0.5 it is 0.5 at each
    // x.
    const Math::CConstantFunction value(axes.GetInfo(1).GetDefault());
    curve->SetValue(value);
    // AddCurve runs first, as the argument, and Settle then acts on the answer. After a refusal
    // the curve is gone and must not be used.
    if (!axes.Settle(*m_model, m_model->AddCurve(id, curve, m_requiredObjects, 1)))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    return result;
}

// Takes the same path as StartCurve with a third axis. Here z is the dependent one and supplies
// the initial value.
bool CSkinModelFactory::StartSurface(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create surface, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    CAxes axes(*m_model, 3);
    auto* surface = new Objects::CCaptureSurface;
    bool result = ApplyMetadataAttributes(surface->GetWritableInfo(), attributes, nullptr);
    result = axes.ReadInto(*this, attributes, surface->GetWritableInfo()) && result;
    // Index 2 is z: with a default of 2 the surface is 2 at each pair of x and y.
    const Math::CConstantBinaryFunction value(axes.GetInfo(2).GetDefault());
    surface->SetValue(value);
    if (!axes.Settle(*m_model, m_model->AddSurface(id, surface, m_requiredObjects, 1)))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    return result;
}

bool CSkinModelFactory::StartFormulaCurve(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create curve, id field is empty.", id, required))
        return false;
    // Names the running variable of the formula: variable="t" makes it a function of t, and
    // without the attribute it is x.
    const char* variable = attributes.GetValue("variable");
    Math::TIParametrizedFunction<Math::IFunction>* formula = Math::BuildParametrizedFunctionFromFormula(
        attributes.GetValue("formula"), variable != nullptr ? variable : "x");
    // Checked ahead of the required test, so a broken formula is reported even for a curve that
    // would not be built.
    if (formula == nullptr)
    {
        return FormulaFailed("Cannot create curve, invalid formula.");
    }
    if (!required)
    {
        // No curve has taken the formula over yet, so it is deleted here.
        delete formula;
        return true;
    }
    CAxes axes(*m_model, 2);
    // The curve owns the formula from here and gets its value from it, so no starting value is
    // derived from the y axis as in StartCurve.
    auto* curve = new Objects::CParametrizedCaptureCurve(formula);
    const bool result = axes.ReadInto(*this, attributes, curve->GetWritableInfo());
    ISkinModel::TConstWrapper<const Math::IFunction&, ISkinModel::CurveInfo>* registered = curve;
    if (!axes.Settle(*m_model, m_model->AddConstCurve(id, registered, m_requiredObjects, 1)))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // The link commands hold the curve, so they are queued only after Settle has confirmed that
    // the model took it.
    MakeFormulaConnectCommands(m_lookUpDictionary, curve, [this](CBuildCommand* command) { AddLinkCommand(command); });
    return result;
}

bool CSkinModelFactory::StartFormulaSurface(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create surface, id field is empty.", id, required))
        return false;
    // The two names fall back separately: x_variable="u" alone gives a formula in u and y.
    const char* xVariable = attributes.GetValue("x_variable");
    const char* yVariable = attributes.GetValue("y_variable");
    Math::TIParametrizedFunction<Math::IBinaryFunction>* formula = Math::BuildParametrizedBinaryFunctionFromFormula(
        attributes.GetValue("formula"), xVariable != nullptr ? xVariable : "x", yVariable != nullptr ? yVariable : "y");
    if (formula == nullptr)
    {
        return FormulaFailed("Cannot create surface, invalid formula.");
    }
    if (!required)
    {
        // As with the formula curve, the formula still belongs to this method until a surface is
        // built around it.
        delete formula;
        return true;
    }
    CAxes axes(*m_model, 3);
    auto* surface = new Objects::CParametrizedCaptureSurface(formula);
    const bool result = axes.ReadInto(*this, attributes, surface->GetWritableInfo());
    ISkinModel::TConstWrapper<const Math::IBinaryFunction&, ISkinModel::SurfaceInfo>* registered = surface;
    if (!axes.Settle(*m_model, m_model->AddConstSurface(id, registered, m_requiredObjects, 1)))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    MakeFormulaConnectCommands(m_lookUpDictionary, surface,
                               [this](CBuildCommand* command) { AddLinkCommand(command); });
    return result;
}

namespace {

// Duration, name, comment (absent meaning none) and pause state of a value
// swept over time; false when its refresh time could not be published.
template <typename Value>
bool ApplyOverTimeAttributes(CSkinModelFactory& factory, Value& value, const IConstNamedAttributes& attributes)
{
    // Without the attribute the sweep takes 5000 ms, which is 5 seconds.
    value.SetDurationMs(Containers::GetIntAttribute(attributes, "duration_ms", 5000));
    const bool refreshTime = factory.ExposeRefreshTimeParam(value, attributes);
    value.GetWritableInfo().SetName(attributes.GetValue("name"));
    value.GetWritableInfo().SetDescription(attributes.GetValue("comment"));
    value.SetPaused(Containers::IsAttributeTrue(attributes, "paused"));
    // Returned only now, so that the name, description and pause state are set even when
    // publishing the refresh time failed.
    return refreshTime;
}

} // namespace

// Publishes the pause state of a value as a parameter of its own: the id "trace" gives
// "trace.paused". Call it only once the model has accepted the value, because the new parameter
// works on that value.
template <typename Value>
bool CSkinModelFactory::ExposePausedParam(Value& value, const char* id, const IConstNamedAttributes& attributes)
{
    CCharString pausedName(id);
    pausedName.Append(".paused");
    // The derived name is matched by itself. A required curve may have a pause parameter that is
    // not required, and that is no failure.
    if (!IsRequired(pausedName))
        return true;
    auto* paused = DataModel::NewPausedParam(value, pausedName);
    // Metadata is read first, since a refusal by AddParam would take the parameter away. A bad
    // reading does not prevent the registration; it only makes the result false.
    const bool metadata = ApplySubObjectMetadataAttributes(paused->GetWritableInfo(), attributes, "paused");
    return m_model->AddParam(pausedName, paused, m_requiredObjects, 1) && metadata;
}

bool CSkinModelFactory::StartCurveFromParamOverTime(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create curve, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    // Asked only for a curve that will be built, so one that is not required passes even in a
    // model without a timer.
    if (!HasTimerProvider())
        return false;
    // Starts without a source parameter. The link command below supplies it through SetParam when
    // it runs.
    auto* curve = new Objects::CCurveFromParamOverTime(nullptr, m_model->GetTimerProvider());
    const bool refreshTime = ApplyOverTimeAttributes(*this, *curve, attributes);
    ISkinModel::TConstWrapper<const Math::IFunction&, ISkinModel::CurveInfo>* registered = curve;
    if (!m_model->AddConstCurve(id, registered, m_requiredObjects, 1))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    AddLinkCommand(new CCurveFromParamOverTimeConnectCommand(m_lookUpDictionary, curve,
                                                             &Objects::CCurveFromParamOverTime::SetParam,
                                                             attributes.GetValue("param_id")));
    // A failure here comes after registration: the curve stays in the model and its link command
    // stays queued.
    return refreshTime && ExposePausedParam(*curve, id, attributes);
}

// The counterpart of StartCurveFromParamOverTime one dimension up: a curve swept over time gives a
// surface, and the source is linked through SetCurve.
bool CSkinModelFactory::StartSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create surface, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    if (!HasTimerProvider())
        return false;
    auto* surface = new Objects::CCaptureSurfaceFromCurveOverTime(nullptr, m_model->GetTimerProvider());
    const bool refreshTime = ApplyOverTimeAttributes(*this, *surface, attributes);
    ISkinModel::TConstWrapper<const Math::IBinaryFunction&, ISkinModel::SurfaceInfo>* registered = surface;
    if (!m_model->AddConstSurface(id, registered, m_requiredObjects, 1))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    AddLinkCommand(new CCaptureSurfaceFromCurveOverTimeConnectCommand(
        m_lookUpDictionary, surface, &Objects::CCaptureSurfaceFromCurveOverTime::SetCurve,
        attributes.GetValue("curve_id")));
    return refreshTime && ExposePausedParam(*surface, id, attributes);
}

// Registers the parameter before looking at the ids of its sources, because the link commands need
// an object the model has accepted. An error over a missing id therefore leaves the parameter
// registered.
bool CSkinModelFactory::StartCurveValueParam(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create curve, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    using CValueParam = Objects::CCaptureCurveValueParam;
    auto* param = new CValueParam;
    ISkinModel::TConstWrapper<double, ISkinModel::ParamInfo>* registered = param;
    if (!m_model->AddConstParam(id, registered, m_requiredObjects, 1))
        return false;
    const char* curveId = attributes.GetValue("curve_id");
    const char* xParamId = attributes.GetValue("x_param_id");
    // Queued as long as each is present: the first missing one stops.
    if (curveId != nullptr)
        AddLinkCommand(new TConnectCommand<CValueParam, DataModel::IConstCaptureCurve>(
            m_lookUpDictionary, param, &CValueParam::SetCurve, curveId, true));
    // With curve_id given and x_param_id missing, the curve command is already queued when the
    // error below is logged.
    if (curveId != nullptr && xParamId != nullptr)
    {
        AddLinkCommand(new TConnectCommand<CValueParam, DataModel::IConstCaptureParam>(
            m_lookUpDictionary, param, &CValueParam::SetXParam, xParamId, true));
        return true;
    }
    Log(IMessageLog::kError, "Cannot create curve, an id field is missing.");
    return false;
}

// Works as StartCurveValueParam does, with a surface and two coordinates to link.
bool CSkinModelFactory::StartSurfaceValueParam(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create surface, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    using CValueParam = Objects::CCaptureSurfaceValueParam;
    auto* param = new CValueParam;
    ISkinModel::TConstWrapper<double, ISkinModel::ParamInfo>* registered = param;
    if (!m_model->AddConstParam(id, registered, m_requiredObjects, 1))
        return false;
    const char* surfaceId = attributes.GetValue("surface_id");
    const char* xParamId = attributes.GetValue("x_param_id");
    const char* yParamId = attributes.GetValue("y_param_id");
    // The conditions build on each other. With surface_id and y_param_id but no x_param_id, only
    // the surface is linked; y is left out although it was given.
    if (surfaceId != nullptr)
        AddLinkCommand(new TConnectCommand<CValueParam, DataModel::IConstCaptureSurface>(
            m_lookUpDictionary, param, &CValueParam::SetSurface, surfaceId, true));
    if (surfaceId != nullptr && xParamId != nullptr)
        AddLinkCommand(new TConnectCommand<CValueParam, DataModel::IConstCaptureParam>(
            m_lookUpDictionary, param, &CValueParam::SetXParam, xParamId, true));
    // The only successful way out: all three ids are present and all three commands are queued.
    if (surfaceId != nullptr && xParamId != nullptr && yParamId != nullptr)
    {
        AddLinkCommand(new TConnectCommand<CValueParam, DataModel::IConstCaptureParam>(
            m_lookUpDictionary, param, &CValueParam::SetYParam, yParamId, true));
        return true;
    }
    Log(IMessageLog::kError, "Cannot create surface, an id field is missing.");
    return false;
}

} // namespace Orrin::AppEngine
