#include "datamodel/wrappers/link_followers.h"

#include <algorithm>

#include "datamodel/wrappers/find_typed_object.h"

namespace Orrin::AppEngine {

CLinkFollowers::CLinkFollowers(CAppObjectsDictionary& objects) : m_objects(objects)
{
    m_objects.GetAddedEventProvider().AttachListener(&m_addedListener);
    m_objects.GetRemovedEventProvider().AttachListener(&m_removedListener);
}

CLinkFollowers::~CLinkFollowers()
{
    m_objects.GetAddedEventProvider().RemoveListener(&m_addedListener);
    m_objects.GetRemovedEventProvider().RemoveListener(&m_removedListener);
}

bool CLinkFollowers::Run(const void* owner, std::unique_ptr<Core::TIReturnCommand<bool>>& command)
{
    m_stopped = false;
    CFoundIdentifiers found;
    const bool result = command->Execute();
    auto* link = dynamic_cast<ILinkCommand*>(command.get());
    if (link == nullptr || found.Get().empty())
        return result;
    const void* linked = link->GetLinkTarget();
    if (linked == nullptr)
        return result;
    std::unique_ptr<CTarget>& slot = m_targets[linked];
    if (slot == nullptr)
    {
        slot = std::make_unique<CTarget>();
        slot->owner = owner;
        m_byOwner[owner].push_back(slot.get());
    }
    command.release();
    slot->commands.emplace_back(link);
    Follow(*slot, found.Get());
    return result;
}

void CLinkFollowers::Follow(CTarget& target, const std::vector<std::string>& found)
{
    for (const std::string& identifier : found)
    {
        if (std::find(target.identifiers.begin(), target.identifiers.end(), identifier) != target.identifiers.end())
            continue;
        target.identifiers.push_back(identifier);
        m_byIdentifier[identifier].insert(&target);
    }
}

void CLinkFollowers::Forget(const void* owner)
{
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end())
        return;
    const std::vector<CTarget*> targets = std::move(found->second);
    m_byOwner.erase(found);
    for (CTarget* target : targets)
    {
        for (const std::string& identifier : target->identifiers)
        {
            const auto followers = m_byIdentifier.find(identifier);
            if (followers == m_byIdentifier.end())
                continue;
            followers->second.erase(target);
            if (followers->second.empty())
                m_byIdentifier.erase(followers);
        }
        // Keyed by what the commands link, which each command names.
        m_targets.erase(target->commands.front()->GetLinkTarget());
    }
}

std::vector<CLinkFollowers::CTarget*> CLinkFollowers::TargetsOf(const char* identifier) const
{
    if (m_stopped || m_byIdentifier.empty() || identifier == nullptr)
        return {};
    const auto found = m_byIdentifier.find(std::string(identifier));
    if (found == m_byIdentifier.end())
        return {};
    return std::vector<CTarget*>(found->second.begin(), found->second.end());
}

void CLinkFollowers::OnRemoved(Entry& entry)
{
    for (CTarget* target : TargetsOf(entry.name))
    {
        if (target->cut)
            continue;
        target->cut = true;
        for (const std::unique_ptr<ILinkCommand>& command : target->commands)
            command->Unlink();
    }
}

void CLinkFollowers::OnAdded(Entry& entry)
{
    for (CTarget* target : TargetsOf(entry.name))
    {
        if (!target->cut)
            continue;
        const bool complete =
            std::all_of(target->identifiers.begin(), target->identifiers.end(),
                        [this](const std::string& identifier) { return m_objects.FindObject(identifier.c_str()); });
        if (complete)
            Relink(*target);
    }
}

void CLinkFollowers::Relink(CTarget& target)
{
    target.cut = false;
    // What the load said about these links it said once.
    Core::IMessageLog* log = m_objects.SetLog(nullptr);
    for (const std::unique_ptr<ILinkCommand>& command : target.commands)
        command->Execute();
    m_objects.SetLog(log);
}

} // namespace Orrin::AppEngine
