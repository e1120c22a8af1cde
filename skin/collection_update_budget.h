// CCollectionUpdateBudget: the budget the items of one collection update
// charge. Items built while the skin load runs charge the load's budget. An
// update made later (a script changing the count) is a load of its own, with
// one budget for every item it builds: with a budget per item, each of 65,536
// items could play the whole allowance.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "core/files/mem_message_log.h"
#include "skin/skin_load_budget.h"
#include "skin/skin_parser_context.h"

namespace Orrin::AppEngine {

class CCollectionUpdateBudget
{
public:
    // Brackets one update; an update begun inside another joins it.
    void Begin() { ++m_updates; }
    bool IsUpdating() const { return m_updates != 0; }

    // Ends an update; when the outermost ends, `report` is handed the log of
    // its own budget if that refused anything.
    template <typename Report>
    void End(Report&& report)
    {
        if (m_updates == 0 || --m_updates != 0)
            return;
        if (m_own != nullptr && m_log.GetCount() != 0)
            report(m_log);
        m_own.reset();
        m_log.Clear();
    }

    // The budget an item built now charges: the running load's, else the
    // update's own. Outside an update each item has its own.
    std::shared_ptr<CSkinLoadBudget> For(const CSkinParserContext* context)
    {
        if (context != nullptr)
            if (std::shared_ptr<CSkinLoadBudget> load = context->budget.lock(); load != nullptr && !load->IsClosed())
                return load;
        if (m_updates == 0)
            return std::make_shared<CSkinLoadBudget>();
        if (m_own == nullptr)
            m_own = std::make_shared<CSkinLoadBudget>(&m_log);
        return m_own;
    }

    // The budget for an item built now, with the item's build taken from
    // it; null when the item does not fit and is to stay empty. A refusal
    // names `construct`, the element whose items these are.
    std::shared_ptr<CSkinLoadBudget> TakeItem(const CSkinParserContext* context, const char* construct)
    {
        std::shared_ptr<CSkinLoadBudget> budget = For(context);
        return budget->Take(CSkinLoadBudget::EKind::kElementsPlayed, CSkinLoadBudget::kElementsPerItemBuilt,
                            construct)
                   ? budget
                   : nullptr;
    }

private:
    size_t m_updates = 0;
    std::shared_ptr<CSkinLoadBudget> m_own;
    CoreUtilities::CMemMessageLog m_log;
};

} // namespace Orrin::AppEngine
