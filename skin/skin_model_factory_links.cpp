// The link elements of the model factory: single links, the parameter
// connection and the multi-links. Their ends are connected by identifier when
// the model is linked, after every object of the file exists.
#include <cstring>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/capture_object_link.h"
#include "datamodel/objects/capture_param_connection.h"
#include "datamodel/objects/capture_param_link.h"
#include "datamodel/objects/capture_param_time_link.h"
#include "datamodel/objects/capture_param_to_string_link.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/objects/multiple_capture_curve_link.h"
#include "datamodel/objects/multiple_capture_param_link.h"
#include "datamodel/objects/multiple_capture_string_link.h"
#include "datamodel/objects/param_value_curve.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/connect_command.h"
#include "datamodel/wrappers/default_get_value_converter.h"
#include "datamodel/wrappers/skin_model.h"
#include "math/formula/formula_builder.h"
#include "skin/list_items.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;
namespace Objects = DataModel::Objects;

namespace {

// The trigger condition and the gesture forwarding of every link kind.
template <typename Link>
void ApplyTriggerAttributes(Link& link, const IConstNamedAttributes& attributes)
{
    // Only the exact value "modify" turns modify-only on, while forwarding stays on unless the
    // attribute is an explicit false. The two tests lean opposite ways, so a new switch here must
    // pick the one that fits its default.
    link.SetModifyOnly(Containers::AttributeEquals(attributes, "trigger_condition", "modify"));
    link.SetCaptureForwarding(!Containers::IsAttributeFalse(attributes, "capture_enabled"));
}

} // namespace

// An absent response_curve and an unknown name both give the linear curve, and nothing is logged
// for the unknown one.
int CSkinModelFactory::ParseResponseCurve(const IConstNamedAttributes& attributes)
{
    struct SCurveName
    {
        const char* name;
        int curve;
    };
    // Whole names are compared, case included, so "log" does not catch "log3" and the order of the
    // rows is free. "exp2" gives kParamValueCurveExp2, while "Exp2" falls through to linear.
    static const SCurveName kCurves[] = {
        {"log3", Objects::kParamValueCurveLog3},
        {"log2", Objects::kParamValueCurveLog2},
        {"log1", Objects::kParamValueCurveLog1},
        {"square_root", Objects::kParamValueCurveSquareRoot},
        {"log", Objects::kParamValueCurveLog},
        {"exp", Objects::kParamValueCurveExp},
        {"square", Objects::kParamValueCurveSquare},
        {"exp1", Objects::kParamValueCurveExp1},
        {"exp2", Objects::kParamValueCurveExp2},
        {"exp3", Objects::kParamValueCurveExp3},
    };
    if (const char* name = attributes.GetValue("response_curve"))
        for (const SCurveName& entry : kCurves)
            if (std::strcmp(name, entry.name) == 0)
                return entry.curve;
    return Objects::kParamValueCurveLinear;
}

// Both out parameters are written even on failure and may then be null or empty, so callers use
// them only after a true result. They hold the pointers GetValue returned, not copies.
bool CSkinModelFactory::ReadLinkEnds(const IConstNamedAttributes& attributes, const char* firstName,
                                     const char* secondName, const char* kind, const char*& first,
                                     const char*& second)
{
    first = attributes.GetValue(firstName);
    second = attributes.GetValue(secondName);
    if (!Core::IsEmptyString(first) && !Core::IsEmptyString(second))
        return true;
    // The factory can be without a parser; the message then simply starts at the colon.
    CCharString message(m_parser != nullptr ? m_parser->GetCurrentElementName() : "");
    message.Append(": invalid ");
    message.Append(kind);
    message.Append(", missing ");
    // The second end is tested first, so when both are missing only that one is named. For a link
    // in element X with "from" set and "to" empty the text is "X: invalid link, missing to
    // attribute."
    message.Append(Core::IsEmptyString(second) ? secondName : firstName);
    message.Append(" attribute.");
    Log(IMessageLog::kError, message);
    return false;
}

// Gives the link either a curve built from a formula or one of the named response curves. A
// formula wins: response_curve is not even read when both are present.
template <typename Link>
bool CSkinModelFactory::ApplyLinkCurve(Link& link, const IConstNamedAttributes& attributes)
{
    const char* formula = attributes.GetValue("formula");
    // The test is for null, not for emptiness, so an empty formula still goes to the builder
    // instead of falling back to response_curve.
    if (formula == nullptr)
    {
        link.SetResponseCurve(ParseResponseCurve(attributes));
        return true;
    }
    const char* variable = attributes.GetValue("variable");
    // The formula is written in x unless the variable attribute names another letter or word, so a
    // formula in t needs variable set to "t".
    Math::IFunction* curve = Math::BuildFunctionFromFormula(formula, variable != nullptr ? variable : "x");
    if (curve == nullptr)
    {
        // This leaves before SetCurve, so the link keeps the curve it had. The callers carry on
        // with the remaining attributes and only fold the result into their own.
        return FormulaFailed("Cannot create curve for link, invalid formula.");
    }
    link.SetCurve(curve, true);
    return true;
}

// Publishes the diff mode under the link's identifier plus ".mode", so a link "a" gives "a.mode".
// A link without an identifier has no name to build on and counts as success, as does a parameter
// that is not required.
template <typename Link>
bool CSkinModelFactory::ExposeModeParam(Link& link, const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id))
        return true;
    CCharString name(id);
    name.Append(".mode");
    if (!IsRequired(name))
        return true;
    using CModeWrapper = DataModel::TCaptureValueWrapper<Link, Objects::IConstParamInfo, Objects::CParamInfo, bool,
                                                         bool, DataModel::DefaultGetValueConverter<bool, double, bool>>;
    // No event of the link's own reports the mode: the wrapper raises its own.
    auto* mode = new CModeWrapper(&link, &Link::IsDiffMode, &Link::SetDiffMode);
    Objects::CParamInfo& info = mode->GetWritableInfo();
    info.SetName(name);
    info.SetType(Objects::kParamTypeBoolean);
    info.SetMin(0.0);
    info.SetMax(1.0);
    // The default is read from the link at this moment, so SetDiffMode must already have run;
    // otherwise a link declared as diff would announce 0 as its default.
    info.SetDefault(link.IsDiffMode() ? 1.0 : 0.0);
    // The texts stand in the order of the values: 0 is "normal" and 1 is "diff", matching the
    // range and default above.
    info.SetValueToText(new Objects::CEnumToText("normal;diff"), true);
    const bool metadata = ApplySubObjectMetadataAttributes(info, attributes, "mode");
    ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = mode;
    // AddParam stands left of the &&, so the parameter is registered even when its metadata
    // failed, and the failure still reaches the caller.
    return m_model->AddParam(name, registered, m_requiredObjects, 1) && metadata;
}

// Queues one command for each end, source first. The link's own Source and Target types decide
// which interface each identifier is looked up as, so a link kind fits here if it has both types
// and the matching setters.
template <typename Link>
void CSkinModelFactory::QueueLinkEnds(Link* link, const char* from, const char* to)
{
    using Source = typename Link::Source;
    using Target = typename Link::Target;
    AddLinkCommand(new TConnectCommand<Link, Source>(m_lookUpDictionary, link, &Link::SetSource, from, true));
    AddLinkCommand(new TConnectCommand<Link, Target>(m_lookUpDictionary, link, &Link::SetTarget, to, true));
}

template <typename Link>
bool CSkinModelFactory::StartSimpleLink(const IConstNamedAttributes& attributes)
{
    const char* from;
    const char* to;
    // The ends are checked before anything is allocated, so an incomplete element leaves neither a
    // link in the model nor a command in the queue.
    if (m_model == nullptr || !ReadLinkEnds(attributes, "from", "to", "link", from, to))
        return false;
    auto* link = new Link(nullptr, nullptr);
    // The link enters the model with both ends null. It is handed over before its commands are
    // queued, so these refer to a link the model already has.
    m_model->AddPausable(link, 1);
    QueueLinkEnds(link, from, to);
    ApplyTriggerAttributes(*link, attributes);
    return ExposeEnabledParam(*link, attributes, nullptr);
}

// This and the three methods below differ only in the link class, whose Source and Target types
// carry the whole difference between curves, surfaces, strings and properties.
bool CSkinModelFactory::StartCurveLink(const IConstNamedAttributes& attributes)
{
    return StartSimpleLink<Objects::CCaptureCurveLink>(attributes);
}

bool CSkinModelFactory::StartSurfaceLink(const IConstNamedAttributes& attributes)
{
    return StartSimpleLink<Objects::CCaptureSurfaceLink>(attributes);
}

bool CSkinModelFactory::StartStringLink(const IConstNamedAttributes& attributes)
{
    return StartSimpleLink<Objects::CCaptureStringLink>(attributes);
}

bool CSkinModelFactory::StartPropertyLink(const IConstNamedAttributes& attributes)
{
    return StartSimpleLink<Objects::CCaptureCustomPropertyLink>(attributes);
}

bool CSkinModelFactory::StartParamLink(const IConstNamedAttributes& attributes)
{
    const char* from;
    const char* to;
    if (m_model == nullptr || !ReadLinkEnds(attributes, "from", "to", "link", from, to))
        return false;
    auto* link = new Objects::CCaptureParamLink(nullptr, nullptr);
    m_model->AddPausable(link, 1);
    QueueLinkEnds(link, from, to);
    ApplyTriggerAttributes(*link, attributes);
    // This has to come before ExposeModeParam, which takes the default of the mode parameter from
    // the link.
    link->SetDiffMode(Containers::AttributeEquals(attributes, "mode", "diff"));
    bool result = ApplyLinkCurve(*link, attributes);
    // The call stands left of the && so that it runs even after a failed curve. The other way
    // round, a bad formula would also cost the link its reverse and enabled parameters.
    result = ExposeReverseParam(*link, attributes, nullptr) && result;
    result = ExposeEnabledParam(*link, attributes, nullptr) && result;
    link->SetNormalized(Containers::IsAttributeTrue(attributes, "normalized"));
    // The mode parameter is the exception: it is exposed only if the curve and both parameters
    // before it succeeded.
    if (result)
        result = ExposeModeParam(*link, attributes);
    return result;
}

// Works like a parameter link, but its ends come from id1 and id2. It reads no trigger attributes
// and no formula, so its curve can only be a named one.
bool CSkinModelFactory::StartParamConnection(const IConstNamedAttributes& attributes)
{
    const char* first;
    const char* second;
    if (m_model == nullptr || !ReadLinkEnds(attributes, "id1", "id2", "connection", first, second))
        return false;
    using CConnection = Objects::CCaptureParamConnection;
    auto* connection = new CConnection(nullptr, nullptr);
    m_model->AddPausable(connection, 1);
    AddLinkCommand(new TConnectCommand<CConnection, DataModel::ICaptureParam>(
        m_lookUpDictionary, connection, &CConnection::SetFirstParam, first, true));
    AddLinkCommand(new TConnectCommand<CConnection, DataModel::ICaptureParam>(
        m_lookUpDictionary, connection, &CConnection::SetSecondParam, second, true));
    connection->SetResponseCurve(ParseResponseCurve(attributes));
    connection->SetDiffMode(Containers::AttributeEquals(attributes, "mode", "diff"));
    // The constraint is on unless the attribute is an explicit false.
    connection->SetConstraint(!Containers::IsAttributeFalse(attributes, "constraint"));
    bool result = ExposeReverseParam(*connection, attributes, nullptr);
    result = ExposeEnabledParam(*connection, attributes, nullptr) && result;
    connection->SetNormalized(Containers::IsAttributeTrue(attributes, "normalized"));
    if (result)
        result = ExposeModeParam(*connection, attributes);
    return result;
}

bool CSkinModelFactory::StartParamToStringLink(const IConstNamedAttributes& attributes)
{
    const char* from;
    const char* to;
    if (m_model == nullptr || !ReadLinkEnds(attributes, "from", "to", "link", from, to))
        return false;
    auto* link = new Objects::CCaptureParamToStringLink(nullptr, nullptr);
    m_model->AddPausable(link, 1);
    QueueLinkEnds(link, from, to);
    ApplyTriggerAttributes(*link, attributes);
    const bool result = ExposeEnabledParam(*link, attributes, nullptr);
    // The content attribute configures the link's text formatter and has no part in the result,
    // which was settled by the line above.
    ApplyContentAttribute(link->GetTextFormatter(), attributes, nullptr);
    return result;
}

bool CSkinModelFactory::StartParamAnimatedLink(const IConstNamedAttributes& attributes)
{
    const char* from;
    const char* to;
    if (m_model == nullptr || !ReadLinkEnds(attributes, "from", "to", "link", from, to))
        return false;
    // Instead of two null ends, this link is constructed with the model's timer provider; its ends
    // still arrive through the queued commands.
    auto* link = new Objects::CCaptureParamTimeLink(m_model->GetTimerProvider());
    m_model->AddPausable(link, 1);
    QueueLinkEnds(link, from, to);
    ApplyTriggerAttributes(*link, attributes);
    bool result = ExposeRefreshTimeParam(*link, attributes);
    // -1 stands for an absent attribute, and the link then keeps its own duration. A written 0 is
    // passed on, while a written -1 counts as absent.
    const int duration = Containers::GetIntAttribute(attributes, "duration_ms", -1);
    if (duration != -1)
        link->SetDurationMs(duration);
    result = ExposeEnabledParam(*link, attributes, nullptr) && result;
    return result;
}

// Shared part of the multi-links. It uses m_model without a test, so each caller checks it before
// creating the link.
template <typename Link>
bool CSkinModelFactory::StartMultiLink(Link* link, const IConstNamedAttributes& attributes)
{
    m_model->AddPausable(link, 1);
    ApplyTriggerAttributes(*link, attributes);
    const char* from;
    const char* to;
    // The link is already in the model here, unlike with the single links. If an end is missing it
    // stays there unconnected, its enabled parameter is still exposed, and the method returns
    // false.
    bool result = ReadLinkEnds(attributes, "from", "to", "link", from, to);
    if (result)
    {
        using Source = typename Link::Source;
        using Target = typename Link::Target;
        // Each item gets a command of its own, in list order: three sources and two targets make
        // five commands, not six pairs. The item strings die with the loop, so a command must not
        // keep the bare pointer.
        for (const std::string& item : SplitListItems(from))
            AddLinkCommand(
                new TConnectCommand<Link, Source>(m_lookUpDictionary, link, &Link::AddSource, item.c_str(), true));
        for (const std::string& item : SplitListItems(to))
            AddLinkCommand(
                new TConnectCommand<Link, Target>(m_lookUpDictionary, link, &Link::AddTarget, item.c_str(), true));
    }
    return ExposeEnabledParam(*link, attributes, nullptr) && result;
}

bool CSkinModelFactory::StartParamMultiLink(const IConstNamedAttributes& attributes)
{
    if (m_model == nullptr)
        return false;
    auto* link = new Objects::CMultipleCaptureParamLink;
    bool result = StartMultiLink(link, attributes);
    result = ApplyLinkCurve(*link, attributes) && result;
    link->SetMuxFunction(ParseMuxFunction(attributes));
    link->SetNormalized(Containers::IsAttributeTrue(attributes, "normalized"));
    result = ExposeReverseParam(*link, attributes, nullptr) && result;
    // Presence is tested apart from the value, because 0 is a valid limit: trigger_min set to "0"
    // enables a limit at 0, while no attribute leaves the limit untouched. Either limit can be
    // given without the other.
    if (attributes.GetValue("trigger_min") != nullptr)
    {
        link->EnableTriggerMin(true);
        link->SetTriggerMin(Containers::GetFloatAttribute(attributes, "trigger_min", 0.0f));
    }
    if (attributes.GetValue("trigger_max") != nullptr)
    {
        link->EnableTriggerMax(true);
        link->SetTriggerMax(Containers::GetFloatAttribute(attributes, "trigger_max", 0.0f));
    }
    return result;
}

bool CSkinModelFactory::StartCurveMultiLink(const IConstNamedAttributes& attributes)
{
    if (m_model == nullptr)
        return false;
    auto* link = new Objects::CMultipleCaptureCurveLink;
    const bool result = StartMultiLink(link, attributes);
    // Without a parsed operation the link keeps the one it was constructed with.
    if (Math::TNFunctionsAggregate<Math::IFunction>* operation = ParseCurveOperation(attributes))
    {
        link->SetOperation(*operation);
        // The parsed operation belongs to this method and is gone after this line, so the link
        // must not hold on to the reference it was given.
        delete operation;
    }
    return result;
}

bool CSkinModelFactory::StartStringMultiLink(const IConstNamedAttributes& attributes)
{
    if (m_model == nullptr)
        return false;
    auto* link = new Objects::CMultipleCaptureStringLink;
    const bool result = StartMultiLink(link, attributes);
    const char* separator = attributes.GetValue("separator");
    // An absent separator becomes an empty one, so the setter is not handed a null pointer.
    link->SetSeparator(separator != nullptr ? separator : "");
    return result;
}

} // namespace Orrin::AppEngine
