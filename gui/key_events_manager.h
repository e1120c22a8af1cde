// Observers of a widget's keys, grouped by the filter they registered with
// (null: every key). A filter's entry goes once its listeners are gone.
// Listeners may add filters or remove listeners while keys are delivered.
#pragma once

#include <memory>
#include <vector>

#include <boost/unordered_map.hpp>

#include "core/events/arg_event_provider.h"
#include "gui/event.h"

namespace Orrin::GUI {

class CKeyEventsManager : public virtual IKeyEventFilter, public virtual Core::TIArgNotify<const IKeyEvent&>
{
public:
    using CProvider = Core::TArgEventProvider<const IKeyEvent&>;

    // Whether some filter with listeners accepts the key.
    bool Accept(const IKeyEvent& event) override;
    // Made on first request for the filter.
    Core::TIArgEventProvider<const IKeyEvent&>& GetEventProvider(IKeyEventFilter* filter);
    // Every filter with listeners that accepts the key tells them; nobody
    // consumes a key.
    void Notify(const IKeyEvent& event) override;

    size_t GetEntryCount() const { return m_entries.size(); }

private:
    using CEntries = boost::unordered_map<IKeyEventFilter*, std::shared_ptr<CProvider>>;
    struct SEntry
    {
        IKeyEventFilter* filter;
        std::shared_ptr<CProvider> provider;
    };

    // Entries are walked over a copy, since listeners may change the map.
    std::vector<SEntry> Snapshot() const;
    void EraseIfStillEmpty(const std::vector<SEntry>& met);

    CEntries m_entries;
};

} // namespace Orrin::GUI
