#include "skin_ui/skin_ui_collection_item.h"

#include <utility>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "gui/layout/layout_cell.h"
#include "skin/skin_loading_messages.h"
#include "skin/skin_model_mt_exposure.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {

CSkinUICollectionItem::CSkinUICollectionItem(ISkinUI& parent, const char* name)
    : m_data(nullptr, nullptr, &parent, nullptr, nullptr), m_parent(parent)
{
    m_data.GetModel().SetName(name);
    m_parent.AddCaptureObject(&m_data);
}

CSkinUICollectionItem::~CSkinUICollectionItem()
{
    Disconnect();
}

void CSkinUICollectionItem::Disconnect()
{
    if (!m_connected)
        return;
    m_connected = false;
    // One at a time: each end may change what else is open.
    for (int guard = m_data.GetCaptureCount(); m_data.IsCapturing() && guard > 0; --guard)
        m_data.EndCapture();
    m_parent.RemoveCaptureObject(&m_data);
    // The item's own links need not follow its objects out.
    m_data.GetModel().SetLinksFollowedBy(nullptr);
    RemoveSkinModelObjects(m_parent.GetSkinModel(), m_data.GetModel());
    m_data.Disconnect();
}

Runtime::IDynamicObject* CSkinUICollectionItem::FindObject(const char* name)
{
    Core::CCharString id(m_data.GetModel().GetName());
    id.Append(".");
    id.Append(name);
    CAppObjectsDictionary* objects = m_data.GetModel().GetAllObjects();
    return objects != nullptr ? objects->FindObject(id) : nullptr;
}

CSkinUICollectionItemFactory::CSkinUICollectionItemFactory(ISkinUI& parent, const char* construct,
                                                           IParsedTemplate* content, const CElementContext& state,
                                                           CSkinParserContext* context,
                                                           const CActionFactoryMap& actionFactories,
                                                           GUI::IResourcesManager* resources)
    : m_parent(parent), m_construct(construct), m_content(content), m_resources(resources), m_context(context),
      m_actionFactories(actionFactories)
{
    m_states.push_back(state);
    m_place = std::make_unique<CCollectionPlace>(state);
    m_hold = std::make_unique<CCollectionLayoutHold>(state.layoutParent, *m_place);
}

CSkinUICollectionItemFactory::~CSkinUICollectionItemFactory() = default;

void CSkinUICollectionItemFactory::BeginUpdate()
{
    // The sub-skins of one update's items load in one run: each item's
    // post-open commands started a run, and with it a budget, of their own.
    if (!m_budget.IsUpdating() && m_subSkinBudget != nullptr)
        m_subSkinRun = std::make_unique<CSubSkinLoadBudget::CRun>(m_subSkinBudget.get());
    m_budget.Begin();
    m_hold->Begin();
}

void CSkinUICollectionItemFactory::EndUpdate(bool relayout)
{
    m_budget.End([](CoreUtilities::CMemMessageLog& log) { ShowSkinLoadingMessages(log, nullptr, true, false, nullptr); });
    if (!m_budget.IsUpdating())
        m_subSkinRun.reset();
    // While a load builds elements, what it builds after the element goes
    // to a container held no longer.
    m_hold->End(relayout, CCollectionUpdateBudget::RunningLoad(m_context.get()) == nullptr ||
                              CCollectionUpdateBudget::InItemsOnly());
}

void CSkinUICollectionItemFactory::Grow(int delta)
{
    // The states come as items are built: slots past the budget stay empty
    // and need none.
    m_items.Grow(delta);
}

void CSkinUICollectionItemFactory::Shrink(int delta)
{
    if (delta >= 0)
        return;
    m_items.Shrink(delta);
    // The state after the last item is where the next item goes.
    const size_t kept = static_cast<size_t>(m_items.GetFilledCount()) + 1;
    if (m_states.size() > kept)
        m_states.resize(kept);
}

DataModel::ICollectionItem* CSkinUICollectionItemFactory::DetachItem(int index)
{
    DataModel::ICollectionItem* item = m_items.Take(index);
    // The items left the container to this one update; an update that moved
    // none (a count crossing empty slots) walks none of its cells.
    if (item != nullptr)
        m_hold->NoteItemsMoved();
    return item;
}

DataModel::ICollectionItem* CSkinUICollectionItemFactory::GetItem(int index)
{
    return m_items.Get(index);
}

bool CSkinUICollectionItemFactory::CreateItem(int index, const char* name,
                                              const Containers::IConstNamedAttributes& attributes)
{
    return Build(index, name, attributes, false);
}

bool CSkinUICollectionItemFactory::CreatePrototype(int index, const char* name,
                                                   const Containers::IConstNamedAttributes& attributes)
{
    return Build(index, name, attributes, true);
}

bool CSkinUICollectionItemFactory::Build(int index, const char* name,
                                         const Containers::IConstNamedAttributes& attributes, bool prototype)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Past the budget the slot stays empty: the refusal is a warning, and an
    // item built empty still cost a model, a skin data and their listeners.
    std::shared_ptr<CSkinLoadBudget> budget = m_budget.TakeItem(m_context.get(), m_construct);
    if (budget == nullptr)
    {
        delete m_items.Take(index);
        return true;
    }
    // Each state is filled in when the item before it is built; after empty
    // slots, the last one filled stands for them.
    if (static_cast<size_t>(index) + 2 > m_states.size())
        m_states.resize(static_cast<size_t>(index) + 2, m_states.back());
    auto* item = new CSkinUICollectionItem(m_parent, name);
    delete m_items.Put(index, item);
    m_hold->NoteItemsMoved();

    const bool placed = m_place->IsKept();
    if (placed)
        m_place->Prepare(m_states[index]);

    CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    if (m_context)
        parser.ImportContext(*m_context);
    const std::shared_ptr<const CSkinLoadBudget> charged = budget;
    parser.UseLoadBudget(std::move(budget));
    // Lookups of the item's content search the parent's dictionary: their
    // messages belong to the item.
    CAppObjectsDictionary* parentObjects = m_parent.GetSkinModel().GetAllObjects();
    Core::IMessageLog* const parentLog = parentObjects != nullptr ? parentObjects->SetLog(&log) : nullptr;
    bool result = true;
    {
        CSkinUIElementsHandler handler(&log, &parser, &item->GetSkinData(), m_resources, &m_parent);
        if (m_subSkinBudget != nullptr)
            handler.SetSubSkinLoadBudget(m_subSkinBudget);
        m_actionFactories.CopyCustomActionFactoriesTo(handler.GetModelFactory());
        handler.RestoreContext(m_states[index]);
        if (placed)
            m_place->PlaceInTable();
        // EndUpdate updates the container and lays it out once, for every
        // item: each item walking it made building n items quadratic.
        handler.SetContainerUpdatedByCaller(true);
        const Containers::CNamedAttributes none;
        result = handler.StartModelPart(none, prototype);
        if (m_content)
            parser.PlayContent(*m_content, attributes, m_construct);
        result = handler.ExecutePostOpenCommands() && result;
        item->GetSkinData().SetOpen(true);
        handler.SaveContext(m_states[index + 1]);
    }
    // What the load builds after the element goes after its items.
    if (placed)
        m_place->Leave();
    if (parentObjects != nullptr)
        parentObjects->SetLog(parentLog);
    if (!prototype && CCollectionUpdateBudget::CutShort(*charged))
    {
        delete m_items.Take(index);
        return true;
    }

    // The messages of an update's items are shown in one box when the update
    // ends: a box each made one change of 4,000 failing items 4,000 boxes.
    const bool errors = log.GetCountOfType(Core::IMessageLog::kError) != 0;
    if (errors || (prototype && log.GetCountOfType(Core::IMessageLog::kWarning) != 0))
        m_budget.Tell(log);
    return result && !errors;
}

} // namespace Orrin::AppEngine
