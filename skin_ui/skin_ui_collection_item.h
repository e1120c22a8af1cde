// The user interface of the items of a COLLECTION or FOREACH written in a
// skin: each item is a sub-skin built from the element's recorded content by
// a handler of its own, laid out where the element stood (item i + 1 right
// after item i), and publishing its objects in the skin's model until it is
// disconnected.
//
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/text/char_string.h"
#include "datamodel/values/collection_item.h"
#include "skin/action_factory_entry.h"
#include "skin/collection_slots.h"
#include "skin/collection_update_budget.h"
#include "skin/parsed_template.h"
#include "skin/skin_collection_item_factory.h"
#include "skin/skin_parser_context.h"
#include "skin_ui/collection_layout_hold.h"
#include "skin_ui/collection_place.h"
#include "skin_ui/element_context.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/sub_skin_load_budget.h"

namespace Orrin::GUI {
class IResourcesManager;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class CSkinUICollectionItem : public DataModel::ICollectionItem
{
public:
    // The sub-skin takes the parent model's timers, invoker and property
    // value factory; its model is named `name`. The parent counts the
    // item's edit gestures as its own.
    CSkinUICollectionItem(ISkinUI& parent, const char* name);
    CSkinUICollectionItem(const CSkinUICollectionItem&) = delete;
    CSkinUICollectionItem& operator=(const CSkinUICollectionItem&) = delete;
    // Disconnects, then the sub-skin goes.
    ~CSkinUICollectionItem() override;

    // Ends the item's open gestures, lets the parent go, takes the item's
    // names out of the parent's model and disconnects the sub-skin (its
    // cells and widgets leave the layout). Once only.
    void Disconnect() override;
    // "<item name>.<name>" in the sub-skin's model.
    Runtime::IDynamicObject* FindObject(const char* name) override;

    CGUISkinData& GetSkinData() { return m_data; }

private:
    CGUISkinData m_data;
    ISkinUI& m_parent;
    bool m_connected = true;
};

class CSkinUICollectionItemFactory : public ISkinCollectionItemFactory
{
public:
    // Takes the content and the context (may be null) over and clones the
    // action factories; `state` is where the first item starts. Neither
    // the parent nor the resources are owned. `construct` (COLLECTION or
    // FOREACH, a literal) is named in the items' refusals.
    CSkinUICollectionItemFactory(ISkinUI& parent, const char* construct, IParsedTemplate* content,
                                 const CElementContext& state,
                                 CSkinParserContext* context, const CActionFactoryMap& actionFactories,
                                 GUI::IResourcesManager* resources);
    CSkinUICollectionItemFactory(const CSkinUICollectionItemFactory&) = delete;
    CSkinUICollectionItemFactory& operator=(const CSkinUICollectionItemFactory&) = delete;
    // The items belong to the collection, which removed them before; the
    // hidden cell leaves its row.
    ~CSkinUICollectionItemFactory() override;

    int GetCount() const override { return m_items.GetCount(); }
    int GetFilledCount() const override { return m_items.GetFilledCount(); }
    // The layout parent where the items go stops laying out until EndUpdate.
    void BeginUpdate() override;
    void Grow(int delta) override;
    bool CreateItem(int index, const char* name, const Containers::IConstNamedAttributes& attributes) override;
    bool CreatePrototype(int index, const char* name, const Containers::IConstNamedAttributes& attributes) override;
    DataModel::ICollectionItem* DetachItem(int index) override;
    DataModel::ICollectionItem* GetItem(int index) override;
    void Shrink(int delta) override;
    void EndUpdate(bool relayout) override;
    ISkinModel* GetTargetModel() override { return &m_parent.GetSkinModel(); }

    size_t GetLayoutStateCount() const { return m_states.size(); }
    // The sub-skin budget of the load that made the collection: items built
    // while it runs share it, later ones start a run of their own.
    void SetSubSkinLoadBudget(std::shared_ptr<CSubSkinLoadBudget> budget) { m_subSkinBudget = std::move(budget); }

private:
    bool Build(int index, const char* name, const Containers::IConstNamedAttributes& attributes, bool prototype);

    ISkinUI& m_parent;
    const char* m_construct;
    std::unique_ptr<IParsedTemplate> m_content;
    GUI::IResourcesManager* m_resources;
    std::unique_ptr<CSkinParserContext> m_context;
    CActionFactoryMap m_actionFactories;
    // State i is what item i starts from; one more than there are items.
    std::vector<CElementContext> m_states;
    // Where the element stands: the items go right before it.
    std::unique_ptr<CCollectionPlace> m_place;
    std::unique_ptr<CCollectionLayoutHold> m_hold;
    TCollectionSlots<CSkinUICollectionItem> m_items;
    std::shared_ptr<CSubSkinLoadBudget> m_subSkinBudget;
    CCollectionUpdateBudget m_budget;
    std::unique_ptr<CSubSkinLoadBudget::CRun> m_subSkinRun;
};

} // namespace Orrin::AppEngine
