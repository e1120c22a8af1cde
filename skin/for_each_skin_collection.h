// The read-only collection of a FOREACH element: one item for every index
// that all of its source collections have. Before a source removes items,
// the items that refer to them are disconnected; they go when the source's
// count-changed event makes this collection recount.
#pragma once

#include <string>
#include <vector>

#include "skin/skin_collection_base.h"

namespace Orrin::AppEngine {

class CForEachSkinCollection : public CSkinCollectionBase
{
public:
    explicit CForEachSkinCollection(const char* id);
    // Disconnects, which lets go of the sources' events.
    ~CForEachSkinCollection() override;

    // The source joins under its identifier, which names its item variable
    // ("<id>_<item name>_id"); then the collection recounts.
    void ConnectSource(const char* id, DataModel::IConstCollection& source);
    // The smallest count of the sources, 0 without any.
    void Recount();
    void Disconnect() override;
    // No more than each source that is a collection of the skin may keep.
    int GetCountLimit() const override;

protected:
    void AddItemAttributes(Containers::INamedAttributes& attributes, int index) override;
    bool CanBuildItem(int index) override;
    bool PrepareSources() override;

private:
    int SmallestSourceCount() const;

    struct SSource
    {
        std::string id;
        DataModel::IConstCollection* collection;
    };
    class CChangingListener : public Core::TIArgNotify<int>
    {
    public:
        explicit CChangingListener(CForEachSkinCollection& owner) : m_owner(owner) {}
        void Notify(int count) override { m_owner.OnSourceCountChanging(count); }

    private:
        CForEachSkinCollection& m_owner;
    };
    // Calls one of the owner's functions.
    class COwnerListener : public Core::INotify
    {
    public:
        using FCall = void (CForEachSkinCollection::*)();
        COwnerListener(CForEachSkinCollection& owner, FCall call) : m_owner(owner), m_call(call) {}
        void Notify() override { (m_owner.*m_call)(); }

    private:
        CForEachSkinCollection& m_owner;
        FCall m_call;
    };

    void OnSourceCountChanging(int count);
    void OnSourceFilledAgain();

    std::vector<SSource> m_sources;
    CChangingListener m_changingListener{*this};
    COwnerListener m_changedListener{*this, &CForEachSkinCollection::Recount};
    // Its limit is being read, through a ring of FOREACHs.
    mutable bool m_limiting = false;
    COwnerListener m_filledAgainListener{*this, &CForEachSkinCollection::OnSourceFilledAgain};
};

} // namespace Orrin::AppEngine
