// The run-time side of a COLLECTION or FOREACH element: the wanted number of
// items, kept equal to the items of its item factory, with listeners told
// before (count-changing, with the new count) and after (count-changed) the
// items change. Item i is named "<id>[i]"; the prototype item that the
// model's build compiles against is "<id>[]" and lives in slot 0 between
// Prepare and Unprepare.
//
// Counts stay 0 or more. Without an explicit maximum a count keeps at most
// kMaxImplicitCount items: a value written by a script or a saved state must
// not ask for billions of models.
//
// Everything runs on the thread of the model that holds the collection.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/files/message_log.h"
#include "core/system/lifeline.h"
#include "core/text/char_string.h"
#include "datamodel/values/collection.h"
#include "skin/skin_collection_item_factory.h"

namespace Orrin::AppEngine {

class CSkinCollectionBase : public virtual DataModel::IConstCollection
{
public:
    static constexpr int kMaxImplicitCount = 65536;

    explicit CSkinCollectionBase(const char* id);
    CSkinCollectionBase(const CSkinCollectionBase&) = delete;
    CSkinCollectionBase& operator=(const CSkinCollectionBase&) = delete;
    // Removes every item (both events fire), then the factory.
    ~CSkinCollectionBase() override;

    const char* GetId() const { return m_id.GetString(); }
    const char* GetItemName() const { return m_itemName.GetString(); }
    void SetItemName(const char* name) { m_itemName.Set(name); }
    // A negative bound bounds nothing. They apply from the next count. Without
    // an explicit maximum the implicit limit applies.
    void SetCountBounds(int minimum, int maximum, bool explicitMaximum = true);
    int GetMinCount() const { return m_minCount; }
    int GetMaxCount() const { return m_maxCount; }
    // The most items a count may keep.
    virtual int GetCountLimit() const
    {
        const int limit = m_maxCount >= 0 ? m_maxCount : INT_MAX;
        return m_explicitMaximum || limit < kMaxImplicitCount ? limit : kMaxImplicitCount;
    }
    // Where the warning of the implicit limit goes; not owned, may be null.
    void SetLog(Core::IMessageLog* log) { m_log = log; }
    Core::IMessageLog* GetLog() const { return m_log; }
    // Takes the factory over (once, at the end of the element) and builds
    // the items of the current count.
    void SetItemFactory(ISkinCollectionItemFactory* factory);
    ISkinCollectionItemFactory* GetItemFactory() const { return m_itemFactory.get(); }
    void SetCountInfo(const DataModel::IConstObjectInfo* info) { m_countInfo = info; }

    int GetCount() const override { return m_count; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_countChangingEvent; }
    Core::IEventProvider& GetCountChangedEvent() const override { return m_countChangedEvent; }
    DataModel::ICollectionItem* GetItem(int index) override;
    // Builds the prototype once; without a factory only the sources prepare.
    bool Prepare() override;
    void DisconnectPrototype();
    void Unprepare();
    bool IsPrepared() const { return m_prepared; }
    // A slot that a spent budget left empty: counted, without an item.
    bool IsSlotEmpty(int index) const;
    // Told when the count is set to what it is while every item is built:
    // the collections that follow this one fill the slots a spent budget
    // left them. The count-changed event would tell the count's own
    // listeners of a change that is none.
    Core::IEventProvider& GetFilledAgainEvent() const { return m_filledAgainEvent; }
    // Disconnects the items (they keep their slots) and forgets the count info.
    void Disconnect() override;

protected:
    // The new count, bounded, kept from 0 and from the implicit limit.
    int BoundCount(int count);
    void SetBoundedCount(int count);
    // A count set from outside: set to what it is while every item is
    // built, it tells the collections that follow to fill.
    void SetCountFromOutside(int count);
    // Brings the factory's items to the count; false when there was nothing
    // to do.
    bool UpdateItems();
    // Extra item variables of item `index` (-1: the prototype).
    virtual void AddItemAttributes(Containers::INamedAttributes& attributes, int index);
    // Whether item `index` may be built now; the slots from the first that
    // may not stay empty.
    virtual bool CanBuildItem(int) { return true; }
    virtual bool PrepareSources() { return true; }
    void OpenUpdate();
    void CloseUpdate(bool relayout);
    // Builds or removes items up to the count; whether an item came or went.
    // Answers at once when the collection went meanwhile.
    bool ChangeItems(int existing, const Core::CLifeline::CWatch& watch);
    bool IsUpdating() const { return m_updating; }
    // The key its widget's tree goes by in model work, teardowns and drawings.
    const void* ModelKey() const;
    // "<id>[index]", "<id>[]" for a negative index.
    Core::CCharString ItemId(int index) const;
    Core::CCharString ItemVariable(const char* suffix) const;
    const DataModel::IConstObjectInfo* m_countInfo = nullptr;
    // A listener or an item's build may close the skin, and this with it,
    // while an update runs: the update then returns at once.
    Core::CLifeline m_lifeline;

private:
    void DisconnectItems(int from, int to);
    // Around what items being built or letting go may set off; the counts
    // that waited for the outermost are made at its end.
    static void BeginItemWork();
    static void EndItemWork();
    // Counts this among the collections of the thread with slots a spent
    // budget left empty, or takes it out.
    void NoteShort();
    // Tells the collections that follow this one to fill: a set from
    // outside starts a pass, and the collections a pass reaches tell on.
    void TellFilledAgain(bool startsPass);

    int m_count = 0;
    Core::CCharString m_id;
    Core::CCharString m_itemName{"item"};
    std::unique_ptr<ISkinCollectionItemFactory> m_itemFactory;
    bool m_prepared = false;
    mutable Core::TArgEventProvider<int> m_countChangingEvent;
    mutable Core::CEventProvider m_countChangedEvent;
    mutable Core::CEventProvider m_filledAgainEvent;
    bool m_countedShort = false;
    // The last pass of "filled again" notifications that this one told on.
    uint64_t m_filledAgainPass = 0;
    bool m_updating = false;
    // Items leaving with the model: the container they leave is not laid
    // out again, which for each collection walked every cell it holds.
    bool m_leaving = false;
    // A change is under way: a count set meanwhile waits for it, which the
    // items it would build or end are part of (letting go, they still hold
    // the names new ones would take).
    bool m_changing = false;
    // One of its items is being built.
    bool m_building = false;
    // A count that would end items waits for the items being built.
    bool m_waitingForItemWork = false;
    // A count set while its skin was torn down or drawn waits for the end.
    bool m_waitingForModel = false;
    // The count set while a view drew, posted to the model's thread; the
    // invoker owns it.
    class CPostedUpdate;
    CPostedUpdate* m_postedUpdate = nullptr;
    bool PostUpdate(ISkinModel& model);
    // On the next turn when the model's thread has one, otherwise now.
    void UpdateAfterTheDrawing();
    int m_minCount = 0;
    int m_maxCount = -1;
    bool m_explicitMaximum = false;
    Core::IMessageLog* m_log = nullptr;
};

} // namespace Orrin::AppEngine
