/*
 * Keeps commands that link model objects by identifier, undoes their links when such an object is
 * removed and makes them again once the objects are back. Run executes a command and files it
 * under its link target, with the identifiers its lookups found or still await; OnRemoved and
 * OnAdded reach targets through that index. A target is cut or linked as a whole, and its cut flag
 * says which. Relinks go through RelinkWhenComplete, at once or, while a CDeferRelinks is open on
 * the thread, after the last one closes.
 */
#include "datamodel/wrappers/link_followers.h"

#include <algorithm>
#include <utility>

#include "datamodel/wrappers/find_typed_object.h"

namespace Orrin::AppEngine {

namespace {

using CWaiting = std::vector<std::pair<CLinkFollowers*, const void*>>;

// On this thread: how many CDeferRelinks are open, the relinks waiting for
// the last to close, and those being run. Plain pointers: nothing to destroy
// when the thread ends, whatever is destroyed after.
thread_local int t_depth = 0;
thread_local CWaiting* t_waiting = nullptr;
thread_local CWaiting* t_running = nullptr;

} // namespace

CLinkFollowers::CDeferRelinks::CDeferRelinks()
{
    ++t_depth;
}

CLinkFollowers::CDeferRelinks::~CDeferRelinks()
{
    if (--t_depth == 0)
        RunWaitingRelinks();
}

// With the depth raised, OnAdded queues instead of relinking, and a CDeferRelinks that closes
// inside a relink does not start this loop again.
void CLinkFollowers::RunWaitingRelinks()
{
    // A relink may build items, whose relinks wait for the next round.
    ++t_depth;
    while (t_waiting != nullptr)
    {
        const std::unique_ptr<CWaiting> round(std::exchange(t_waiting, nullptr));
        // Published so that the destructor can reach a round in progress. It nulls entries in
        // place and removes none, which keeps the loop below valid.
        CWaiting* outer = std::exchange(t_running, round.get());
        for (const auto& [followers, key] : *round)
            if (followers != nullptr)
                followers->RelinkWhenComplete(key);
        t_running = outer;
    }
    --t_depth;
}

CLinkFollowers::CLinkFollowers(CAppObjectsDictionary& objects) : m_objects(objects)
{
    m_objects.GetAddedEventProvider().AttachListener(&m_addedListener);
    m_objects.GetRemovedEventProvider().AttachListener(&m_removedListener);
}

CLinkFollowers::~CLinkFollowers()
{
    for (CWaiting* list : {t_waiting, t_running})
        if (list != nullptr)
            for (auto& relink : *list)
                if (relink.first == this)
                    relink.first = nullptr;
    m_objects.GetAddedEventProvider().RemoveListener(&m_addedListener);
    m_objects.GetRemovedEventProvider().RemoveListener(&m_removedListener);
}

// Executes the command and decides who keeps it. One without a link target, or one that neither
// found nor awaits anything, stays with the caller; otherwise it moves into the target's slot and
// the caller's pointer becomes null, even when the result is kFailed. Example: a command finds a
// and misses b, which may come. If it succeeds, the result is kMade with b hoped for; if it fails,
// the target is cut and the result is kWaiting.
CLinkFollowers::ERun CLinkFollowers::Run(const void* owner, std::unique_ptr<Core::TIReturnCommand<bool>>& command,
                                         const CMayCome& mayCome, const std::string& where)
{
    m_stopped = false;
    CFoundIdentifiers found;
    const bool result = command->Execute();
    const ERun made = result ? ERun::kMade : ERun::kFailed;
    auto* link = dynamic_cast<ILinkCommand*>(command.get());
    const void* linked = link != nullptr ? link->GetLinkTarget() : nullptr;
    if (linked == nullptr)
        return made;
    const std::vector<std::string> awaited =
        !found.GetMissed().empty() && mayCome ? mayCome(found.GetMissed(), result) : std::vector<std::string>();
    if (awaited.empty() && found.Get().empty())
        return made;
    CTarget& target = Slot(owner, linked);
    command.release();
    target.commands.emplace_back(link);
    Follow(target, found.Get());
    Follow(target, awaited);
    if (result)
    {
        // Made without what it missed: made again when that comes.
        target.hoped.insert(target.hoped.end(), awaited.begin(), awaited.end());
        return made;
    }
    if (awaited.empty())
        return made;
    Await(target, awaited, where);
    // Partly made links go with the rest: a waiting target holds nothing.
    Cut(linked);
    return ERun::kWaiting;
}

CLinkFollowers::CTarget& CLinkFollowers::Slot(const void* owner, const void* key)
{
    std::unique_ptr<CTarget>& slot = m_targets[key];
    // The owner counts only when the slot is made; a later command for the same key joins the
    // first owner's target. m_byOwner holds plain pointers, which stay good because each target is
    // allocated on its own.
    if (slot == nullptr)
    {
        slot = std::make_unique<CTarget>();
        slot->key = key;
        slot->owner = owner;
        m_byOwner[owner].push_back(slot.get());
    }
    return *slot;
}

void CLinkFollowers::Cut(const void* key)
{
    CTarget* target = Find(key);
    if (target == nullptr || target->cut)
        return;
    // Set before unlinking, so that a removal set off by Unlink finds the target already cut and
    // returns.
    target->cut = true;
    ForEachCommand(key, [](ILinkCommand& command) { command.Unlink(); });
}

void CLinkFollowers::Follow(CTarget& target, const std::vector<std::string>& found)
{
    for (const std::string& identifier : found)
    {
        if (std::find(target.identifiers.begin(), target.identifiers.end(), identifier) != target.identifiers.end())
            continue;
        target.identifiers.push_back(identifier);
        m_byIdentifier[identifier].insert(target.key);
    }
}

void CLinkFollowers::Forget(const void* owner)
{
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end())
        return;
    // Taken out of m_byOwner first, because Drop frees the targets and leaves that map to its
    // callers.
    const std::vector<CTarget*> targets = std::move(found->second);
    m_byOwner.erase(found);
    for (CTarget* target : targets)
        Drop(*target);
}

void CLinkFollowers::Drop(CTarget& target)
{
    for (const std::string& identifier : target.identifiers)
    {
        const auto followers = m_byIdentifier.find(identifier);
        if (followers == m_byIdentifier.end())
            continue;
        followers->second.erase(target.key);
        if (followers->second.empty())
            m_byIdentifier.erase(followers);
    }
    StopWaiting(target);
    m_targets.erase(target.key);
}

void CLinkFollowers::Await(CTarget& target, const std::vector<std::string>& awaited, const std::string& where)
{
    for (const std::string& identifier : awaited)
    {
        // The two lists run in parallel: TakeHopeless reads an identifier's place at the same
        // index.
        target.awaited.push_back(identifier);
        target.awaitedWhere.push_back(where);
        m_awaitedBy[identifier].insert(target.key);
    }
    // Numbered only on joining the waiting set, so a target that comes to await more keeps its
    // place in the message order.
    if (m_waiting.insert(target.key).second)
        target.waitedSince = ++m_waitCount;
}

void CLinkFollowers::StopWaiting(CTarget& target)
{
    for (const std::string& identifier : target.awaited)
        if (const auto found = m_awaitedBy.find(identifier); found != m_awaitedBy.end())
        {
            found->second.erase(target.key);
            if (found->second.empty())
                m_awaitedBy.erase(found);
        }
    target.awaited.clear();
    target.awaitedWhere.clear();
    m_waiting.erase(target.key);
}

// An empty item means all waiting targets. Otherwise the ordered map is read from the first
// identifier not below the item until the prefix ends. The item's own identifier does not count as
// within it, and the set merges targets that await several.
std::vector<const void*> CLinkFollowers::WaitingWithin(const std::string& item) const
{
    if (item.empty())
        return std::vector<const void*>(m_waiting.begin(), m_waiting.end());
    boost::unordered_set<const void*> within;
    for (auto at = m_awaitedBy.lower_bound(item);
         at != m_awaitedBy.end() && at->first.compare(0, item.size(), item) == 0; ++at)
        // "O[1]" holds "O[1].p", not "O[1]x".
        if (at->first.size() > item.size() && (at->first[item.size()] == '.' || at->first[item.size()] == '['))
            within.insert(at->second.begin(), at->second.end());
    return std::vector<const void*>(within.begin(), within.end());
}

std::vector<CLinkFollowers::CHopeless> CLinkFollowers::TakeHopeless(
    const std::string& item, const std::function<bool(const std::string&)>& mayCome)
{
    // With when each began to wait: the messages come in the order of the
    // links, as the load's own do.
    std::vector<std::pair<std::uint64_t, CHopeless>> found;
    // Copied: targets are dropped on the way.
    for (const void* key : WaitingWithin(item))
    {
        CTarget* target = Find(key);
        if (target == nullptr)
            continue;
        // One hopeless identifier is enough to drop the whole target, though only hopeless ones
        // are reported: awaiting a and b with only b hopeless gives one entry, for b.
        const std::size_t before = found.size();
        for (std::size_t i = 0; i < target->awaited.size(); ++i)
            if (const std::string& identifier = target->awaited[i];
                m_objects.FindObject(identifier.c_str()) == nullptr && !mayCome(identifier))
                found.push_back({target->waitedSince, {identifier, target->awaitedWhere[i]}});
        if (found.size() == before)
            continue;
        std::vector<CTarget*>& owned = m_byOwner[target->owner];
        owned.erase(std::remove(owned.begin(), owned.end(), target), owned.end());
        if (owned.empty())
            m_byOwner.erase(target->owner);
        Drop(*target);
    }
    // Stable, so several identifiers of one target, which share a number, stay in the order they
    // were awaited.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CHopeless> hopeless;
    hopeless.reserve(found.size());
    for (auto& [since, one] : found)
        hopeless.push_back(std::move(one));
    return hopeless;
}

// The keys are returned as a copy, since cutting and relinking can change the index while the
// caller walks them.
std::vector<const void*> CLinkFollowers::TargetsOf(const char* identifier) const
{
    if (m_stopped || m_byIdentifier.empty() || identifier == nullptr)
        return {};
    const auto found = m_byIdentifier.find(std::string(identifier));
    if (found == m_byIdentifier.end())
        return {};
    return std::vector<const void*>(found->second.begin(), found->second.end());
}

CLinkFollowers::CTarget* CLinkFollowers::Find(const void* key) const
{
    const auto found = m_targets.find(key);
    return found != m_targets.end() ? found->second.get() : nullptr;
}

template <typename Call>
void CLinkFollowers::ForEachCommand(const void* key, Call call)
{
    // Finds the target afresh for each command, as a call may drop it or add commands.
    for (size_t i = 0;; ++i)
    {
        CTarget* target = Find(key);
        if (target == nullptr || i >= target->commands.size())
            return;
        call(*target->commands[i]);
    }
}

void CLinkFollowers::OnRemoved(Entry& entry)
{
    for (const void* key : TargetsOf(entry.name))
        Cut(key);
}

void CLinkFollowers::OnAdded(Entry& entry)
{
    for (const void* key : TargetsOf(entry.name))
    {
        if (t_depth == 0)
        {
            RelinkWhenComplete(key);
            continue;
        }
        if (t_waiting == nullptr)
            t_waiting = new CWaiting;
        // A target of many identifiers is told of each as its items come.
        if (t_waiting->empty() || t_waiting->back() != std::make_pair(this, key))
            t_waiting->emplace_back(this, key);
    }
}

// Makes a cut target's links again once its identifiers resolve. With a and b both removed, the
// return of a changes nothing while b is missing; the return of b then runs the commands.
void CLinkFollowers::RelinkWhenComplete(const void* key)
{
    CTarget* target = Find(key);
    if (target == nullptr || m_stopped)
        return;
    const auto there = [this](const std::string& identifier) {
        return m_objects.FindObject(identifier.c_str()) != nullptr;
    };
    if (!target->cut)
    {
        // Linked without what it hoped for, which came.
        if (std::none_of(target->hoped.begin(), target->hoped.end(), there))
            return;
        Cut(key);
        // Unlinking may have dropped the target, so the old pointer is not used again.
        target = Find(key);
        if (target == nullptr || !target->cut)
            return;
    }
    // Identifiers that were only hoped for may still be missing, as the link was made without them
    // before.
    for (const std::string& identifier : target->identifiers)
        if (!there(identifier) &&
            std::find(target->hoped.begin(), target->hoped.end(), identifier) == target->hoped.end())
            return;
    // Cleared before executing, so that a removal set off by a command can cut the target again;
    // Cut would ignore it otherwise.
    target->cut = false;
    StopWaiting(*target);
    // What the load said about these links it said once.
    Core::IMessageLog* log = m_objects.SetLog(nullptr);
    // Two passes, so that Relinked is not called on one command while others of the target have
    // yet to execute.
    ForEachCommand(key, [](ILinkCommand& command) { command.Execute(); });
    // Each, unless what they set off cut them again.
    ForEachCommand(key, [this, key](ILinkCommand& command) {
        if (const CTarget* again = Find(key); again != nullptr && !again->cut)
            command.Relinked();
    });
    m_objects.SetLog(log);
}

} // namespace Orrin::AppEngine
