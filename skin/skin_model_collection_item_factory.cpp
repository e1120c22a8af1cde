/*
 * Builds collection items by replaying recorded content through a parser and a CSkinModelFactory
 * made for that one item. CreateItem and CreatePrototype both end in Build, which charges the
 * update's budget, puts the new item in its slot, counts the nesting and then fills the item's
 * model. A slot must exist before it is built into, so Grow comes first. The nesting count belongs
 * to the thread, not to a factory, because an item's content may hold collections with factories
 * of their own.
 */
#include "skin/skin_model_collection_item_factory.h"

#include <cstring>

#include "core/files/mem_message_log.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "skin/skin_model_collection_item.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

namespace {

// Item builds in progress on this thread, and the log of the outermost one.
struct SNesting
{
    int depth = 0;
    Core::IMessageLog* outerLog = nullptr;
    // Limits the refusals under one outermost build to a single message.
    bool reported = false;
};
thread_local SNesting t_nesting;

// Counts one build for its own lifetime, so every return path of Build lowers the depth again. The
// log is dropped with the outermost scope because it is not owned and may be gone afterwards.
class CNestingScope
{
public:
    explicit CNestingScope(Core::IMessageLog* log)
    {
        if (t_nesting.depth++ == 0)
        {
            t_nesting.outerLog = log;
            t_nesting.reported = false;
        }
    }
    ~CNestingScope()
    {
        if (--t_nesting.depth == 0)
            t_nesting.outerLog = nullptr;
    }
    CNestingScope(const CNestingScope&) = delete;
    CNestingScope& operator=(const CNestingScope&) = delete;
};

} // namespace

CSkinModelCollectionItemFactory::CSkinModelCollectionItemFactory(ISkinModel& target, const char* construct,
                                                                 IParsedTemplate* content,
                                                                 CSkinParserContext* context,
                                                                 const CActionFactoryMap& actionFactories,
                                                                 Core::IMessageLog* log)
    : m_target(target), m_construct(construct), m_content(content), m_context(context), m_actionFactories(actionFactories), m_log(log)
{
}

CSkinModelCollectionItemFactory::~CSkinModelCollectionItemFactory() = default;

void CSkinModelCollectionItemFactory::Grow(int delta)
{
    m_items.Grow(delta);
}

void CSkinModelCollectionItemFactory::Shrink(int delta)
{
    m_items.Shrink(delta);
}

DataModel::ICollectionItem* CSkinModelCollectionItemFactory::DetachItem(int index)
{
    return m_items.Take(index);
}

DataModel::ICollectionItem* CSkinModelCollectionItemFactory::GetItem(int index)
{
    return m_items.Get(index);
}

bool CSkinModelCollectionItemFactory::CreateItem(int index, const char* name,
                                                 const Containers::IConstNamedAttributes& attributes)
{
    return Build(index, name, attributes, false);
}

// Build treats a prototype differently in three ways: StartModel is told of it, a budget cut short
// does not discard it, and its errors are copied to m_log.
bool CSkinModelCollectionItemFactory::CreatePrototype(int index, const char* name,
                                                      const Containers::IConstNamedAttributes& attributes)
{
    return Build(index, name, attributes, true);
}

bool CSkinModelCollectionItemFactory::Build(int index, const char* name,
                                            const Containers::IConstNamedAttributes& attributes, bool prototype)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Past the budget the slot stays empty: the refusal is a warning.
    std::shared_ptr<CSkinLoadBudget> budget = m_budget.TakeItem(m_context.get(), m_construct);
    if (budget == nullptr)
    {
        // The old item goes too, and the result is still true, so running out of budget does not
        // count as a failed build.
        delete m_items.Take(index);
        return true;
    }
    auto* item = new CSkinModelCollectionItem(m_target, name);
    // The slot owns the item from here on, so a refused or failed build below returns false but
    // leaves the item in place. Put hands back the previous occupant, which is deleted.
    delete m_items.Put(index, item);

    const CNestingScope scope(m_log);
    // The scope has already counted this build: the outermost sees 1, the sixteenth 16, and the
    // seventeenth is refused.
    if (t_nesting.depth > kMaxNesting)
    {
        if (!t_nesting.reported && t_nesting.outerLog != nullptr)
        {
            // The collection's identifier is the item name without its index.
            const char* bracket = std::strrchr(name, '[');
            Core::CCharString text;
            if (bracket != nullptr)
                text.AppendChars(name, static_cast<int>(bracket - name));
            else
                text.Set(name);
            text.Append(": collection items nested more than 16 levels deep, not built.");
            t_nesting.outerLog->LogMessage(Core::IMessageLog::kError, text, 0);
        }
        t_nesting.reported = true;
        return false;
    }

    CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    if (m_context)
        parser.ImportContext(*m_context);
    // The parser takes the budget over in the next line; this copy lets CutShort be asked after
    // the replay.
    const std::shared_ptr<const CSkinLoadBudget> charged = budget;
    parser.UseLoadBudget(std::move(budget));
    // Lookups of the item's content search the target's dictionary: their
    // messages belong to the item too.
    CAppObjectsDictionary* targetObjects = m_target.GetAllObjects();
    Core::IMessageLog* const targetLog = targetObjects != nullptr ? targetObjects->SetLog(&log) : nullptr;
    bool result = true;
    {
        // Leaves the item's model before the item may go.
        CSkinModelFactory factory(&log, &parser, &item->GetModel(), &m_target);
        m_actionFactories.CopyCustomActionFactoriesTo(factory);
        const Containers::CNamedAttributes none;
        // The content has no MODEL element of its own, so StartModel and EndModel are called
        // directly around it.
        result = factory.StartModel(none, prototype);
        if (m_content)
            parser.PlayContent(*m_content, attributes, m_construct);
        // EndModel stands first so that it runs even when StartModel failed.
        result = factory.EndModel() && result;
    }
    // The dictionary must let go of the local log before this method returns.
    if (targetObjects != nullptr)
        targetObjects->SetLog(targetLog);
    if (!prototype && CCollectionUpdateBudget::CutShort(*charged))
    {
        delete m_items.Take(index);
        return true;
    }
    const bool built = result && log.GetCountOfType(Core::IMessageLog::kError) == 0;
    // A prototype that fails fails the load: its errors say why. The errors of
    // items built later stay with them.
    if (prototype && !built && m_log != nullptr)
        for (int i = 0; i < static_cast<int>(log.GetCount()); ++i)
            if (log.GetMessage(i).type == Core::IMessageLog::kError)
                m_log->LogMessage(Core::IMessageLog::kError, log.GetMessage(i).text, 0);
    return built;
}

} // namespace Orrin::AppEngine
