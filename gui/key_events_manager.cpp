/*
 * Passes key events to listeners grouped by filter, one provider per filter; a null filter lets
 * every event through. Accept only tells whether some listened entry wants the event, while Notify
 * delivers it to each one that does. Both walk a snapshot and drop the entries they met without
 * listeners once the walk is over.
 */
#include "gui/key_events_manager.h"

namespace Orrin::GUI {

Core::TIArgEventProvider<const IKeyEvent&>& CKeyEventsManager::GetEventProvider(IKeyEventFilter* filter)
{
    // A new filter gets a null pointer here, filled in below. An entry without listeners goes at
    // the next Accept or Notify that meets it, so the caller must register before then and not
    // keep the reference for later.
    std::shared_ptr<CProvider>& provider = m_entries[filter];
    if (!provider)
        provider = std::make_shared<CProvider>();
    return *provider;
}

std::vector<CKeyEventsManager::SEntry> CKeyEventsManager::Snapshot() const
{
    // The copies share ownership of the providers, so a listener may add or drop entries during
    // the walk without upsetting the loop or destroying a provider that is still notifying.
    std::vector<SEntry> entries;
    entries.reserve(m_entries.size());
    for (const auto& [filter, provider] : m_entries)
        entries.push_back({filter, provider});
    return entries;
}

void CKeyEventsManager::EraseIfStillEmpty(const std::vector<SEntry>& met)
{
    for (const SEntry& entry : met) {
        auto found = m_entries.find(entry.filter);
        // A listener may have replaced the entry or registered again since.
        if (found != m_entries.end() && found->second == entry.provider &&
            (!found->second || !found->second->HasListeners()))
            m_entries.erase(found);
    }
}

bool CKeyEventsManager::Accept(const IKeyEvent& event)
{
    std::vector<SEntry> empty;
    bool accepted = false;
    for (const SEntry& entry : Snapshot()) {
        if (!entry.provider || !entry.provider->HasListeners()) {
            empty.push_back(entry);
            continue;
        }
        if (!entry.filter || entry.filter->Accept(event)) {
            accepted = true;
            // Entries after the match are not looked at, so empty ones there wait for a later
            // pass.
            break;
        }
    }
    EraseIfStillEmpty(empty);
    return accepted;
}

void CKeyEventsManager::Notify(const IKeyEvent& event)
{
    std::vector<SEntry> empty;
    for (const SEntry& entry : Snapshot()) {
        if (!entry.provider || !entry.provider->HasListeners()) {
            empty.push_back(entry);
            continue;
        }
        if (!entry.filter || entry.filter->Accept(event))
            entry.provider->Notify(event);
    }
    EraseIfStillEmpty(empty);
}

} // namespace Orrin::GUI
