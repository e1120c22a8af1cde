#include "skin/skin_collection_base.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/system/thread_invoker.h"
#include "datamodel/objects/model_work.h"
#include "datamodel/wrappers/skin_model.h"
#include "datamodel/wrappers/link_followers.h"
#include "skin/collection_update_budget.h"

namespace Orrin::AppEngine {

using Core::CCharString;

namespace {

// How many collections of this thread have slots a spent budget left empty:
// with none, a same-count set has no one to fill.
int& ShortCollections()
{
    thread_local int count = 0;
    return count;
}

// The "filled again" notifications that one same-count set sets off.
struct SFilledAgainPass
{
    uint64_t number = 0;
    int depth = 0;
};

SFilledAgainPass& FilledAgainPass()
{
    thread_local SFilledAgainPass pass;
    return pass;
}

// Items being built or letting go on this thread, however deeply nested,
// and the collections whose counts, set meanwhile, would end items: the
// item being built may be inside one of them, several levels out.
struct SItemWork
{
    int depth = 0;
    std::vector<CSkinCollectionBase*> waiting;
};

SItemWork& ItemWork()
{
    thread_local SItemWork work;
    return work;
}

} // namespace

// Emptied when its collection goes first.
class CSkinCollectionBase::CPostedUpdate : public Core::ICommand
{
public:
    explicit CPostedUpdate(CSkinCollectionBase* collection) : m_collection(collection)
    {
        collection->m_postedUpdate = this;
    }
    ~CPostedUpdate() override
    {
        // Dropped unrun (the queue stopped with the skin): nothing waits.
        if (m_collection != nullptr)
        {
            m_collection->m_postedUpdate = nullptr;
            m_collection->m_waitingForModel = false;
        }
    }
    void Execute() override
    {
        CSkinCollectionBase* collection = std::exchange(m_collection, nullptr);
        if (collection == nullptr)
            return;
        collection->m_postedUpdate = nullptr;
        // Run by a loop turned inside the drawing (a host's alert from its
        // listener): posted again, it would come round in that same turn for
        // as long as the drawing lasts. It is posted once the drawing ends.
        if (DataModel::CModelDrawing::IsUnderWay(collection->ModelKey()))
        {
            DataModel::CModelDrawing::WhenDone(collection, [collection] { collection->UpdateAfterTheDrawing(); });
            return;
        }
        collection->m_waitingForModel = false;
        collection->UpdateItems();
    }
    void Empty() { m_collection = nullptr; }

private:
    CSkinCollectionBase* m_collection;
};

CSkinCollectionBase::CSkinCollectionBase(const char* id) : m_id(id) {}

CSkinCollectionBase::~CSkinCollectionBase()
{
    if (m_waitingForItemWork)
    {
        std::vector<CSkinCollectionBase*>& waiting = ItemWork().waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
        m_waitingForItemWork = false;
    }
    DataModel::WithdrawFromModelScopes(this);
    if (m_postedUpdate != nullptr)
        std::exchange(m_postedUpdate, nullptr)->Empty();
    m_waitingForModel = false;
    // Ended in its own change (an outer item letting go of it), it still
    // lets go of its items; not under an item it builds, which is in use.
    if (!m_building)
        m_changing = false;
    m_leaving = true;
    m_count = 0;
    UpdateItems();
    NoteShort();
    m_itemFactory.reset();
}

void CSkinCollectionBase::NoteShort()
{
    const bool isShort = !m_leaving && m_itemFactory && m_itemFactory->GetFilledCount() < m_count;
    if (isShort != m_countedShort)
    {
        m_countedShort = isShort;
        ShortCollections() += isShort ? 1 : -1;
    }
}

void CSkinCollectionBase::TellFilledAgain(bool startsPass)
{
    SFilledAgainPass& pass = FilledAgainPass();
    // Only a set from outside starts a pass: a FOREACH told by each of its
    // sources in a change finds itself full at the second.
    if (m_leaving || ShortCollections() == 0 || (pass.depth == 0 && !startsPass))
        return;
    if (pass.depth == 0)
        ++pass.number;
    // Once a pass: in a lattice of FOREACHs each over two of the level
    // before, each told its followers as often as it was told, and a skin of
    // 56 FOREACHs took 15 s.
    if (m_filledAgainPass == pass.number)
        return;
    m_filledAgainPass = pass.number;
    // What the followers fill is one change, with one budget and one box.
    const CCollectionUpdateBudget::CCascade cascade;
    ++pass.depth;
    m_filledAgainEvent.Notify();
    --pass.depth;
}

void CSkinCollectionBase::SetCountBounds(int minimum, int maximum, bool explicitMaximum)
{
    m_minCount = minimum;
    m_maxCount = maximum;
    m_explicitMaximum = explicitMaximum;
}

void CSkinCollectionBase::SetItemFactory(ISkinCollectionItemFactory* factory)
{
    m_itemFactory.reset(factory);
    UpdateItems();
}

DataModel::ICollectionItem* CSkinCollectionBase::GetItem(int index)
{
    if (!m_itemFactory || index < 0 || index >= m_itemFactory->GetCount())
        return nullptr;
    return m_itemFactory->GetItem(index);
}

int CSkinCollectionBase::BoundCount(int count)
{
    if (m_minCount >= 0 && count < m_minCount)
        count = m_minCount;
    if (m_maxCount >= 0 && count > m_maxCount)
        count = m_maxCount;
    if (count < 0)
        count = 0;
    if (!m_explicitMaximum && count > kMaxImplicitCount)
    {
        count = kMaxImplicitCount;
        if (m_log != nullptr)
        {
            CCharString text(m_id);
            text.Append(": more than 65536 items requested without max_count, 65536 kept.");
            m_log->LogMessage(Core::IMessageLog::kWarning, text, 0);
        }
    }
    return count;
}

void CSkinCollectionBase::SetBoundedCount(int count)
{
    m_count = BoundCount(count);
    UpdateItems();
}

void CSkinCollectionBase::SetCountFromOutside(int count)
{
    m_count = BoundCount(count);
    // Nothing done, no listener ran: this is still here.
    if (!UpdateItems())
        TellFilledAgain(true);
}

CCharString CSkinCollectionBase::ItemId(int index) const
{
    CCharString text(m_id);
    if (index < 0)
        text.Append("[]");
    else
    {
        CCharString number;
        number.Format("[%d]", index);
        text.Append(number);
    }
    return text;
}

CCharString CSkinCollectionBase::ItemVariable(const char* suffix) const
{
    CCharString text(m_itemName);
    text.Append(suffix);
    return text;
}

void CSkinCollectionBase::AddItemAttributes(Containers::INamedAttributes&, int) {}

bool CSkinCollectionBase::IsSlotEmpty(int index) const
{
    return m_itemFactory && index >= m_itemFactory->GetFilledCount() && index < m_itemFactory->GetCount();
}

void CSkinCollectionBase::OpenUpdate()
{
    if (!m_updating)
    {
        m_updating = true;
        m_itemFactory->BeginUpdate();
    }
}

void CSkinCollectionBase::CloseUpdate(bool relayout)
{
    m_itemFactory->EndUpdate(relayout);
    m_updating = false;
}

void CSkinCollectionBase::DisconnectItems(int from, int to)
{
    to = std::min(to, m_itemFactory->GetFilledCount());
    for (int i = from; i < to; ++i)
        if (DataModel::ICollectionItem* item = m_itemFactory->GetItem(i))
            item->Disconnect();
}

bool CSkinCollectionBase::UpdateItems()
{
    if (!m_itemFactory)
        return false;
    // The change under way makes this count once it is done.
    if (m_changing || m_waitingForItemWork || m_waitingForModel)
        return true;
    // Set while this skin, or the one it is part of, is torn down or drawn:
    // its items may go with the teardown, or be walked by the drawing. If it
    // outlives them they change at their end.
    if (const void* key = ModelKey();
        !m_leaving && (DataModel::CModelTeardown::IsUnderWay(key) || DataModel::CModelDrawing::IsUnderWay(key)))
    {
        m_waitingForModel = true;
        // A drawing's end is not the display's: the window goes on walking
        // its views, which the items' own views are among. The count is made
        // on the next turn of the model's thread.
        if (!DataModel::CModelTeardown::IsUnderWay(key) && PostUpdate(*m_itemFactory->GetTargetModel()))
            return true;
        DataModel::WhenModelIsFree(this, [this] {
            m_waitingForModel = false;
            UpdateItems();
        });
        return true;
    }
    // Ending items while any item on this thread is built waits for that
    // build: the item may be one of these, or inside one.
    if (!m_leaving && ItemWork().depth > 0 && m_count < m_itemFactory->GetFilledCount())
    {
        m_waitingForItemWork = true;
        ItemWork().waiting.push_back(this);
        return true;
    }
    const int existing = m_itemFactory->GetCount();
    // The same count updates still when a spent budget left slots empty.
    if (existing == m_count && m_itemFactory->GetFilledCount() >= m_count)
    {
        // A change that filled this may have left its followers short.
        TellFilledAgain(false);
        return false;
    }
    // The FOREACHs that follow this count update within its budget.
    const CCollectionUpdateBudget::CCascade cascade;
    const Core::CLifeline::CWatch watch(m_lifeline);
    m_countChangingEvent.Notify(m_count);
    if (watch.IsGone())
        return true;
    bool itemsChanged = ChangeItems(existing, watch);
    // The links made again at its end may have ended this.
    if (watch.IsGone())
        return true;
    // A count set while the change was under way is made now.
    while (m_itemFactory->GetCount() != m_count)
    {
        m_countChangingEvent.Notify(m_count);
        if (watch.IsGone())
            return true;
        itemsChanged = ChangeItems(m_itemFactory->GetCount(), watch) || itemsChanged;
        if (watch.IsGone())
            return true;
    }
    // A same count that built nothing changed nothing: its followers, told
    // by each of their sources, told theirs as often, and a lattice of short
    // FOREACHs 50 levels deep never ended.
    if (existing != m_count || itemsChanged)
        m_countChangedEvent.Notify();
    return true;
}

void CSkinCollectionBase::UpdateAfterTheDrawing()
{
    m_waitingForModel = true;
    if (m_itemFactory && PostUpdate(*m_itemFactory->GetTargetModel()))
        return;
    m_waitingForModel = false;
    UpdateItems();
}

bool CSkinCollectionBase::PostUpdate(ISkinModel& model)
{
    // Off the model's thread, or with no loop there (a widget not shown, or
    // whose view has gone), nothing would run it.
    System::IThreadInvoker* invoker = model.GetThreadInvoker();
    if (invoker == nullptr || !invoker->IsInvokerThread())
        return false;
    if (m_postedUpdate != nullptr)
        return true;
    auto* command = new CPostedUpdate(this);
    if (invoker->InvokeAsync(command, true))
        return true;
    // An invoker that refused may or may not have deleted it.
    if (m_postedUpdate != nullptr)
        delete std::exchange(m_postedUpdate, nullptr);
    m_waitingForModel = true;
    return false;
}

const void* CSkinCollectionBase::ModelKey() const
{
    ISkinModel* model = m_itemFactory ? m_itemFactory->GetTargetModel() : nullptr;
    return model != nullptr ? model->GetThreadInvoker() : nullptr;
}

bool CSkinCollectionBase::ChangeItems(int existing, const Core::CLifeline::CWatch& watch)
{
    // A host's listener reached from here, or from the links made again at
    // the end, finds the model in use.
    const DataModel::CModelWork work(ModelKey());
    // Links into the items built here are made again once they all are, not
    // while one is half built: what a link sets off may end it.
    const CLinkFollowers::CDeferRelinks deferRelinks;
    // A count set by what the change sets off is made after it.
    m_changing = true;
    OpenUpdate();
    // Whether an item came or went: a change across empty slots only lays
    // nothing out again.
    bool itemsChanged = false;
    bool shrunk = false;
    const int count = m_count;
    m_itemFactory->Grow(count - existing);
    // Slots a spent budget left empty are built by a later change.
    if (const int filled = m_itemFactory->GetFilledCount(); count > filled)
    {
        const CCharString idName = ItemVariable("_id");
        const CCharString indexName = ItemVariable("_index");
        for (int i = filled; i < count && CanBuildItem(i); ++i)
        {
            Containers::CNamedAttributes attributes;
            const CCharString itemId = ItemId(i);
            CCharString index;
            index.Format("%d", i);
            attributes.SetValue(idName, itemId);
            attributes.SetValue(indexName, index);
            AddItemAttributes(attributes, i);
            // A failed item still counts: it is kept.
            BeginItemWork();
            m_building = true;
            m_itemFactory->CreateItem(i, itemId, attributes);
            if (!watch.IsGone())
                m_building = false;
            EndItemWork();
            if (watch.IsGone())
                return true;
            // A slot left empty was refused by the budget, which refuses the
            // ones after it too: they stay empty, without the names and
            // attributes that cost a refused slot more than its place
            // (100,000 script changes of 4,000 slots took 90 s).
            if (m_itemFactory->GetItem(i) == nullptr)
                break;
            itemsChanged = true;
        }
    }
    else
    {
        // Out of their slots, and the slots gone, before they let go: what
        // letting go sets off (a script setting the count again) finds only
        // the items that stay. Each went on to use items such a script had
        // deleted.
        std::vector<std::unique_ptr<DataModel::ICollectionItem>> leaving;
        for (int i = count, filled = m_itemFactory->GetFilledCount(); i < filled; ++i)
            leaving.emplace_back(m_itemFactory->DetachItem(i));
        itemsChanged = !leaving.empty();
        m_itemFactory->Shrink(count - existing);
        shrunk = true;
        // Every leaving item lets go of the others before any is deleted.
        BeginItemWork();
        for (const auto& item : leaving)
            if (item != nullptr)
                item->Disconnect();
        EndItemWork();
        if (watch.IsGone())
            return true;
    }
    if (!shrunk)
        m_itemFactory->Shrink(count - existing);
    NoteShort();
    CloseUpdate(itemsChanged && !m_leaving);
    m_changing = false;
    return itemsChanged;
}

void CSkinCollectionBase::BeginItemWork()
{
    ++ItemWork().depth;
}

void CSkinCollectionBase::EndItemWork()
{
    SItemWork& work = ItemWork();
    if (--work.depth != 0)
        return;
    // Each made as a count set now would be; one may build items and
    // make the ones after it wait again for those.
    while (work.depth == 0 && !work.waiting.empty())
    {
        CSkinCollectionBase* next = work.waiting.front();
        work.waiting.erase(work.waiting.begin());
        next->m_waitingForItemWork = false;
        next->UpdateItems();
    }
}

bool CSkinCollectionBase::Prepare()
{
    if (m_prepared)
        return true;
    m_prepared = true;
    const bool sources = PrepareSources();
    if (!m_itemFactory)
        return sources;
    Containers::CNamedAttributes attributes;
    const CCharString itemId = ItemId(-1);
    attributes.SetValue(ItemVariable("_id"), itemId);
    attributes.SetValue(ItemVariable("_index"), "0");
    AddItemAttributes(attributes, -1);
    m_itemFactory->BeginUpdate();
    m_itemFactory->Grow(1);
    const bool ok = m_itemFactory->CreatePrototype(0, itemId, attributes);
    m_itemFactory->Shrink(1);
    m_itemFactory->EndUpdate(false);
    return sources && ok;
}

void CSkinCollectionBase::DisconnectPrototype()
{
    if (m_prepared && m_itemFactory && m_itemFactory->GetCount() != 0)
        if (DataModel::ICollectionItem* prototype = m_itemFactory->GetItem(0))
            prototype->Disconnect();
}

void CSkinCollectionBase::Unprepare()
{
    if (m_prepared && m_itemFactory && m_itemFactory->GetCount() != 0)
    {
        m_itemFactory->BeginUpdate();
        m_itemFactory->Grow(-1);
        delete m_itemFactory->DetachItem(0);
        m_itemFactory->Shrink(-1);
        m_itemFactory->EndUpdate(true);
    }
    m_prepared = false;
}

void CSkinCollectionBase::Disconnect()
{
    if (m_itemFactory)
    {
        const bool wasUpdating = m_updating;
        OpenUpdate();
        DisconnectItems(0, m_itemFactory->GetCount());
        m_itemFactory->EndUpdate(false);
        m_updating = wasUpdating;
    }
    m_countInfo = nullptr;
}

} // namespace Orrin::AppEngine
