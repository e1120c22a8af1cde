/*
 * Reads a model file into a model through handlers registered with the parser, one for each
 * element name. ParseModel can run a declaration pass first, then reads the file again with the
 * building handlers. The object patterns in m_requiredObjects steer the build: attribute values
 * are applied in any case, but a sub-object such as "<id>.enabled" is published as an object of
 * its own only when its name matches. Shared services come from the host model if there is one,
 * otherwise from the model being built, while new objects go into the latter.
 */
#include "skin/skin_model_factory.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/containers/attribute_read_notes.h"
#include "core/containers/named_attribute_functions.h"
#include "core/events/event_provider_mux.h"
#include "core/ownership.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/text/c_locale.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "math/formula/formula_tree.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/param_info.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_data_to_text.h"
#include "datamodel/values/param_text_enum_value_builder_string.h"
#include "datamodel/values/runtime_object_factory.h"
#include "datamodel/wrappers/common_property_wrappers.h"
#include "datamodel/wrappers/value_format_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model_exposure.h"
#include "script/as_app_script_engine_factory.h"
#include "skin/built_in_action_creators.h"
#include "skin/list_items.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;

namespace {

// An attribute name: a prefix (may be null) and a name. Elements are read by
// the thousand, each asking for dozens of them, so short ones (all but a few)
// stay on the stack. Neither copied nor moved (PrefixedName's result is
// elided).
class CPrefixedName
{
public:
    // Either part may be null and then counts as empty. Up to 95 characters fit in m_inline with
    // their terminator; from 96 on the text goes to the heap.
    CPrefixedName(const char* prefix, const char* name)
    {
        const std::size_t prefixLength = prefix ? std::strlen(prefix) : 0;
        const std::size_t nameLength = name ? std::strlen(name) : 0;
        char* text = m_inline;
        if (prefixLength + nameLength >= sizeof m_inline)
        {
            m_heap.reset(new char[prefixLength + nameLength + 1]);
            text = m_heap.get();
        }
        if (prefixLength)
            std::memcpy(text, prefix, prefixLength);
        if (nameLength)
            std::memcpy(text + prefixLength, name, nameLength);
        text[prefixLength + nameLength] = 0;
    }
    CPrefixedName(const CPrefixedName&) = delete;
    CPrefixedName& operator=(const CPrefixedName&) = delete;

    // The pointer refers into this object. A temporary passed as an argument lasts until the call
    // returns, but a pointer kept beyond that statement would dangle.
    operator const char*() const { return m_heap ? m_heap.get() : m_inline; }

private:
    char m_inline[96];
    std::unique_ptr<char[]> m_heap;
};

CPrefixedName PrefixedName(const char* prefix, const char* name) { return CPrefixedName(prefix, name); }

// Counts the separators, not the values: "Off;Low;High" gives 2, which is the distance from the
// first value to the last and so what applyEnumCount adds to the minimum. The text must not be
// null.
int CountSeparators(const char* text)
{
    int count = 0;
    for (; *text != 0; ++text)
        count += *text == ';' ? 1 : 0;
    return count;
}

// The rebuild of a value-format string: its registration must go before its
// command.
class CValueFormatRebuildHolder : public Core::IDestroy
{
public:
    explicit CValueFormatRebuildHolder(const DataModel::SValueFormatRebuild& rebuild) : m_rebuild(rebuild) {}
    // The destructor deletes both pointers, so a copy would delete them twice.
    CValueFormatRebuildHolder(const CValueFormatRebuildHolder&) = delete;
    CValueFormatRebuildHolder& operator=(const CValueFormatRebuildHolder&) = delete;
    ~CValueFormatRebuildHolder() override
    {
        delete m_rebuild.registration;
        delete m_rebuild.command;
    }

private:
    DataModel::SValueFormatRebuild m_rebuild;
};

// The span of allowed characters must reach the terminator: "+.2" passes, ".2f" stops at the "f".
// Since the text ends up inside a printf-style format, a letter or a "%" would bring in a
// conversion of its own. Empty text passes as well, so the caller handles it first.
bool HasOnlyValueFormatChars(const char* text)
{
    return text[std::strspn(text, ".#+- 0123456789")] == 0;
}

} // namespace

CSkinModelFactory::CSkinModelFactory(IMessageLog* log, CSkinParser* parser, ISkinModel* model, ISkinModel* hostModel)
    : m_log(log), m_parser(parser), m_model(model), m_hostModel(hostModel)
{
    CacheModelServices();
    // Without a host this is the outermost model, so it gets the script engine factory. With a
    // host, the engine methods below go to the host, and the model needs none of its own.
    if (m_hostModel == nullptr && m_model != nullptr)
    {
        // Stateless: one serves every model of the process.
        static AppEngineAngelScript::CASAppScriptEngineFactory scriptEngineFactory;
        m_model->SetScriptEngineFactory(&scriptEngineFactory);
    }
    if (m_parser != nullptr)
    {
        // The parser's variables are copied here so that PassVariablesToParser can define them
        // again after the Reset that starts each pass. Names and values are walked in step, and
        // the copy ends with the shorter of the two.
        const Containers::IConstNamedAttributes& variables = m_parser->GetVariables();
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(variables.CreateNamesIterator());
        std::unique_ptr<Containers::IConstValueIterator<const char*>> values(variables.CreateValuesIterator());
        if (names && values)
            for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
                m_variables.SetValue(names->GetValue(), values->GetValue());
    }
    CCharString text;
    {
        // Skins read these numbers back, so they never carry a locale's comma.
        const Core::CCLocale cLocale;
        // "%f" writes the number without an exponent, as 309 digits before the point.
        text.Format("%f", DBL_MAX);
    }
    m_variables.SetValue("_PARAM_MAX_", text);
    // 2^53 is 9007199254740992. Up to there a double holds every integer exactly; beyond it,
    // neighbouring integers start to share one value.
    text.Format("%llu", 1ULL << 53);
    m_variables.SetValue("_PARAM_MAX_INT_", text);
    m_variables.SetValue("_OUIML_VERSION_", "2.7.4");
    RegisterBuiltInActionFactories();
    RegisterModelElementHandlers();
}

void CSkinModelFactory::RegisterBuiltInActionFactories()
{
    for (const char* typeName : kBuiltInActionTypes)
        if (const BuiltInActionCreator creator = GetBuiltInActionCreator(typeName))
            AddBuiltInActionFactory(typeName, creator(), true);
}

CSkinModelFactory::~CSkinModelFactory()
{
    // Clear also runs HandOverCollectionLogs, which has to happen while the members are still
    // alive.
    Clear();
}

// The factory gets this object's log before it is inserted, so it can report from its first use.
// The same holds for built-in factories, which are kept in a map of their own so that a custom one
// can take precedence.
bool CSkinModelFactory::AddCustomActionFactory(const char* typeName, ICustomActionFactory* factory, bool owned)
{
    if (factory != nullptr)
        factory->SetLog(m_log);
    return m_customActionFactories.Insert(typeName, factory, owned, this);
}

bool CSkinModelFactory::AddBuiltInActionFactory(const char* typeName, ICustomActionFactory* factory, bool owned)
{
    if (factory != nullptr)
        factory->SetLog(m_log);
    return m_builtInActionFactories.Insert(typeName, factory, owned, this);
}

bool CSkinModelFactory::RemoveCustomActionFactory(const char* typeName)
{
    return m_customActionFactories.Remove(typeName);
}

void CSkinModelFactory::PassVariablesToParser()
{
    if (m_parser == nullptr)
        return;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_variables.CreateNamesIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> values(m_variables.CreateValuesIterator());
    if (names && values)
        for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
            m_parser->DefineVariable(names->GetValue(), values->GetValue());
}

// Called by the constructor, and again by ParseModel because a declaration pass replaces the
// setup: it registers other handlers and turns the reports of unknown elements off. The commands
// hold this object's address, so the parser must not parse with them once the factory is gone.
void CSkinModelFactory::RegisterModelElementHandlers()
{
    if (m_parser == nullptr)
        return;
    using CBeginHandler = Core::TArgReturnCommand<CSkinModelFactory, const IConstNamedAttributes&, bool>;
    using CEndHandler = Core::TReturnCommand<CSkinModelFactory, bool>;
    m_parser->SetReportUnknownElements(true);
    m_parser->RegisterElementHandler("MODEL", new CBeginHandler(&CSkinModelFactory::StartModelElement, this));
    m_parser->RegisterElementEndHandler("MODEL", new CEndHandler(&CSkinModelFactory::EndModel, this));
    using CHandler = bool (CSkinModelFactory::*)(const IConstNamedAttributes&);
    // Elements that need only a start handler are listed here. The table holds plain member
    // pointers, so it is built once for the process, and the loop below binds them to this
    // factory. An element with work to do at its closing tag needs an end handler too, as MODEL,
    // COLLECTION and FOREACH have.
    static const std::pair<const char*, CHandler> kHandlers[] = {
        {"PARAM_LINK", &CSkinModelFactory::StartParamLink},
        {"PARAM_TO_STRING_LINK", &CSkinModelFactory::StartParamToStringLink},
        {"PARAM_MULTI_LINK", &CSkinModelFactory::StartParamMultiLink},
        {"PARAM_CONNECTION", &CSkinModelFactory::StartParamConnection},
        {"CURVE_LINK", &CSkinModelFactory::StartCurveLink},
        {"SURFACE_LINK", &CSkinModelFactory::StartSurfaceLink},
        {"CURVE_MULTI_LINK", &CSkinModelFactory::StartCurveMultiLink},
        {"STRING_LINK", &CSkinModelFactory::StartStringLink},
        {"STRING_MULTI_LINK", &CSkinModelFactory::StartStringMultiLink},
        {"PARAM_ANIMATED_LINK", &CSkinModelFactory::StartParamAnimatedLink},
        {"PROPERTY_LINK", &CSkinModelFactory::StartPropertyLink},
        {"PARAM", &CSkinModelFactory::StartParam},
        {"FORMULA_PARAM", &CSkinModelFactory::StartFormulaParam},
        {"PARAM_ANIMATOR", &CSkinModelFactory::StartParamAnimator},
        {"CURVE", &CSkinModelFactory::StartCurve},
        {"FORMULA_CURVE", &CSkinModelFactory::StartFormulaCurve},
        {"CURVE_FROM_PARAM_OVER_TIME", &CSkinModelFactory::StartCurveFromParamOverTime},
        {"CURVE_VALUE_PARAM", &CSkinModelFactory::StartCurveValueParam},
        {"SURFACE", &CSkinModelFactory::StartSurface},
        {"FORMULA_SURFACE", &CSkinModelFactory::StartFormulaSurface},
        {"SURFACE_FROM_CURVE_OVER_TIME", &CSkinModelFactory::StartSurfaceFromCurveOverTime},
        {"SURFACE_VALUE_PARAM", &CSkinModelFactory::StartSurfaceValueParam},
        {"STRING", &CSkinModelFactory::StartString},
        {"FUNCTION_INVOKE_ACTION", &CSkinModelFactory::StartFunctionInvokeAction},
        {"ACTION", &CSkinModelFactory::StartAction},
        {"ACTION_TRIGGER", &CSkinModelFactory::StartActionTrigger},
        {"TIMER", &CSkinModelFactory::StartTimer},
        {"PROPERTY", &CSkinModelFactory::StartProperty},
        {"CONST_PROPERTY_SELECTOR", &CSkinModelFactory::StartConstPropertySelector},
        {"PROPERTY_SELECTOR", &CSkinModelFactory::StartPropertySelector},
        {"CONST_STRING_SELECTOR", &CSkinModelFactory::StartConstStringSelector},
        {"STRING_SELECTOR", &CSkinModelFactory::StartStringSelector},
        {"CONST_PARAM_SELECTOR", &CSkinModelFactory::StartConstParamSelector},
        {"PARAM_SELECTOR", &CSkinModelFactory::StartParamSelector},
        {"PERSISTENT_PARAMS", &CSkinModelFactory::StartPersistentParams},
        {"PERSISTENT_OBJECTS", &CSkinModelFactory::StartPersistentParams},
        {"EXPOSED_OBJECTS", &CSkinModelFactory::StartExposedObjects},
        {"COLLECTION", &CSkinModelFactory::StartCollection},
        {"FOREACH", &CSkinModelFactory::StartForeach},
        {"GROUP", &CSkinModelFactory::StartGroup},
        {"SCRIPT", &CSkinModelFactory::StartScript},
        {"SCRIPT_OBJECT_CLASS", &CSkinModelFactory::StartScriptObjectClass},
        {"WORKER_MODEL", &CSkinModelFactory::StartWorkerModel},
    };
    for (const auto& [name, handler] : kHandlers)
        m_parser->RegisterElementHandler(name, new CBeginHandler(handler, this));
    m_parser->RegisterElementEndHandler("COLLECTION", new CEndHandler(&CSkinModelFactory::EndCollection, this));
    m_parser->RegisterElementEndHandler("FOREACH", new CEndHandler(&CSkinModelFactory::EndForeach, this));
}

void CSkinModelFactory::RegisterModelPreParseHandlers()
{
    if (m_parser == nullptr)
        return;
    // This pass has handlers for declarations alone, so other valid elements would be reported as
    // unknown if the reports stayed on.
    m_parser->SetReportUnknownElements(false);
    RegisterDeclarationHandlers();
}

// Custom factories are searched first, so one registered under a built-in type name takes the
// place of the built-in.
const CActionFactoryEntry* CSkinModelFactory::FindActionFactory(const char* typeName) const
{
    if (const CActionFactoryEntry* entry = m_customActionFactories.Find(typeName))
        return entry;
    return m_builtInActionFactories.Find(typeName);
}

bool CSkinModelFactory::PreParseModel(const char* path)
{
    if (m_parser == nullptr)
        return false;
    m_parser->Reset();
    m_parser->SetRootElementName("MODEL");
    Log(IMessageLog::kInfo, "Pre-Parsing the model...");
    RegisterModelPreParseHandlers();
    PassVariablesToParser();
    // Success is remembered so that a later ParseModel does not repeat the pass. After a failure
    // the flag stays false, and Clear takes it back.
    m_declarationDone = m_parser->ParseFile(path);
    return m_declarationDone;
}

// Builds the model in up to two readings of the same file. A declaration pass already made by
// PreParseModel is reused; otherwise withDeclarationPass decides whether one is run now. If that
// pass fails, the build does not start, since the set of required names would be incomplete.
bool CSkinModelFactory::ParseModel(const char* path, bool withDeclarationPass)
{
    if (m_parser == nullptr)
        return false;
    if (!m_declarationDone)
    {
        // Without the pass nothing has gathered which objects are referred to. The pattern "*"
        // then requires every name, so optional sub-objects are published whether or not something
        // uses them.
        if (withDeclarationPass)
        {
            if (!PreParseModel(path))
            {
                Log(IMessageLog::kError, "Fatal error: model parsing failed");
                return false;
            }
        }
        else if (m_requiredObjects != nullptr)
            m_requiredObjects->AddPattern("*");
    }
    Log(IMessageLog::kInfo, "Parsing the model...");
    m_parser->Reset();
    m_parser->SetRootElementName("MODEL");
    RegisterModelElementHandlers();
    PassVariablesToParser();
    if (!m_parser->ParseFile(path))
    {
        Log(IMessageLog::kError, "Fatal error: model parsing failed");
        return false;
    }
    return true;
}

// Drops what a load has gathered and queued, but keeps the action factories, the variables and the
// post-build commands. Reset drops the post-build commands as well.
void CSkinModelFactory::Clear()
{
    m_persistentPatterns.Clear();
    m_declarationDone = false;
    m_scriptNames.clear();
    m_preLinkCommands.clear();
    m_collectionCountCommands.clear();
    m_linkCommands.clear();
    // Goes together with m_linkCommands, since the two lists are matched by index.
    m_linkLocations.clear();
    m_collections.clear();
    HandOverCollectionLogs();
}

void CSkinModelFactory::Reset()
{
    Clear();
    m_postBuildCommands.clear();
    m_currentCollection = nullptr;
    m_currentForeach = nullptr;
    m_stateToRestore = nullptr;
}

// Looks up what the handlers ask for often. The host comes first, so an item's content is checked
// against the required names and the dictionary of the model that holds the collection. Without a
// source all four pointers are null, which their users have to allow for. They are plain copies,
// so a change of host needs this call again.
void CSkinModelFactory::CacheModelServices()
{
    ISkinModel* source = m_hostModel != nullptr ? m_hostModel : m_model;
    m_requiredObjects = source != nullptr ? source->GetRequiredObjects() : nullptr;
    m_exposedPatterns = source != nullptr ? source->GetExposedPatterns() : nullptr;
    m_lookUpDictionary = source != nullptr ? source->GetAllObjects() : nullptr;
    m_linkFollowers = source != nullptr ? source->GetLinkFollowers() : nullptr;
}

// Changes the host and leaves the model being built as it is. The cached pointers would otherwise
// still belong to the former host.
void CSkinModelFactory::SetModel(ISkinModel* hostModel)
{
    m_hostModel = hostModel;
    CacheModelServices();
}

// Addresses the host if there is one, as the two getters below do, so that a host and its items
// share one engine. With neither model the result is null.
IAppScriptEngineFactory* CSkinModelFactory::SetScriptEngineFactory(IAppScriptEngineFactory* factory)
{
    ISkinModel* target = m_hostModel != nullptr ? m_hostModel : m_model;
    return target != nullptr ? target->SetScriptEngineFactory(factory) : nullptr;
}

IAppScriptEngine* CSkinModelFactory::GetOrCreateScriptEngine()
{
    ISkinModel* target = m_hostModel != nullptr ? m_hostModel : m_model;
    return target != nullptr ? target->GetOrCreateScriptEngine() : nullptr;
}

IAppScriptEngine* CSkinModelFactory::GetScriptEngine()
{
    ISkinModel* target = m_hostModel != nullptr ? m_hostModel : m_model;
    return target != nullptr ? target->GetScriptEngine() : nullptr;
}

void CSkinModelFactory::Log(int type, const char* text) const
{
    if (m_log != nullptr)
        m_log->LogMessage(type, text, 0);
}

std::string CSkinModelFactory::DescribeCurrentElement() const
{
    if (m_parser == nullptr)
        return std::string();
    const char* name = m_parser->GetCurrentElementName();
    const std::string element = Core::IsEmptyString(name) ? "element" : name;
    // Content played after its document was read (a collection's items) has
    // no line.
    const int line = m_parser->GetCurrentLine();
    return line > 0 ? element + " (line " + std::to_string(line) + ")" : element;
}

// Takes the command over and notes where it came from. The place has to be recorded now, because
// the parser will have moved on when the queued command runs. Both lists grow together: entry i of
// one belongs to entry i of the other.
void CSkinModelFactory::AddLinkCommand(CBuildCommand* command)
{
    m_linkCommands.emplace_back(command);
    m_linkLocations.push_back(DescribeCurrentElement());
}

// Reads what the last formula parse left behind, so it must be called before another formula is
// parsed. A refused parse gives true and logs nothing here. Any other failure logs the given text,
// followed by the parser's reasons if it has some, and gives false.
bool CSkinModelFactory::FormulaFailed(const char* text) const
{
    if (Math::WasLastFormulaParseRefused())
        return true;
    std::string message(text);
    const char* why = Math::GetLastFormulaSyntaxErrors();
    if (!Core::IsEmptyString(why))
        message.append(" ").append(why).append(".");
    Log(IMessageLog::kError, message.c_str());
    return false;
}

// Reads the descriptive attributes of an object or, with a prefix such as "min.", of one of its
// sub-objects ("min.name", "min.locked"). Missing attributes leave the info as it is. The result
// is false only for a bad file loader; the remaining attributes are still applied then, so one
// load reports as many errors as it can.
bool CSkinModelFactory::ApplyMetadataAttributes(DataModel::IObjectInfo& info, const IConstNamedAttributes& attributes,
                                                const char* prefix)
{
    namespace Objects = DataModel::Objects;
    if (const char* name = attributes.GetValue(PrefixedName(prefix, "name")))
        info.SetName(name);
    if (const char* comment = attributes.GetValue(PrefixedName(prefix, "comment")))
        info.SetDescription(comment);

    Objects::CMTSharedMetadata metadata;
    bool added = false;
    bool result = true;
    if (const char* locked = attributes.GetValue(PrefixedName(prefix, "locked")))
    {
        // "always" adds the constant lock property. "never" adds none, just like a missing
        // attribute. Any other text adds the ordinary lock property, whose value is true for
        // "true" and "1" and false for the rest.
        if (std::strcmp(locked, "always") == 0)
        {
            Objects::AddConstLockedProperty(metadata);
            added = true;
        }
        else if (std::strcmp(locked, "never") == 0)
            added = false;
        else
        {
            Objects::AddLockedProperty(metadata, std::strcmp(locked, "true") == 0 || std::strcmp(locked, "1") == 0);
            added = true;
        }
    }
    if (const char* lockContext = attributes.GetValue(PrefixedName(prefix, "lock_context")))
    {
        Objects::AddLockContextProperty(metadata, lockContext);
        added = true;
    }
    const char* persistenceContext = attributes.GetValue(PrefixedName(prefix, "persistence_context"));
    if (persistenceContext != nullptr && persistenceContext[0] != 0)
    {
        Objects::AddPersistenceContextProperty(metadata, persistenceContext);
        added = true;
    }
    const char* fileTypes = attributes.GetValue(PrefixedName(prefix, "load_file_types"));
    if (fileTypes != nullptr && fileTypes[0] != 0)
    {
        // Each file type needs an attribute that names its loader class. With an empty prefix,
        // "*.txt" and "txt" both ask for "txt_file_loader", and "*.*" asks for "ANY_file_loader".
        // A missing or unregistered class is logged and the loop goes on to the next type. The
        // class is checked here so that a mistyped one shows up at load time and not at the first
        // file opened.
        for (const std::string& item : SplitListItems(fileTypes))
        {
            const char* fileType = item.c_str();
            if (std::strcmp(fileType, "*.*") == 0)
                fileType = "ANY";
            else if (std::strncmp(fileType, "*.", 2) == 0)
                fileType += 2;
            CCharString attributeName(prefix);
            attributeName.Append(fileType);
            attributeName.Append("_file_loader");
            const char* loaderClass = attributes.GetValue(attributeName);
            if (loaderClass == nullptr || loaderClass[0] == 0)
            {
                CCharString message("missing ");
                message.Append(attributeName);
                message.Append(" attribute");
                Log(IMessageLog::kError, message);
                result = false;
            }
            else if (!Runtime::IsObjectRegistered(
                         loaderClass, Runtime::GetInterfaceGUID<Objects::IDynamicPropertyValueLoader>()))
            {
                CCharString message(loaderClass);
                message.Append(": invalid file loader type");
                Log(IMessageLog::kError, message);
                result = false;
            }
            else
            {
                AddFileLoaderFactory(metadata, attributeName, loaderClass);
                added = true;
            }
        }
    }
    // An info without any such attribute keeps the objects factory it has instead of getting an
    // empty one.
    if (added)
        info.SetObjectsFactory(&metadata);
    return result;
}

// Adds the dot that separates a sub-object from its attributes: the name "enabled" reads
// "enabled.name", "enabled.locked" and so on.
bool CSkinModelFactory::ApplySubObjectMetadataAttributes(DataModel::IObjectInfo& info,
                                                         const IConstNamedAttributes& attributes, const char* name)
{
    return ApplyMetadataAttributes(info, attributes, PrefixedName(name, "."));
}

// Like ApplySubObjectMetadataAttributes, but for a parameter, whose range and default can be set
// too ("refresh_time_ms.max"). The info's present values serve as fallbacks, so the caller sets
// its own defaults before this call.
bool CSkinModelFactory::ApplySubParamAttributes(DataModel::Objects::IParamInfo& info,
                                                const IConstNamedAttributes& attributes, const char* subName)
{
    const CPrefixedName prefix(subName, ".");
    const bool result = ApplyMetadataAttributes(info, attributes, prefix);
    info.SetMax(Containers::GetDoubleAttribute(attributes, PrefixedName(prefix, "max"), info.GetMax()));
    info.SetMin(Containers::GetDoubleAttribute(attributes, PrefixedName(prefix, "min"), info.GetMin()));
    info.SetDefault(Containers::GetDoubleAttribute(attributes, PrefixedName(prefix, "default"), info.GetDefault()));
    return result;
}

// The second argument is the whole attribute name, such as "txt_file_loader" with its prefix, and
// not the bare file type.
void CSkinModelFactory::AddFileLoaderFactory(DataModel::Objects::CMTSharedMetadata& metadata, const char* fileType,
                                             const char* loaderClassGUID)
{
    metadata.AddFactory(DataModel::Objects::CPropertyValueLoaderFactory(fileType, loaderClassGUID));
}

// Fills a parameter's info in an order that matters: the type first, since it may reset the range,
// then the range, then the conversion to text, which for an enumeration starts at the minimum, and
// last a default given as text, which needs that conversion. A missing or unknown type text leaves
// the type unchanged.
bool CSkinModelFactory::ReadParamInfoAttributes(DataModel::Objects::IParamInfo& info,
                                                const IConstNamedAttributes& attributes, const char* prefix)
{
    namespace Objects = DataModel::Objects;
    const char* type = attributes.GetValue(PrefixedName(prefix, "type"));
    unsigned newType = info.GetType();
    if (type != nullptr)
    {
        if (std::strcmp(type, "boolean") == 0)
            newType = 0;
        else if (std::strcmp(type, "integer") == 0 || std::strcmp(type, "enumeration") == 0)
            newType = 1;
    }
    info.SetType(newType);
    // The range is set before the attributes are read, so an explicit "min" or "max" still wins.
    // No type text leads to type 3, but the info may come with it.
    if (newType == 0 || newType == 3)
    {
        info.SetMin(0);
        info.SetMax(1);
    }
    info.SetMax(Containers::GetDoubleAttribute(attributes, PrefixedName(prefix, "max"), info.GetMax()));
    info.SetMin(Containers::GetDoubleAttribute(attributes, PrefixedName(prefix, "min"), info.GetMin()));
    info.SetDefault(Containers::GetDoubleAttribute(attributes, PrefixedName(prefix, "default"), info.GetDefault()));
    info.SetUnit(attributes.GetValue(PrefixedName(prefix, "unit")));

    bool result = ApplyMetadataAttributes(info, attributes, prefix);

    const bool isEnumeration = type != nullptr && std::strcmp(type, "enumeration") == 0;
    const char* enumValues = attributes.GetValue(PrefixedName(prefix, "enum_values"));
    const bool hasMax = attributes.GetValue(PrefixedName(prefix, "max")) != nullptr;
    // The list decides the maximum; a contradicting "max" is only reported.
    auto applyEnumCount = [&] {
        // With a minimum of 2 the list "a;b;c" has two separators, so the maximum becomes 4. A
        // "max" of 5 would give a distance of 3, which differs from 2 and brings the warning.
        const int count = CountSeparators(enumValues);
        if (hasMax && info.GetMax() - info.GetMin() != count)
            Log(IMessageLog::kWarning, "the number of values in the enumeration list is different from specified min/max");
        info.SetMax(info.GetMin() + count);
    };

    const char* id = attributes.GetValue("id");
    CCharString enumValuesName;
    CCharString valueFormatName;
    bool enumValuesCounts = false;
    bool valueFormatCounts = false;
    bool minCounts = false;
    // Without an id or a set of required names the three flags stay false, and no sub-object is
    // published.
    if (id != nullptr && id[0] != 0 && m_requiredObjects != nullptr)
    {
        // The id "gain" with an empty prefix gives "gain.enum_values"; with the prefix "value." it
        // gives "gain.value.enum_values".
        CCharString base(id);
        base.Append(".");
        base.Append(prefix);
        enumValuesName = PrefixedName(base, "enum_values");
        valueFormatName = PrefixedName(base, "value_format");
        enumValuesCounts = m_requiredObjects->Matches(enumValuesName);
        valueFormatCounts = m_requiredObjects->Matches(valueFormatName);
        minCounts = m_requiredObjects->Matches(PrefixedName(base, "min"));
    }

    // One required name out of the three is enough for the builder. If that is "min" alone,
    // neither string is published, and the builder is merely handed to the model through
    // AddDisconnect.
    if ((enumValuesCounts || valueFormatCounts || minCounts) && m_model != nullptr)
    {
        auto* converter = new Objects::CParamValueToText("%.1f", false, "{value}");
        ReadValueFormatAttributes(*converter, attributes, prefix);
        auto* builder = new Objects::CParamTextEnumValueBuilderString(&info, converter);
        builder->SetCaseSensitive(Containers::IsAttributeTrue(attributes, PrefixedName(prefix, "case_sensitive")));
        if (const char* outOfBounds = attributes.GetValue("out_of_bounds_value"))
            builder->SetOutOfBoundsText(outOfBounds);
        if (enumValues != nullptr && isEnumeration)
        {
            applyEnumCount();
            // The list from the file is both the value and the default, so the string's default
            // matches what the model starts with.
            builder->GetWritableInfo().SetDefaultValue(enumValues);
            builder->SetValue(enumValues);
        }
        builder->GetWritableInfo().SetName("Enum Values");
        // The builder reaches the model either way: under its name when that is required,
        // otherwise just to be disconnected along with the rest.
        if (enumValuesCounts)
        {
            CCharString metadataName(prefix);
            metadataName.Append("enum_values");
            // The call stands before "&& result", here and below, so that an earlier failure does
            // not skip it.
            result = ApplySubObjectMetadataAttributes(builder->GetWritableInfo(), attributes, metadataName) && result;
            ISkinModel::TWrapper<const char*, ISkinModel::StringInfo>* published = builder;
            result = m_model->AddString(enumValuesName, published, m_requiredObjects, 1) && result;
        }
        else
            m_model->AddDisconnect(builder, 1);
        if (valueFormatCounts)
        {
            DataModel::CValueFormatWrapper* valueFormat = DataModel::NewValueFormatString(*converter, valueFormatName);
            CCharString metadataName(prefix);
            metadataName.Append("value_format");
            result = ApplySubObjectMetadataAttributes(valueFormat->GetWritableInfo(), attributes, metadataName) && result;
            // The rebuild goes with the model, before the strings it joins.
            const DataModel::SValueFormatRebuild rebuild = DataModel::NewValueFormatRebuild(*valueFormat, *builder);
            result = m_model->AddString(valueFormatName, valueFormat, m_requiredObjects, 1) && result;
            m_model->AddOwnedObject(new CValueFormatRebuildHolder(rebuild));
        }
    }
    else if (isEnumeration)
    {
        // The minimum is rounded to the nearest integer, so a stored 0.9999999 counts as 1 and not
        // as 0.
        const int firstValue = static_cast<int>(std::lround(info.GetMin()));
        auto* enumToText = new Objects::CEnumToText(enumValues, firstValue);
        enumToText->SetOption(Containers::IsAttributeTrue(attributes, PrefixedName(prefix, "case_sensitive")));
        // CountSeparators reads through the pointer, so an enumeration without a list keeps the
        // range it has.
        if (enumValues != nullptr)
            applyEnumCount();
        info.SetValueToText(enumToText, true);
    }
    else
    {
        auto* converter = new Objects::CParamValueToText("%.1f", false, "{value}");
        ReadValueFormatAttributes(*converter, attributes, prefix);
        info.SetValueToText(converter, true);
    }

    // Here "default" is read a second time, as text. For the list "Low;Mid;High" with a minimum of
    // 0, the default "High" becomes 2. If the text is not one the conversion knows, the number
    // read earlier stays. This has to follow the branches above, which set the conversion up.
    const char* defaultName = attributes.GetValue(PrefixedName(prefix, "default"));
    double defaultValue = 0;
    if (enumValues != nullptr && defaultName != nullptr
        && info.GetValueToText().TextToValue(defaultName, defaultValue))
        info.SetDefault(defaultValue);
    return result;
}

// The name "<id>.<sub-name>" when the element has an id and the model
// requires that name; else empty.
static CCharString RequiredSubObjectName(const IConstNamedAttributes& attributes, const char* prefix,
                                         const char* name, const ISkinModelExposure* required)
{
    const char* id = attributes.GetValue("id");
    if (id == nullptr || id[0] == 0 || required == nullptr)
        return CCharString();
    CCharString fullName(id);
    fullName.Append(".");
    fullName.Append(prefix);
    fullName.Append(name);
    // An empty result tells the callers to apply the attribute to the object but to publish no
    // parameter for it.
    return required->Matches(fullName) ? fullName : CCharString();
}

// Sets the object's state from the attribute, then publishes a parameter for it if
// "<id>.<prefix>enabled" is required. Objects are enabled unless the attribute says false, so a
// missing one means enabled.
bool CSkinModelFactory::ExposeEnabledParam(Core::IEnable& object, const IConstNamedAttributes& attributes,
                                           const char* prefix)
{
    object.SetEnabled(!Containers::IsAttributeFalse(attributes, PrefixedName(prefix, "enabled")));
    const CCharString name = RequiredSubObjectName(attributes, prefix, "enabled", m_requiredObjects);
    if (name.IsEmpty() || m_model == nullptr)
        return true;
    DataModel::CEnabledParamWrapper* param = DataModel::NewEnabledParam(object, name);
    const bool metadata =
        ApplySubObjectMetadataAttributes(param->GetWritableInfo(), attributes, PrefixedName(prefix, "enabled"));
    // Called even when the metadata failed, because this hands the new parameter to the model. The
    // two results are joined afterwards for that reason.
    const bool added = m_model->AddParam(name, param, m_requiredObjects, 1);
    return metadata && added;
}

// Works as ExposeEnabledParam does, but with the opposite default: only an attribute that says
// true turns the reversal on.
bool CSkinModelFactory::ExposeReverseParam(DataModel::IReverse& object, const IConstNamedAttributes& attributes,
                                           const char* prefix)
{
    object.SetReverse(Containers::IsAttributeTrue(attributes, PrefixedName(prefix, "reverse")));
    const CCharString name = RequiredSubObjectName(attributes, prefix, "reverse", m_requiredObjects);
    if (name.IsEmpty() || m_model == nullptr)
        return true;
    DataModel::CReverseParamWrapper* param = DataModel::NewReverseParam(object, name);
    const bool metadata =
        ApplySubObjectMetadataAttributes(param->GetWritableInfo(), attributes, PrefixedName(prefix, "reverse"));
    const bool added = m_model->AddParam(name, param, m_requiredObjects, 1);
    return metadata && added;
}

// Sets an object's refresh period and publishes it if "<id>.<attribute name>" is required. Callers
// whose attribute has another name pass it; null stands for "refresh_time_ms". If the attribute is
// missing, the present period is written back.
bool CSkinModelFactory::ExposeRefreshTimeParam(Core::IRefreshTime& object, const IConstNamedAttributes& attributes,
                                               const char* attributeName)
{
    if (attributeName == nullptr)
        attributeName = "refresh_time_ms";
    // Read before the attribute changes it, because the parameter's default is the object's own
    // period. An object that starts with 100 and gets 40 from the file runs with 40 but has the
    // default 100, unless a ".default" attribute gives another.
    const unsigned ownPeriod = object.GetRefreshTime();
    DataModel::CRefreshTimeMilliseconds milliseconds(&object);
    // A negative request means no waiting at all, never a wrapped-around period.
    milliseconds.SetRefreshTime(
        Containers::GetIntAttribute(attributes, attributeName, milliseconds.GetRefreshTime()));
    const CCharString name = RequiredSubObjectName(attributes, nullptr, attributeName, m_requiredObjects);
    if (name.IsEmpty() || m_model == nullptr)
        return true;
    DataModel::CRefreshTimeParamWrapper* param = DataModel::NewRefreshTimeParam(object, name);
    DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
    info.SetDefault(ownPeriod);
    const bool metadata = ApplySubParamAttributes(info, attributes, attributeName);
    info.SetType(DataModel::Objects::kParamTypeInteger);
    const bool added = m_model->AddParam(name, param, m_requiredObjects, 1);
    return metadata && added;
}

// Marks the object an attribute refers to as required. This has to happen before the object's own
// element is built: a reference to "osc.enabled" makes ExposeEnabledParam publish that parameter
// when the element "osc" is read. The value is taken as one pattern, whereas RequirePatterns
// splits a list.
void CSkinModelFactory::RequireReferencedObject(const IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    if (value != nullptr && m_requiredObjects != nullptr)
        m_requiredObjects->AddPattern(value);
}

// Applies the number format and its options to a converter. A bad format is only a warning, so the
// result is true in every case.
bool CSkinModelFactory::ReadValueFormatAttributes(DataModel::Objects::CParamValueToText& converter,
                                                  const IConstNamedAttributes& attributes, const char* prefix)
{
    const char* valueFormat = attributes.GetValue(PrefixedName(prefix, "value_format"));
    if (valueFormat != nullptr)
    {
        // The attribute holds what stands between "%" and "f": ".2" becomes "%.2f". Empty text
        // selects "%.1f", while a missing or rejected one leaves the converter's present format
        // alone.
        CCharString format("%");
        format.Append(valueFormat);
        format.Append("f");
        // The character check alone lets "1.2.3" or a huge width through,
        // which the converter would then silently replace.
        if (valueFormat[0] == 0)
            converter.SetFormat("%.1f");
        else if (HasOnlyValueFormatChars(valueFormat) && DataModel::Objects::IsValidNumberFormat(format))
            converter.SetFormat(format);
        else
        {
            CCharString message(m_parser != nullptr ? m_parser->GetCurrentElementName() : "");
            message.Append(", '");
            message.Append(valueFormat);
            message.Append("' : Invalid value format. Using default.");
            Log(IMessageLog::kWarning, message);
        }
    }
    // Unlike the format, these options are set even when their attributes are missing: the flags
    // become false and the digits -1. Options the caller chose before this call do not survive it.
    converter.SetUseSIPrefixes(Containers::IsAttributeTrue(attributes, PrefixedName(prefix, "value_suffix")));
    converter.SetDropTrailingZeros(
        Containers::IsAttributeTrue(attributes, PrefixedName(prefix, "drop_trailing_zeros")));
    converter.SetSignificantDigits(
        Containers::GetIntAttribute(attributes, PrefixedName(prefix, "significant_digits"), -1));
    converter.SetAddSpaceAfterValue(
        Containers::IsAttributeTrue(attributes, PrefixedName(prefix, "add_space_after_value")));
    return true;
}

// Sets the text template and the number format of a converter that writes a parameter's data.
// Without a "content" attribute the template stays as it was.
bool CSkinModelFactory::ApplyContentAttribute(DataModel::Objects::CParamDataToText& dataToText,
                                              const IConstNamedAttributes& attributes, const char* prefix)
{
    // The description is put together only if the attributes keep notes of what is read, which
    // spares ordinary loads the string work for each element.
    if (dynamic_cast<const Containers::IAttributeReadNotes*>(&attributes))
    {
        std::string type = "template: text in which";
        for (const char* token : DataModel::Objects::CParamDataToText::kTokens)
            type += std::string(" `") + token + "`";
        type += " are replaced by the parameter's data (`{{` is one `{`)";
        Containers::NoteAttributeRead(attributes, PrefixedName(prefix, "content"), type.c_str(), "{value}");
    }
    if (const char* content = attributes.GetValue(PrefixedName(prefix, "content")))
        dataToText.SetTemplate(content);
    ReadValueFormatAttributes(dataToText.GetValueToText(), attributes, prefix);
    return true;
}

// Creates the operation that joins several curves, and the caller owns the result. Null stands
// both for a missing attribute and for an unknown operator, so a caller that has to tell them
// apart must look at the attribute itself.
Math::TNFunctionsAggregate<Math::IFunction>* CSkinModelFactory::ParseCurveOperation(
    const IConstNamedAttributes& attributes)
{
    using namespace Math;
    const char* name = attributes.GetValue("mux_function");
    if (name == nullptr)
        return nullptr;
    if (std::strcmp(name, "+") == 0)
        return new TFunctionsOperation<&FunctionsLibrary::Sum>();
    if (std::strcmp(name, "-") == 0)
        return new TFunctionsOperation<&FunctionsLibrary::Difference>();
    if (std::strcmp(name, "/") == 0)
        return new TFunctionsOperation<&FunctionsLibrary::Division>();
    if (std::strcmp(name, "*") == 0)
        return new TFunctionsOperation<&FunctionsLibrary::Product>();
    return nullptr;
}

// Reads the same attribute as ParseCurveOperation, but gives an enum value, so there is nothing to
// free. A missing attribute reaches GetMuxFunction as null.
DataModel::Objects::MuxFunction CSkinModelFactory::ParseMuxFunction(const IConstNamedAttributes& attributes)
{
    return DataModel::Objects::GetMuxFunction(attributes.GetValue("mux_function"));
}

// Adds every item of a list to a pattern set. Null for the set means the required objects, and if
// there are none either, or no text, nothing happens.
void CSkinModelFactory::RequirePatterns(const char* text, ISkinModelExposure* patterns)
{
    if (patterns == nullptr)
        patterns = m_requiredObjects;
    if (patterns == nullptr || text == nullptr)
        return;
    for (const std::string& item : SplitListItems(text))
        patterns->AddPattern(item.c_str());
}

// Loads a whole file as text with a terminating zero. The caller frees the buffer with delete[].
// An empty file succeeds with a null text, so the result and not the pointer tells of a failure.
// On failure the text is null too, and the log, if given, gets a message.
bool CSkinModelFactory::LoadTextFile(const char* path, char*& text, IMessageLog* log)
{
    text = nullptr;
    // The texts passed in end with an opening quote, which is closed here after the path.
    auto fail = [&](const char* what) {
        if (log != nullptr)
        {
            CCharString message(what);
            message.Append(path != nullptr ? path : "");
            message.Append("'");
            log->LogMessage(IMessageLog::kError, message, 0);
        }
        return false;
    };
    if (path == nullptr)
        return fail("Failed to open file '");
    // Opened without waiting, since a FIFO would block until a writer comes;
    // then only a regular file with a known, bounded size is read (a folder
    // opens too, a device may never end).
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return fail("Failed to open file '");
    struct stat status;
    // The open descriptor is examined and not the path, so the file that was checked is the one
    // that is read. Sizes from kMaxTextFileSize on are refused before a buffer is allocated.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        status.st_size >= kMaxTextFileSize)
    {
        ::close(descriptor);
        return fail("Failed to open file '");
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    // Until fdopen succeeds the descriptor has to be closed by hand. After that it belongs to the
    // stream, and fclose closes both.
    if (file == nullptr)
    {
        ::close(descriptor);
        return fail("Failed to open file '");
    }
    const long size = static_cast<long>(status.st_size);
    // Handled separately because fread returns 0 for a size of 0, which would look like a failed
    // read below.
    if (size < 1)
    {
        std::fclose(file);
        return true;
    }
    char* buffer = new char[size + 1];
    // The file is read as one element of its full size, so the result is 1 only if every byte
    // arrived. A file that shrank after fstat gives 0 and fails; bytes added since then are left
    // out.
    const size_t read = std::fread(buffer, static_cast<size_t>(size), 1, file);
    std::fclose(file);
    if (read != 1)
    {
        delete[] buffer;
        return fail("Failed to load file '");
    }
    // This is the extra byte allocated above. The length is not returned, so callers rely on the
    // terminator, and a zero byte within the file ends the text early for them.
    buffer[size] = 0;
    text = buffer;
    return true;
}

} // namespace Orrin::AppEngine
