// The MODEL element of the skin model factory: what its start reads and
// publishes, and the build sequence its end runs.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/events/event_provider_mux.h"
#include "core/files/mem_message_log.h"
#include "core/ownership.h"
#include "core/refresh_time.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/common_property_wrappers.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "math/function_proxy.h"
#include "script/app_script_engine_factory.h"
#include "skin/collection_update_budget.h"
#include "skin/item_identifier.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::IMessageLog;

namespace {

using CEntries = std::vector<std::pair<std::string, Runtime::IDynamicObject*>>;

// Calls `visit(name, object)` for every entry of the dictionary, which the
// visit must not change.
template <typename Visit>
void VisitEntries(const Runtime::IConstDynamicObjectsDictionary* objects, Visit visit)
{
    if (objects == nullptr)
        return;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects->NewNamesIterator());
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> items(objects->NewIterator());
    if (!names || !items)
        return;
    for (names->First(), items->First(); !names->IsEnd() && !items->IsEnd(); names->Next(), items->Next())
        visit(names->GetValue(), &items->GetItem());
}

// A copy of the entries, so that the steps working on them may register
// objects elsewhere without walking a dictionary they change.
CEntries EntriesOf(const Runtime::IConstDynamicObjectsDictionary* objects)
{
    CEntries entries;
    VisitEntries(objects, [&](const char* name, Runtime::IDynamicObject* object) { entries.emplace_back(name, object); });
    return entries;
}

using CCapturingParam = DataModel::TConstCaptureValueWrapper<Core::IConstCapture, DataModel::Objects::IConstParamInfo,
                                                             DataModel::Objects::CParamInfo, bool,
                                                             DataModel::DefaultGetValueConverter<bool, double, bool>>;

} // namespace

bool CSkinModelFactory::StartModelElement(const IConstNamedAttributes& attributes)
{
    return StartModel(attributes, false);
}

bool CSkinModelFactory::StartModel(const IConstNamedAttributes& attributes, bool preCompileMode)
{
    m_preCompileMode = preCompileMode;
    if (m_model == nullptr)
        return true;
    m_model->Enable(false);

    SScriptOptions options;
    options.autoGarbageCollect = !Containers::IsAttributeFalse(attributes, "script_gc_enabled");
    options.useJIT = !Containers::IsAttributeFalse(attributes, "script_jit_enabled");
    m_model->SetScriptOptions(&options);

    ApplyRefreshTimes(attributes);

    if (const char* id = attributes.GetValue("id"))
        m_model->SetName(id);
    if (m_hostModel == nullptr)
    {
        PublishAlive();
        PublishCaptureObjects();
    }
    return true;
}

void CSkinModelFactory::ApplyRefreshTimes(const IConstNamedAttributes& attributes)
{
    const int modelTime = Containers::GetIntAttribute(attributes, "refresh_time_ms", -1);
    // Only the few timed objects are copied out of the dictionary.
    std::vector<std::pair<std::string, Core::IRefreshTime*>> timed;
    VisitEntries(m_model->GetAllObjects(), [&](const char* id, Runtime::IDynamicObject* object) {
        if (auto* refreshTime =
                static_cast<Core::IRefreshTime*>(object->GetMember(Runtime::GetInterfaceGUID<Core::IRefreshTime>())))
            timed.emplace_back(id, refreshTime);
    });
    for (const auto& [id, refreshTime] : timed)
    {
        const int ownTime = Containers::GetIntAttribute(attributes, (id + "_refresh_time").c_str(), -1);
        const int time = ownTime != -1 ? ownTime : modelTime;
        // -1 leaves the object's period; any other negative time means none.
        if (time != -1)
            DataModel::CRefreshTimeMilliseconds(refreshTime).SetRefreshTime(time);
    }
}

void CSkinModelFactory::PublishAlive()
{
    if (m_requiredObjects == nullptr || !m_requiredObjects->Matches("alive"))
        return;
    DataModel::CEnabledParamWrapper* alive = DataModel::NewEnabledParam(*m_model, "alive");
    DataModel::Objects::CParamInfo& info = alive->GetWritableInfo();
    info.SetValueToText(new DataModel::Objects::CEnumToText("asleep;alive"), true);
    info.SetDefault(1.0);
    m_model->AddParam("alive", alive, m_requiredObjects, 1);
}

void CSkinModelFactory::PublishCaptureObjects()
{
    if (m_captureObject == nullptr || m_requiredObjects == nullptr)
        return;
    CAppObjectsDictionary* objects = m_model->GetAllObjects();
    const auto wanted = [&](const char* id) {
        return m_requiredObjects->Matches(id) && (objects == nullptr || objects->FindObject(id) == nullptr);
    };
    using CCaptureAction = DataModel::Objects::TActionWrapper<Core::ICapture>;
    if (wanted("gui.BeginCapture"))
        m_model->AddAction("gui.BeginCapture",
                           static_cast<DataModel::Objects::IConstAction*>(
                               new CCaptureAction(m_captureObject, &Core::ICapture::BeginCapture)),
                           m_requiredObjects, 1);
    if (wanted("gui.EndCapture"))
        m_model->AddAction("gui.EndCapture",
                           static_cast<DataModel::Objects::IConstAction*>(
                               new CCaptureAction(m_captureObject, &Core::ICapture::EndCapture)),
                           m_requiredObjects, 1);
    if (wanted("gui.capturing"))
    {
        auto* changed = new CoreUtilities::CEventProviderMux(&m_captureObject->GetBeginCaptureEvent(),
                                                             &m_captureObject->GetEndCaptureEvent());
        // Owned objects go newest first: the parameter before its event.
        m_model->AddOwnedObject(new CoreUtilities::TDestroyAdapter<CoreUtilities::CEventProviderMux>(changed));
        auto* capturing = new CCapturingParam(m_captureObject, &Core::IConstCapture::IsCapturing, changed);
        DataModel::Objects::CParamInfo& info = capturing->GetWritableInfo();
        info.SetName("User Capture");
        info.SetDescription("Reflects the state of GUI user capture");
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(0.0);
        info.SetType(DataModel::Objects::kParamTypeBoolean);
        m_model->AddConstParam("gui.capturing", capturing, m_requiredObjects, 1);
    }
}

bool CSkinModelFactory::RunCommands(CCommandList& commands, bool useResults)
{
    bool result = true;
    // By index: a command may append another, which then runs too.
    for (std::size_t i = 0; i < commands.size(); ++i)
    {
        CBuildCommand* command = commands[i].get();
        const bool ok = command->Execute();
        result = (ok || !useResults) && result;
    }
    commands.clear();
    return result;
}

namespace {

// Forwards every message with the element it concerns in front.
class CLocatedMessageLog : public IMessageLog
{
public:
    CLocatedMessageLog(IMessageLog* log, const std::string& location) : m_log(log), m_location(location) {}
    void LogMessage(int type, const char* text, unsigned level) override
    {
        if (m_log == nullptr)
            return;
        if (m_location.empty())
        {
            m_log->LogMessage(type, text, level);
            return;
        }
        m_log->LogMessage(type, (m_location + ": " + (text != nullptr ? text : "")).c_str(), level);
    }

private:
    IMessageLog* m_log;
    const std::string& m_location;
};

int ErrorCount(const CoreUtilities::CMemMessageLog& held)
{
    int errors = 0;
    for (int i = 0; i < static_cast<int>(held.GetCount()); ++i)
        errors += held.GetMessage(i).type == IMessageLog::kError ? 1 : 0;
    return errors;
}

// Hands on what was held; the errors only when the link did not wait.
void Forward(const CoreUtilities::CMemMessageLog& held, IMessageLog* log, bool errors)
{
    if (log == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(held.GetCount()); ++i)
        if (errors || held.GetMessage(i).type != IMessageLog::kError)
            log->LogMessage(held.GetMessage(i).type, held.GetMessage(i).text.GetString(), 0);
}

} // namespace

CLinkFollowers::ERun CSkinModelFactory::RunUnfollowed(Core::TIReturnCommand<bool>& command,
                                                      const CLinkFollowers::CMayCome& mayCome) const
{
    const CFoundIdentifiers found;
    if (command.Execute())
        return CLinkFollowers::ERun::kMade;
    // A prototype's link that missed only items is made by the real items.
    return m_preCompileMode && !found.GetMissed().empty() && !mayCome(found.GetMissed(), false).empty()
               ? CLinkFollowers::ERun::kWaiting
               : CLinkFollowers::ERun::kFailed;
}

std::string CSkinModelFactory::CutValueMessage()
{
    return "its value calls functions more than " + std::to_string(Math::ProxyDetail::CCall::kMaxCallsPerValue) +
           " times; it reads as not a number.";
}

bool CSkinModelFactory::RunLinkCommands()
{
    bool result = true;
    // Linking reads formula objects' values: one that calls functions past
    // the bound says so once.
    bool cutSaid = false;
    Math::ProxyDetail::CCall::TakeRefused();
    // By index: a command may append another, which then runs too.
    for (std::size_t i = 0; i < m_linkCommands.size(); ++i)
    {
        // Copied: an appended command may move the list of locations.
        const std::string location = i < m_linkLocations.size() ? m_linkLocations[i] : std::string();
        CAppObjectsDictionary* objects = m_lookUpDictionary;
        CLocatedMessageLog located(objects != nullptr ? objects->GetMessageLog() : nullptr, location);
        // Held, from lookups and from the command itself: a link that missed
        // only items still to come waits for them and is no error.
        CoreUtilities::CMemMessageLog heldLookups;
        CoreUtilities::CMemMessageLog heldOwn;
        IMessageLog* previous = objects != nullptr ? objects->SetLog(&heldLookups) : nullptr;
        IMessageLog* const own = std::exchange(m_log, &heldOwn);
        const auto mayCome = [&](const std::vector<std::string>& missed, bool made) {
            std::vector<std::string> coming;
            if (objects == nullptr)
                return coming;
            for (const std::string& identifier : missed)
                if (NamesAnItemThatMayCome(*objects, identifier))
                    coming.push_back(identifier);
            // A failure waits only when its every error is such a miss.
            if (!made && (coming.size() != missed.size() ||
                          ErrorCount(heldLookups) + ErrorCount(heldOwn) != static_cast<int>(missed.size())))
                coming.clear();
            return coming;
        };
        const CLinkFollowers::ERun run = m_linkFollowers != nullptr && m_model != nullptr
                                             ? m_linkFollowers->Run(m_model, m_linkCommands[i], mayCome, location)
                                             : RunUnfollowed(*m_linkCommands[i], mayCome);
        m_log = own;
        if (objects != nullptr)
            objects->SetLog(previous);
        const bool ok = run != CLinkFollowers::ERun::kFailed;
        Forward(heldLookups, &located, run != CLinkFollowers::ERun::kWaiting);
        Forward(heldOwn, m_log, run != CLinkFollowers::ERun::kWaiting);
        if (Math::ProxyDetail::CCall::TakeRefused() && !cutSaid)
        {
            located.LogMessage(IMessageLog::kWarning, CutValueMessage().c_str(), 0);
            cutSaid = true;
        }
        result = ok && result;
    }
    m_linkCommands.clear();
    m_linkLocations.clear();
    if (m_linkFollowers != nullptr && m_model != nullptr)
    {
        m_model->SetLinksFollowedBy(m_linkFollowers);
        // An item built here may be one a link waited for, without what it
        // waited for: that link fails now, with the message it held back.
        if (m_lookUpDictionary != nullptr)
            for (const CLinkFollowers::CHopeless& hopeless :
                 m_linkFollowers->TakeHopeless(m_model->GetName(), [this](const std::string& id) {
                     return NamesAnItemThatMayCome(*m_lookUpDictionary, id);
                 }))
            {
                CLocatedMessageLog(m_log, hopeless.where)
                    .LogMessage(IMessageLog::kError, (hopeless.identifier + LookupDetail::kUnknownIdentifier).c_str(), 0);
                result = false;
            }
    }
    return result;
}

bool CSkinModelFactory::BuildScriptModel(IAppScriptEngine& engine)
{
    // Holds what the scripts may see, owning none of it.
    CAppObjectsDictionary visible;
    if (m_exposedPatterns != nullptr)
        for (const auto& [id, object] : EntriesOf(m_model->GetAllObjects()))
            if (m_exposedPatterns->Matches(id.c_str()))
                visible.Add(id.c_str(), object, false);
    for (const auto& [id, object] : EntriesOf(m_model->GetExposedObjects()))
        visible.Add(id.c_str(), object, false);
    return engine.DeclareObjects(visible, m_log);
}

void CSkinModelFactory::StoreObjects(ISkinModel& target)
{
    // Only the entries a pattern matches are copied out of the dictionary.
    struct SStored
    {
        std::string id;
        Runtime::IDynamicObject* object;
        bool persistent;
        bool exposed;
    };
    std::vector<SStored> stored;
    VisitEntries(m_model->GetAllObjects(), [&](const char* id, Runtime::IDynamicObject* object) {
        const bool persistent = m_persistentPatterns.Matches(id);
        const bool exposed = m_exposedPatterns != nullptr && m_exposedPatterns->Matches(id);
        if (persistent || exposed)
            stored.push_back(SStored{id, object, persistent, exposed});
    });
    for (const SStored& entry : stored)
    {
        if (entry.persistent)
            target.MakePersistent(entry.id.c_str(), entry.object, true);
        if (entry.exposed)
            target.Expose(entry.id.c_str(), entry.object);
    }
}

bool CSkinModelFactory::EndModel()
{
    bool result = true;
    if (m_model == nullptr)
    {
        Clear();
        return false;
    }
    if (m_hostModel != nullptr)
    {
        CAppObjectsDictionary* hostObjects = m_hostModel->GetAllObjects();
        std::vector<std::pair<std::string, Runtime::IDynamicObject*>> refused;
        for (const auto& [id, object] : EntriesOf(m_model->GetAllObjects()))
            if (hostObjects == nullptr || !hostObjects->Add(id.c_str(), object, false))
                refused.emplace_back(id, object);
        result = refused.empty();
        // A taken identifier is the author's to fix: named once, not once for
        // each of the members it brings.
        std::set<std::string> named;
        const auto memberOfNamed = [&named](const std::string& id) {
            for (size_t dot = id.find('.'); dot != std::string::npos; dot = id.find('.', dot + 1))
                if (named.count(id.substr(0, dot)) != 0)
                    return true;
            return false;
        };
        std::sort(refused.begin(), refused.end());
        for (const auto& [id, object] : refused)
        {
            if (memberOfNamed(id))
                continue;
            named.insert(id);
            if (hostObjects != nullptr)
                hostObjects->AddObject(id.c_str(), object, false);
        }
    }

    Log(IMessageLog::kInfo, "Pre-Linking objects (managing dynamic collections)...");
    result = RunCommands(m_preLinkCommands, true) && result;

    ISkinModel& target = m_hostModel != nullptr ? *m_hostModel : *m_model;
    // Every element is built: the rows the collections' items go to are laid
    // out once, when their items are, not once for each collection.
    std::optional<CCollectionUpdateBudget::CItemsOnly> itemsOnly(std::in_place);
    if (m_hostModel == nullptr || m_preCompileMode)
    {
        Log(IMessageLog::kInfo, "Pre-Compiling Collections...");
        result = PrepareCollections() && result;
        if (IAppScriptEngine* engine = target.GetScriptEngine(); engine != nullptr && m_hostModel == nullptr)
        {
            Log(IMessageLog::kInfo, "Pre-Compiling Script Model...");
            result = BuildScriptModel(*engine) && result;
        }
        // Nested prototypes stay with the prototype item that holds them.
        if (!m_preCompileMode)
            RemovePrototypes();
        m_collections.clear();
    }

    if (!m_preCompileMode)
    {
        Log(IMessageLog::kInfo, "Storing objects information...");
        StoreObjects(target);
        if (IAppScriptEngine* engine = target.GetScriptEngine())
        {
            if (m_hostModel == nullptr)
            {
                Log(IMessageLog::kInfo, "Building Script Model...");
                const CAppObjectsDictionary* exposed = target.GetExposedObjects();
                result = exposed != nullptr && engine->ConnectObjects(*exposed, m_log) && result;
            }
            Log(IMessageLog::kInfo, "Compiling Scripts...");
            result = engine->Build(m_log) && result;
        }
    }

    Log(IMessageLog::kInfo, "Setting up collections count...");
    if (result && !m_preCompileMode)
        RunCommands(m_collectionCountCommands, false);
    m_collectionCountCommands.clear();
    itemsOnly.reset();

    Log(IMessageLog::kInfo, "Linking objects...");
    result = RunLinkCommands() && result;

    Log(IMessageLog::kInfo, "Executing Post Build Commands");
    result = RunCommands(m_postBuildCommands, true) && result;

    Log(IMessageLog::kInfo, "Cleaning...");
    // Clear forgets the state to restore, which belongs to this build.
    const CModelState* state = m_stateToRestore;
    Clear();
    if (state != nullptr && !m_preCompileMode)
        m_model->SetState(*state);
    if (m_enableAtEnd && !m_preCompileMode)
        m_model->Enable(true);
    return result;
}

} // namespace Orrin::AppEngine
