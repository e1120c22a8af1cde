// The command elements of the model factory: actions, function actions,
// action triggers and timers.
#include <cstring>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/ownership.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/parametrized_capture_object.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/connect_command.h"
#include "datamodel/wrappers/model_connect_commands.h"
#include "datamodel/wrappers/skin_model.h"
#include "math/formula/formula_builder.h"
#include "script/app_script_engine.h"
#include "skin/action_trigger.h"
#include "skin/app_engine_timer.h"
#include "skin/list_items.h"
#include "skin/open_url_function_wrapper_command.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;
namespace Objects = DataModel::Objects;

namespace {

// Turns the attributes of script actions, function actions, triggers and timers into objects and
// registers them with `m_model`. Each handler reads its attributes, refuses bad ones with a logged
// error, creates its object, and then hands it to the model. An identifier naming another element
// is not resolved on the spot: a link command is queued through `AddLinkCommand`, and linking runs
// in `EndModel`, once the elements exist. Scripts pass through `CreateElementScript`, and the
// engine builds them before that linking. A true result does not mean an object was made, since an
// element nobody requires is skipped without error.
constexpr const char* kNoScriptEngine = "no script engine available, cannot use script actions.";

} // namespace

// Callers wrap the result in a `CAction` without checking it, so in pre-compile mode the action
// still exists and can be registered and linked, but holds a null command. `EndModel` does not
// build the engine in that mode either.
Core::ICommand* CSkinModelFactory::CreateElementScript(IAppScriptEngine& engine, const char* script, const char* id)
{
    if (m_preCompileMode)
        return nullptr;
    const char* file = m_parser != nullptr ? m_parser->GetCurrentFile() : nullptr;
    const int line = m_parser != nullptr ? m_parser->GetCurrentLine() - 1 : 0;
    // A missing script is passed as empty text, while `id` may stay null, as it does for the
    // inline script of a trigger.
    return engine.CreateScriptCommand(script != nullptr ? script : "", id, file, line);
}

// Handles the type "Script" itself, compared case-sensitively, and leaves other types to the entry
// that `FindActionFactory` returns.
bool CSkinModelFactory::StartAction(const IConstNamedAttributes& attributes)
{
    const char* type = attributes.GetValue("type");
    if (type != nullptr && std::strcmp(type, "Script") == 0)
    {
        // The engine and the id are checked before the requirement test, so a script action
        // lacking either fails even when nothing requires it.
        IAppScriptEngine* engine = GetOrCreateScriptEngine();
        if (engine == nullptr)
        {
            Log(IMessageLog::kError, kNoScriptEngine);
            return false;
        }
        const char* id = attributes.GetValue("id");
        if (Core::IsEmptyString(id))
        {
            Log(IMessageLog::kError, "cannot create script action, id field is empty");
            return false;
        }
        // Runs ahead of the requirement test, so the "requires" patterns count even when the
        // action itself is then skipped. `BuildScriptModel` uses `m_exposedPatterns` to choose
        // which objects scripts may see, hence the step is limited to the time before the
        // declaration is done.
        if (!m_declarationDone && m_exposedPatterns != nullptr)
            RequirePatterns(attributes.GetValue("requires"), m_exposedPatterns);
        if (m_model == nullptr || !IsRequired(id))
            return true;
        // A script that did not compile leaves an action that does nothing.
        auto* action = new Objects::CAction(CreateElementScript(*engine, attributes.GetValue("script"), id), true);
        Objects::IConstActionWrapper* registered = action;
        // A refused action is deleted at once: nothing may refer to it, so it
        // is registered before anything is published about it.
        if (m_model->AddAction(id, registered, m_requiredObjects, 1))
        {
            ExposeEnabledParam(*action, attributes, nullptr);
            ApplyMetadataAttributes(action->GetWritableInfo(), attributes, nullptr);
        }
        // Works from the id alone and must not touch `action`, which is already deleted if the
        // model refused it.
        ApplyPersistenceAttributes(id, attributes);
        return true;
    }

    const CActionFactoryEntry* entry = FindActionFactory(type);
    // The short circuit keeps an unknown type from being called through a null entry and leaves
    // the result false; the error is logged further down.
    const bool result = entry != nullptr && entry->CreateModelAction(attributes);
    const char* id = attributes.GetValue("id");
    if (!Core::IsEmptyString(id))
        ApplyPersistenceAttributes(id, attributes);
    if (entry == nullptr)
    {
        CCharString message(type != nullptr ? type : "");
        message.Append(": unkown action type");
        Log(IMessageLog::kError, message);
    }
    return result;
}

bool CSkinModelFactory::StartFunctionInvokeAction(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create action, id field is empty.", id, required))
        return false;
    // An element that is not required returns here, before its function and url are looked at, so
    // mistakes in those go unreported.
    if (!required)
        return true;
    const char* function = attributes.GetValue("function");
    if (Core::IsEmptyString(function))
    {
        Log(IMessageLog::kError, "Cannot create action, 'function' field is empty.");
        return false;
    }
    if (std::strcmp(function, "OpenUrl") != 0)
    {
        CCharString message(function);
        message.Append(": unkown function");
        Log(IMessageLog::kError, message);
        return false;
    }
    const char* url = attributes.GetValue("arg_url");
    if (url == nullptr)
    {
        Log(IMessageLog::kError, "Cannot create action, 'arg_url' field is empty.");
        return false;
    }
    auto* command = new COpenUrlFunctionWrapperCommand();
    // The command is disconnected before the action that deletes it; a
    // refused action deletes it at once, and the model lets go of it then.
    m_model->AddDisconnect(command, 0);
    Objects::IConstActionWrapper* registered = new Objects::CAction(command, true);
    // The command is gone by the time a refusal is seen, so its pointer serves only to withdraw
    // the registration and must not be dereferenced. A refusal does not count as a failed element.
    if (!m_model->AddAction(id, registered, m_requiredObjects, 1))
    {
        m_model->RemoveDisconnect(command);
        return true;
    }
    const size_t length = std::strlen(url);
    // Quotes at both ends mark literal text; anything else is an identifier. The length test keeps
    // a lone quote from serving as both ends. For 'abc' the length is 5, and the 3 characters from
    // offset 1 are taken; '' gives an empty text.
    if (length >= 2 && url[0] == '\'' && url[length - 1] == '\'')
    {
        auto* text = new Objects::CCaptureString(std::string(url + 1, length - 2).c_str());
        // The action owns the command but not this text, so the model takes it over.
        m_model->AddOwnedObject(new CoreUtilities::TDestroyAdapter<Objects::CCaptureString>(text));
        command->Connect(*text);
    }
    else
    {
        using IString = COpenUrlFunctionWrapperCommand::IString;
        // The object named by `url` may be declared later in the skin, so the connection waits for
        // the link phase.
        AddLinkCommand(new TConnectByRefCommand<COpenUrlFunctionWrapperCommand, IString>(
            m_lookUpDictionary, command, &COpenUrlFunctionWrapperCommand::Connect, url));
    }
    return true;
}

// Makes one trigger for each listed event; they all share the same condition and, for an inline
// script, the same action.
bool CSkinModelFactory::StartActionTrigger(const IConstNamedAttributes& attributes)
{
    const char* actionId = attributes.GetValue("action_id");
    const char* script = attributes.GetValue("script");
    const char* eventId = attributes.GetValue("event_id");
    const char* eventIds = attributes.GetValue("event_ids");
    if (Core::IsEmptyString(actionId) && Core::IsEmptyString(script))
    {
        Log(IMessageLog::kError, "Cannot create action trigger: empty 'action_id' and 'script' attributes.");
        return false;
    }
    if (Core::IsEmptyString(eventId) && Core::IsEmptyString(eventIds))
    {
        Log(IMessageLog::kError, "Cannot create action trigger: 'event_id' field is empty.");
        return false;
    }
    if (m_model == nullptr)
        return false;
    bool result = true;
    Objects::CAction* scriptAction = nullptr;
    if (script != nullptr)
    {
        if (IAppScriptEngine* engine = GetOrCreateScriptEngine())
        {
            if (!m_declarationDone && m_exposedPatterns != nullptr)
                RequirePatterns(attributes.GetValue("requires"), m_exposedPatterns);
            // The id is null because this action is not published under a name: the triggers below
            // receive it by pointer.
            scriptAction = new Objects::CAction(CreateElementScript(*engine, script, nullptr), true);
            m_model->AddDisconnect(scriptAction, 1);
        }
        else
            Log(IMessageLog::kError, kNoScriptEngine);
    }
    const DataModel::IConstCaptureParam* condition = nullptr;
    if (const char* formulaText = attributes.GetValue("condition_formula"))
    {
        Math::TIParametrizedFunction<Math::IConstant>* formula =
            Math::BuildParametrizedConstantFromFormula(formulaText);
        if (formula == nullptr)
        {
            // Refused by the budget: without its condition the trigger would
            // fire on every event, so none is made.
            if (FormulaFailed("Cannot create action trigger, invalid condition formula."))
                return true;
            result = false;
        }
        else
        {
            auto* object = new Objects::CParametrizedCaptureParam(formula);
            // The identifiers used inside the formula are connected by link commands too, so the
            // condition may name objects declared after this trigger.
            MakeFormulaConnectCommands(m_lookUpDictionary, object,
                                       [this](CBuildCommand* command) { AddLinkCommand(command); });
            m_model->AddDisconnect(object, 1);
            condition = object;
        }
    }
    const bool async = Containers::IsAttributeTrue(attributes, "async");
    // A non-empty "event_ids" wins over "event_id"; the check above guarantees that one of them
    // has text. A single "event_id" goes through the same splitting.
    for (const std::string& item : SplitListItems(!Core::IsEmptyString(eventIds) ? eventIds : eventId))
    {
        auto* trigger = new CActionTrigger(m_model->GetThreadInvoker(), m_captureObject);
        m_model->AddPausable(trigger, 1);
        trigger->SetAsync(async);
        trigger->SetCondition(condition);
        // An inline script action already exists and is set directly. One named by "action_id" may
        // not have been built yet, so it is looked up when linking.
        if (scriptAction != nullptr)
            trigger->SetAction(scriptAction);
        else
            AddLinkCommand(new TConnectCommand<CActionTrigger, Objects::IConstAction>(
                m_lookUpDictionary, trigger, &CActionTrigger::LinkAction, actionId, true));
        AddLinkCommand(new TConnectCommand<CActionTrigger, Core::IEventProvider>(
            m_lookUpDictionary, trigger, &CActionTrigger::SetEvent, item.c_str(), true));
    }
    return result;
}

bool CSkinModelFactory::StartTimer(const IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id))
    {
        Log(IMessageLog::kError, "Cannot create timer, id field is empty.");
        return false;
    }
    if (m_model == nullptr)
        return false;
    // Built whether or not anything requires it: only what it publishes
    // depends on the requirements.
    auto* timer = new CAppEngineTimer(m_model->GetTimerProvider());
    ExposeEnabledParam(*timer, attributes, nullptr);
    ExposeRefreshTimeParam(*timer, attributes, "refresh_time_ms");
    // The event is published as a member of the timer: id "blink" gives "blink.elapsed", and that
    // full name is what the requirements are matched against.
    CCharString elapsed(id);
    elapsed.Append(".elapsed");
    // The model does not filter dynamic objects itself.
    if (IsRequired(elapsed))
        m_model->AddDynamicObject(elapsed, &timer->GetElapsedEvent(), m_requiredObjects, 0);
    // The published event comes from the timer itself, so the timer has to live on in the model
    // even when nothing else refers to it.
    m_model->AddOwnedObject(new CoreUtilities::TDestroyAdapter<CAppEngineTimer>(timer));
    return true;
}

} // namespace Orrin::AppEngine
