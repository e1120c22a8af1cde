#include "skin/for_each_skin_collection.h"

#include <algorithm>
#include <climits>

namespace Orrin::AppEngine {

CForEachSkinCollection::CForEachSkinCollection(const char* id) : CSkinCollectionBase(id) {}

CForEachSkinCollection::~CForEachSkinCollection()
{
    Disconnect();
}

void CForEachSkinCollection::ConnectSource(const char* id, DataModel::IConstCollection& source)
{
    m_sources.push_back({id != nullptr ? id : "", &source});
    source.GetCountChangedEvent().AddListener(&m_changedListener);
    source.GetCountChangingEvent().AddListener(&m_changingListener);
    if (const auto* skinSource = dynamic_cast<const CSkinCollectionBase*>(&source))
        skinSource->GetFilledAgainEvent().AddListener(&m_filledAgainListener);
    Recount();
}

int CForEachSkinCollection::SmallestSourceCount() const
{
    int smallest = INT_MAX;
    bool any = false;
    for (const SSource& source : m_sources)
        if (source.collection != nullptr)
        {
            any = true;
            if (source.collection->GetCount() < smallest)
                smallest = source.collection->GetCount();
        }
    return any ? smallest : 0;
}

int CForEachSkinCollection::GetCountLimit() const
{
    int limit = CSkinCollectionBase::GetCountLimit();
    // FOREACHs may follow each other round in a ring, which bounds nothing.
    if (m_limiting)
        return limit;
    m_limiting = true;
    for (const SSource& source : m_sources)
        if (const auto* skinSource = dynamic_cast<const CSkinCollectionBase*>(source.collection))
            limit = std::min(limit, skinSource->GetCountLimit());
    m_limiting = false;
    return limit;
}

void CForEachSkinCollection::Recount()
{
    // A source may change again while this update runs (a listener of it
    // sets the count): that change's notification finds this listener busy
    // and passes it by, so the sources are read again until they hold. A
    // listener that raises them at every update is followed a few times; a
    // lowering always, as an item past the source refers to one gone. Each
    // lowering takes items away, so that ends.
    constexpr int kMaxRecounts = 16;
    const Core::CLifeline::CWatch watch(m_lifeline);
    for (int pass = 0;; ++pass)
    {
        const int count = SmallestSourceCount();
        if (pass >= kMaxRecounts && count >= GetCount())
            return;
        SetBoundedCount(count);
        if (watch.IsGone() || SmallestSourceCount() == count)
            return;
    }
}

void CForEachSkinCollection::OnSourceCountChanging(int count)
{
    ISkinCollectionItemFactory* factory = GetItemFactory();
    if (factory == nullptr)
        return;
    const int own = GetCount();
    OpenUpdate();
    // The items above the new count refer to source items about to go.
    for (int i = count < 0 ? 0 : count; i < own && i < factory->GetFilledCount(); ++i)
        if (DataModel::ICollectionItem* item = factory->GetItem(i))
            item->Disconnect();
    CloseUpdate(false);
}

void CForEachSkinCollection::OnSourceFilledAgain()
{
    // Inside an update of this collection the update itself recounts.
    if (!IsUpdating())
        Recount();
}

void CForEachSkinCollection::Disconnect()
{
    CSkinCollectionBase::Disconnect();
    for (SSource& source : m_sources)
        if (source.collection != nullptr)
        {
            source.collection->GetCountChangedEvent().RemoveListener(
                static_cast<Core::INotify*>(&m_changedListener));
            source.collection->GetCountChangingEvent().RemoveListener(
                static_cast<Core::TIArgNotify<int>*>(&m_changingListener));
            if (const auto* skinSource = dynamic_cast<const CSkinCollectionBase*>(source.collection))
                skinSource->GetFilledAgainEvent().RemoveListener(static_cast<Core::INotify*>(&m_filledAgainListener));
        }
    m_sources.clear();
}

void CForEachSkinCollection::AddItemAttributes(Containers::INamedAttributes& attributes, int index)
{
    for (const SSource& source : m_sources)
    {
        Core::CCharString name(source.id.c_str());
        name.Append("_");
        name.Append(GetItemName());
        name.Append("_id");
        Core::CCharString value(source.id.c_str());
        if (index < 0)
            value.Append("[]");
        else
        {
            Core::CCharString number;
            number.Format("[%d]", index);
            value.Append(number);
        }
        attributes.SetValue(name, value);
    }
}

bool CForEachSkinCollection::CanBuildItem(int index)
{
    // An item over a source's empty slot would refer to objects that are not
    // there: each said so in a box of its own.
    for (const SSource& source : m_sources)
        if (const auto* skinSource = dynamic_cast<const CSkinCollectionBase*>(source.collection);
            skinSource != nullptr && skinSource->IsSlotEmpty(index))
            return false;
    return true;
}

bool CForEachSkinCollection::PrepareSources()
{
    bool result = true;
    for (const SSource& source : m_sources)
        if (source.collection != nullptr)
            result = source.collection->Prepare() && result;
    return result;
}

} // namespace Orrin::AppEngine
