/*
 * Maps type names to factories and makes actions from them in two passes. PreParseAction connects
 * a short-lived action to a model that turns its look-ups into requirements; CreateModelAction
 * makes the lasting action, registers it with the owner's model and queues its linking. Both need
 * an entry with an owner, so the ownerless entries of a cloned map only pass factories on.
 */
#include "skin/action_factory_entry.h"

#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/wrappers/skin_model.h"
#include "datamodel/wrappers/skin_model_exposure.h"
#include "skin/custom_action_connect.h"
#include "skin/custom_action_wrapper.h"
#include "skin/link_app_model.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

bool CActionFactoryEntry::CreateModelAction(const Containers::IConstNamedAttributes& attributes) const
{
    if (m_owner == nullptr || m_factory.Get() == nullptr)
        return false;
    ICustomAction* action = m_factory.Get()->CreateAction(attributes);
    if (action == nullptr)
        return false;
    // From here the wrapper holds the action, so the early returns below free both.
    auto wrapper = std::make_unique<CCustomActionWrapper>(action);
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id))
    {
        if (Core::IMessageLog* log = m_owner->GetLog())
        {
            Core::CCharString message("Cannot create action of type ");
            message.Append(m_typeName);
            message.Append(": id field is empty.");
            log->LogMessage(Core::IMessageLog::kError, message, 0);
        }
        return false;
    }
    ISkinModel* model = m_owner->GetModel();
    ISkinModelExposure* required = m_owner->GetRequiredObjects();
    // An id nobody requires is no error: the element was understood, and the unused action goes
    // with its wrapper.
    if (model == nullptr || (required != nullptr && !required->Matches(id)))
        return true;
    // A refused wrapper is deleted with its action at once, so it is
    // registered before anything else refers to it.
    CCustomActionWrapper* published = wrapper.get();
    DataModel::Objects::IConstActionWrapper* registered = wrapper.release();
    if (!model->AddAction(id, registered, required, 1))
        return true;
    // The model now holds the wrapper and with it the action, so the command and the calls below
    // may refer to both.
    m_owner->AddLinkCommand(new CCustomActionConnect(*m_owner, *action));
    m_owner->ExposeEnabledParam(*published, attributes, nullptr);
    m_owner->ApplyMetadataAttributes(published->GetWritableInfo(), attributes, nullptr);
    return true;
}

bool CActionFactoryEntry::PreParseAction(const Containers::IConstNamedAttributes& attributes) const
{
    if (m_owner == nullptr || m_factory.Get() == nullptr)
        return false;
    std::unique_ptr<ICustomAction> action(m_factory.Get()->CreateAction(attributes));
    if (!action)
        return false;
    // Silenced before connecting, so that look-ups failing in this trial run report nothing.
    Core::IMessageLog* previous = action->SetLog(nullptr);
    CPreProAppModel model(*m_owner);
    action->Connect(model);
    // The model is declared after the action and destroyed before it, so the action has to let go
    // of it here.
    action->Disconnect();
    action->SetLog(previous);
    return true;
}

bool CActionFactoryMap::Insert(const char* typeName, ICustomActionFactory* factory, bool owned,
                               CSkinModelFactory* owner)
{
    // The null test stands first because counting builds a string key from the name.
    if (typeName == nullptr || typeName[0] == 0 || factory == nullptr || m_entries.count(typeName) != 0)
    {
        if (owned)
            delete factory;
        return false;
    }
    m_entries.emplace(typeName, std::make_unique<CActionFactoryEntry>(typeName, factory, owned, owner));
    return true;
}

bool CActionFactoryMap::Remove(const char* typeName)
{
    return typeName != nullptr && m_entries.erase(typeName) != 0;
}

const CActionFactoryEntry* CActionFactoryMap::Find(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    const auto found = m_entries.find(typeName);
    return found != m_entries.end() ? found->second.get() : nullptr;
}

void CActionFactoryMap::CloneActionFactories(CActionFactoryMap& target, const CActionFactoryMap& source)
{
    // Insert admits no null factory, so each entry has one to clone. A name the target already
    // holds keeps its factory, and the new clone is deleted.
    for (const auto& [name, entry] : source.m_entries)
        if (ICustomActionFactory* clone = entry->GetFactory()->Clone())
            target.Insert(name.c_str(), clone, true, nullptr);
}

void CActionFactoryMap::CopyCustomActionFactoriesTo(ICustomAppModel& model) const
{
    for (const auto& [name, entry] : m_entries)
        model.AddCustomActionFactory(name.c_str(), entry->GetFactory(), false);
}

} // namespace Orrin::AppEngine
