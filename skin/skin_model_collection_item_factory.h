// Turns the recorded content of a COLLECTION or FOREACH element of a model
// file into items: each item replays the content, with its own item
// variables, through a fresh parser and model-element factory into a model
// of its own, whose objects the target model then sees. An item's messages
// stay in its own log: only the result tells of a failure. The items of one
// update share one budget (the load's while it runs).
//
// Items build items of their own collections; builds nested deeper than
// kMaxNesting are refused, so that content that uses itself ends.
#pragma once

#include <memory>
#include <vector>

#include "core/files/message_log.h"
#include "skin/action_factory_entry.h"
#include "skin/collection_slots.h"
#include "skin/collection_update_budget.h"
#include "skin/parsed_template.h"
#include "skin/skin_collection_item_factory.h"
#include "skin/skin_parser_context.h"

namespace Orrin::AppEngine {

class CSkinModelCollectionItem;

class CSkinModelCollectionItemFactory : public ISkinCollectionItemFactory
{
public:
    static constexpr int kMaxNesting = 16;

    // Takes the content and the context (may be null) over; clones the
    // action factories. The log (not owned, may be null) is the one of the
    // build that made the factory: it hears of refused nesting. `construct`
    // (COLLECTION or FOREACH, a literal) is named in the items' refusals.
    CSkinModelCollectionItemFactory(ISkinModel& target, const char* construct, IParsedTemplate* content,
                                    CSkinParserContext* context, const CActionFactoryMap& actionFactories,
                                    Core::IMessageLog* log);
    CSkinModelCollectionItemFactory(const CSkinModelCollectionItemFactory&) = delete;
    CSkinModelCollectionItemFactory& operator=(const CSkinModelCollectionItemFactory&) = delete;
    // The items belong to the collection, which removed them before.
    ~CSkinModelCollectionItemFactory() override;

    int GetCount() const override { return m_items.GetCount(); }
    int GetFilledCount() const override { return m_items.GetFilledCount(); }
    void BeginUpdate() override { m_budget.Begin(); }
    void Grow(int delta) override;
    bool CreateItem(int index, const char* name, const Containers::IConstNamedAttributes& attributes) override;
    bool CreatePrototype(int index, const char* name, const Containers::IConstNamedAttributes& attributes) override;
    DataModel::ICollectionItem* DetachItem(int index) override;
    DataModel::ICollectionItem* GetItem(int index) override;
    void Shrink(int delta) override;
    // The budget's refusal stays with the items, as their messages do,
    // unless a collection of the skin's face shares the update and reports it.
    void EndUpdate(bool) override { m_budget.EndQuietly(); }
    ISkinModel* GetTargetModel() override { return &m_target; }

private:
    bool Build(int index, const char* name, const Containers::IConstNamedAttributes& attributes, bool prototype);

    TCollectionSlots<DataModel::ICollectionItem> m_items;
    ISkinModel& m_target;
    const char* m_construct;
    std::unique_ptr<IParsedTemplate> m_content;
    std::unique_ptr<CSkinParserContext> m_context;
    CActionFactoryMap m_actionFactories;
    Core::IMessageLog* m_log;
    CCollectionUpdateBudget m_budget;
};

} // namespace Orrin::AppEngine
