// The declaration pass of the model factory: it builds nothing and only
// records what the file refers to, so that the full pass builds exactly the
// objects something needs, and what scripts may see.
#include <cstring>
#include <memory>

#include "core/containers/named_attribute_functions.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/wrappers/skin_model.h"
#include "math/formula/formula_builder.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;

namespace {

// Takes ownership of the iterator and passes each name it yields to RequirePatterns. A null
// iterator counts as having no names.
template <typename Function>
void RequireNames(CSkinModelFactory& factory, Containers::IConstValueIterator<const char*>* names)
{
    std::unique_ptr<Containers::IConstValueIterator<const char*>> owned(names);
    if (!owned)
        return;
    for (owned->First(); !owned->IsEnd(); owned->Next())
        factory.RequirePatterns(owned->GetValue());
}

// The length test keeps a single quote character from serving as both the opening and the closing
// one: ' alone is not a literal, while '' and 'abc' are.
bool IsQuotedLiteral(const char* text)
{
    const size_t length = std::strlen(text);
    return length >= 2 && text[0] == '\'' && text[length - 1] == '\'';
}

} // namespace

// Connects element names to the methods that read them during the declaration pass. The parser
// must be set before this is called, as it is used without a check. Elements that refer to others
// through the same attributes share a handler.
void CSkinModelFactory::RegisterDeclarationHandlers()
{
    using CBeginHandler = Core::TArgReturnCommand<CSkinModelFactory, const IConstNamedAttributes&, bool>;
    using CHandler = bool (CSkinModelFactory::*)(const IConstNamedAttributes&);
    // The table holds member pointers and no instance, so one static copy serves every factory;
    // the loop below binds them to this one.
    static const std::pair<const char*, CHandler> kHandlers[] = {
        {"MODEL", &CSkinModelFactory::DeclareModel},
        {"PARAM_LINK", &CSkinModelFactory::DeclareLink},
        {"PARAM_TO_STRING_LINK", &CSkinModelFactory::DeclareLink},
        {"PARAM_MULTI_LINK", &CSkinModelFactory::DeclareMultiLink},
        {"PARAM_CONNECTION", &CSkinModelFactory::DeclareConnection},
        {"CURVE_LINK", &CSkinModelFactory::DeclareLink},
        {"SURFACE_LINK", &CSkinModelFactory::DeclareLink},
        {"CURVE_MULTI_LINK", &CSkinModelFactory::DeclareMultiLink},
        {"STRING_LINK", &CSkinModelFactory::DeclareLink},
        {"STRING_MULTI_LINK", &CSkinModelFactory::DeclareMultiLink},
        {"PARAM_ANIMATED_LINK", &CSkinModelFactory::DeclareLink},
        {"PROPERTY_LINK", &CSkinModelFactory::DeclareLink},
        {"PARAM", &CSkinModelFactory::DeclarePersistentObject},
        {"CURVE", &CSkinModelFactory::DeclarePersistentObject},
        {"SURFACE", &CSkinModelFactory::DeclarePersistentObject},
        {"STRING", &CSkinModelFactory::DeclarePersistentObject},
        {"FUNCTION_INVOKE_ACTION", &CSkinModelFactory::DeclareFunctionInvokeAction},
        {"ACTION", &CSkinModelFactory::DeclareAction},
        {"ACTION_TRIGGER", &CSkinModelFactory::DeclareActionTrigger},
        {"PROPERTY", &CSkinModelFactory::DeclarePersistentObject},
        {"PARAM_ANIMATOR", &CSkinModelFactory::DeclareParamOverTime},
        {"CURVE_FROM_PARAM_OVER_TIME", &CSkinModelFactory::DeclareParamOverTime},
        {"CURVE_VALUE_PARAM", &CSkinModelFactory::DeclareCurveValueParam},
        {"SURFACE_FROM_CURVE_OVER_TIME", &CSkinModelFactory::DeclareSurfaceFromCurveOverTime},
        {"SURFACE_VALUE_PARAM", &CSkinModelFactory::DeclareSurfaceValueParam},
        {"FORMULA_PARAM", &CSkinModelFactory::DeclareFormulaParam},
        {"FORMULA_CURVE", &CSkinModelFactory::DeclareFormulaCurve},
        {"FORMULA_SURFACE", &CSkinModelFactory::DeclareFormulaSurface},
        {"CONST_PROPERTY_SELECTOR", &CSkinModelFactory::DeclareObjectLists},
        {"PROPERTY_SELECTOR", &CSkinModelFactory::DeclareObjectLists},
        {"CONST_STRING_SELECTOR", &CSkinModelFactory::DeclareStringLists},
        {"STRING_SELECTOR", &CSkinModelFactory::DeclareStringLists},
        {"CONST_PARAM_SELECTOR", &CSkinModelFactory::DeclareObjectLists},
        {"PARAM_SELECTOR", &CSkinModelFactory::DeclareObjectLists},
        {"PERSISTENT_PARAMS", &CSkinModelFactory::DeclareObjectLists},
        {"PERSISTENT_OBJECTS", &CSkinModelFactory::DeclareObjectLists},
        {"EXPOSED_OBJECTS", &CSkinModelFactory::DeclareExposedObjects},
        {"REQUIRED_OBJECTS", &CSkinModelFactory::DeclareObjectLists},
        {"GROUP", &CSkinModelFactory::DeclareGroup},
        {"SCRIPT", &CSkinModelFactory::DeclareRequirements},
        {"COLLECTION", &CSkinModelFactory::PreParseCollectionStart},
        {"FOREACH", &CSkinModelFactory::PreParseCollectionStart},
    };
    for (const auto& [name, handler] : kHandlers)
        m_parser->RegisterElementHandler(name, new CBeginHandler(handler, this));
    using CEndHandler = Core::TReturnCommand<CSkinModelFactory, bool>;
    // COLLECTION and FOREACH share a start handler that records their content, but need their own
    // end handlers because they set different item variables for the replay. The other elements in
    // the table are finished once their attributes are read.
    m_parser->RegisterElementEndHandler("COLLECTION",
                                        new CEndHandler(&CSkinModelFactory::PreParseCollectionEnd, this));
    m_parser->RegisterElementEndHandler("FOREACH", new CEndHandler(&CSkinModelFactory::PreParseForeachEnd, this));
}

// For attributes that hold one id: the value is added as a single pattern, without going through
// RequirePatterns. An absent or empty value adds nothing.
void CSkinModelFactory::RequireIfPresent(const IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    if (!Core::IsEmptyString(value) && m_requiredObjects != nullptr)
        m_requiredObjects->AddPattern(value);
}

// For attributes that may hold several names, which RequirePatterns deals with. Only an absent
// attribute is skipped here.
void CSkinModelFactory::RequireList(const IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    if (value != nullptr)
        RequirePatterns(value);
}

// An exposed or persistent object has to exist even if no other element refers to it, so its own
// id is recorded as required. With persistent="true" alone the id is required but not exposed;
// with exposed="true" it is both.
void CSkinModelFactory::DeclarePersistence(const IConstNamedAttributes& attributes)
{
    const bool exposed = Containers::IsAttributeTrue(attributes, "exposed");
    if (!exposed && !Containers::IsAttributeTrue(attributes, "persistent"))
        return;
    const char* id = attributes.GetValue("id");
    if (id == nullptr)
        return;
    if (m_requiredObjects != nullptr)
        m_requiredObjects->AddPattern(id);
    if (exposed && m_exposedPatterns != nullptr)
        m_exposedPatterns->AddPattern(id);
}

// Names listed in "requires" go into both sets: the required one gets the objects built, and the
// exposed one lets scripts see them. Always returns true, which lets DeclareAction and
// DeclareActionTrigger ignore the result.
bool CSkinModelFactory::DeclareRequirements(const IConstNamedAttributes& attributes)
{
    const char* requirements = attributes.GetValue("requires");
    if (requirements != nullptr)
    {
        RequirePatterns(requirements);
        if (m_exposedPatterns != nullptr)
            RequirePatterns(requirements, m_exposedPatterns);
    }
    return true;
}

bool CSkinModelFactory::DeclareModel(const IConstNamedAttributes& attributes)
{
    if (m_model != nullptr)
    {
        const char* id = attributes.GetValue("id");
        // The name is set on each MODEL element, so one without an id resets it to the empty
        // string.
        m_model->SetName(id != nullptr ? id : "");
    }
    return true;
}

// Requires both ends, whether or not anything else uses them. When the ends cannot be read nothing
// is recorded, yet the result is still true, so this handler does not report a failure to the
// parser.
bool CSkinModelFactory::DeclareLink(const IConstNamedAttributes& attributes)
{
    const char* from;
    const char* to;
    // The two pointers have no value until this call succeeds, so they may be used only inside the
    // branch.
    if (ReadLinkEnds(attributes, "from", "to", "link", from, to))
    {
        RequirePatterns(from);
        RequirePatterns(to);
    }
    return true;
}

bool CSkinModelFactory::DeclareMultiLink(const IConstNamedAttributes& attributes)
{
    // The ends are lists; every item is required.
    return DeclareLink(attributes);
}

// Same as DeclareLink, except that the ends are named id1 and id2. Both are required, since
// neither can be connected without the other.
bool CSkinModelFactory::DeclareConnection(const IConstNamedAttributes& attributes)
{
    const char* first;
    const char* second;
    if (ReadLinkEnds(attributes, "id1", "id2", "connection", first, second))
    {
        RequirePatterns(first);
        RequirePatterns(second);
    }
    return true;
}

// Records nothing but the element's own id, and that only if it is exposed or persistent.
// Otherwise such an object becomes required through the elements that refer to it.
bool CSkinModelFactory::DeclarePersistentObject(const IConstNamedAttributes& attributes)
{
    DeclarePersistence(attributes);
    return true;
}

bool CSkinModelFactory::DeclareFunctionInvokeAction(const IConstNamedAttributes& attributes)
{
    const char* function = attributes.GetValue("function");
    const char* url = attributes.GetValue("arg_url");
    // The argument names an object only when it is not quoted. arg_url="page_url" makes page_url
    // required, while arg_url="'page_url'" is plain text and adds nothing. Arguments of other
    // functions are not looked at here.
    if (function != nullptr && std::strcmp(function, "OpenUrl") == 0 && url != nullptr && !IsQuotedLiteral(url))
        RequirePatterns(url);
    return true;
}

// Script actions list their needs in "requires"; for other types the registered action factory
// knows which attributes refer to objects and reads them itself. An unknown type is logged and
// returns false.
bool CSkinModelFactory::DeclareAction(const IConstNamedAttributes& attributes)
{
    const char* type = attributes.GetValue("type");
    bool result = true;
    if (type != nullptr && std::strcmp(type, "Script") == 0)
        DeclareRequirements(attributes);
    else if (const CActionFactoryEntry* entry = FindActionFactory(type))
        result = entry->PreParseAction(attributes);
    else
    {
        CCharString message(type != nullptr ? type : "");
        message.Append(": unkown action type");
        Log(IMessageLog::kError, message);
        result = false;
    }
    // Reached on the failing path too, so an exposed or persistent action has its id recorded
    // whatever its type.
    DeclarePersistence(attributes);
    return result;
}

// Requires what the trigger listens to, the action it starts, the names in its condition and the
// "requires" list. The trigger's own id is not recorded.
bool CSkinModelFactory::DeclareActionTrigger(const IConstNamedAttributes& attributes)
{
    RequireIfPresent(attributes, "action_id");
    RequireList(attributes, "event_id");
    RequireList(attributes, "event_ids");
    // A trigger without a condition is valid, so the result starts as true; only a formula that is
    // present but cannot be built turns it false. The "requires" list is read in either case.
    bool result = true;
    if (const char* formula = attributes.GetValue("condition_formula"))
        result = DeclareFormulaNames(Math::BuildParametrizedConstantFromFormula(formula), "ACTION_TRIGGER");
    DeclareRequirements(attributes);
    return result;
}

// The source parameter is required even if nothing uses this element, because the pass does not
// follow chains of dependencies: it records the names as it meets them.
bool CSkinModelFactory::DeclareParamOverTime(const IConstNamedAttributes& attributes)
{
    RequireIfPresent(attributes, "param_id");
    DeclarePersistence(attributes);
    return true;
}

// The value depends on two objects, the curve and the parameter giving the x position, so both are
// recorded together with the element's own id where it is exposed or persistent.
bool CSkinModelFactory::DeclareCurveValueParam(const IConstNamedAttributes& attributes)
{
    RequireIfPresent(attributes, "curve_id");
    RequireIfPresent(attributes, "x_param_id");
    DeclarePersistence(attributes);
    return true;
}

bool CSkinModelFactory::DeclareSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes)
{
    RequireIfPresent(attributes, "curve_id");
    DeclarePersistence(attributes);
    return true;
}

// The surface counterpart of DeclareCurveValueParam: a point on a surface needs two position
// parameters, so up to three inputs become required.
bool CSkinModelFactory::DeclareSurfaceValueParam(const IConstNamedAttributes& attributes)
{
    RequireIfPresent(attributes, "surface_id");
    RequireIfPresent(attributes, "x_param_id");
    RequireIfPresent(attributes, "y_param_id");
    DeclarePersistence(attributes);
    return true;
}

// Takes ownership of a formula that was built only to learn which names it uses, and deletes it on
// return. A null formula means that building failed; it is reported under the given name and the
// result of FormulaFailed is passed on.
template <typename Formula>
bool CSkinModelFactory::DeclareFormulaNames(Formula* formula, const char* name)
{
    if (formula == nullptr)
    {
        CCharString message(name);
        message.Append(": cannot create object (invalid formula).");
        return FormulaFailed(message);
    }
    std::unique_ptr<Formula> owned(formula);
    // Names used as plain values, as functions and as binary functions come from separate
    // iterators. Leaving one out would keep that kind of object from being required by the
    // formula. Each iterator is destroyed inside RequireNames, before the formula it came from.
    RequireNames<Formula>(*this, formula->NewParametersIterator());
    RequireNames<Formula>(*this, formula->NewFunctionParametersIterator());
    RequireNames<Formula>(*this, formula->NewBinaryFunctionParametersIterator());
    return true;
}

bool CSkinModelFactory::DeclareFormulaParam(const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    // An element without an id is passed over without an error, and the names in its formula are
    // not recorded either.
    if (Core::IsEmptyString(id))
        return true;
    const bool result =
        DeclareFormulaNames(Math::BuildParametrizedConstantFromFormula(attributes.GetValue("formula")), id);
    // Runs after a failed formula as well; the failure is kept in result and returned afterwards.
    DeclarePersistence(attributes);
    return result;
}

// Here "x" is the formula's argument and not the name of an object, so it is not recorded. A
// formula using gain and x makes only gain required.
bool CSkinModelFactory::DeclareFormulaCurve(const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id))
        return true;
    // "variable" is not read here: a formula over another variable requires
    // that name, and the object named x is built only when something else
    // requires it.
    const bool result =
        DeclareFormulaNames(Math::BuildParametrizedFunctionFromFormula(attributes.GetValue("formula"), "x"), id);
    DeclarePersistence(attributes);
    return result;
}

// Like DeclareFormulaCurve but with two arguments: x and y are both left out of the required
// names, while other names in the formula are recorded.
bool CSkinModelFactory::DeclareFormulaSurface(const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id))
        return true;
    const bool result = DeclareFormulaNames(
        Math::BuildParametrizedBinaryFunctionFromFormula(attributes.GetValue("formula"), "x", "y"), id);
    DeclarePersistence(attributes);
    return result;
}

// One handler serves several list elements by reading both attributes; whichever is absent is
// skipped. The listed objects become required, not exposed.
bool CSkinModelFactory::DeclareObjectLists(const IConstNamedAttributes& attributes)
{
    RequireList(attributes, "object_ids");
    RequireList(attributes, "param_ids");
    return true;
}

// String selectors list their choices under string_ids instead of object_ids, which is why
// DeclareObjectLists cannot serve them.
bool CSkinModelFactory::DeclareStringLists(const IConstNamedAttributes& attributes)
{
    RequireList(attributes, "string_ids");
    RequireList(attributes, "param_ids");
    return true;
}

bool CSkinModelFactory::DeclareExposedObjects(const IConstNamedAttributes& attributes)
{
    if (const char* ids = attributes.GetValue("object_ids"))
    {
        // Exposing a name does not get the object built, so the same list is first recorded as
        // required and then as exposed.
        RequirePatterns(ids);
        if (m_exposedPatterns != nullptr)
            RequirePatterns(ids, m_exposedPatterns);
    }
    return true;
}

// The members are required even if the group's own id is neither exposed nor persistent;
// DeclarePersistence concerns that id alone.
bool CSkinModelFactory::DeclareGroup(const IConstNamedAttributes& attributes)
{
    RequireList(attributes, "object_ids");
    DeclarePersistence(attributes);
    return true;
}

} // namespace Orrin::AppEngine
