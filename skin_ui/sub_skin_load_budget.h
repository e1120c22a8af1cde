// CSubSkinLoadBudget: the sub-skin loads one skin load may make, shared by
// every sub-skin inside that skin, however deeply nested.
//
// A bound per sub-skin is not enough: pages that swap through their own
// element at each of n nested levels multiply the loads of every level, and
// two elements that show the skin around them again double them at each one.
// A run begins with the first load that starts while no other load of the
// tree runs (the top-level skin's load, from its declaration pass through its
// post-open commands, or a later load of one sub-skin), and ends with it; each
// run has kMaxLoads loads, declaration passes counted, and one skin load
// budget (CSkinLoadBudget) that every parse of the run charges. The first
// refusal of a run leaves one warning, which names the source refused and the
// one that spent most of the budget.
//
// GUI thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/files/message_log.h"
#include "skin/skin_load_budget.h"

namespace Orrin::AppEngine {

class CSubSkinLoadBudget
{
public:
    static constexpr size_t kMaxLoads = CSkinLoadBudget::kMaxSubSkinLoads;

    explicit CSubSkinLoadBudget(Core::IMessageLog* log = nullptr)
        : m_log(log), m_load(std::make_shared<CSkinLoadBudget>(log))
    {
    }

    // The budget of the run's skin load, for every parser of the run.
    const std::shared_ptr<CSkinLoadBudget>& GetLoadBudget() const { return m_load; }

    // Marks a load of the tree as running for its lifetime.
    class CRun
    {
    public:
        explicit CRun(CSubSkinLoadBudget* budget) : m_budget(budget)
        {
            if (m_budget != nullptr && m_budget->m_running++ == 0)
                m_budget->Restart();
        }
        ~CRun()
        {
            if (m_budget != nullptr && --m_budget->m_running == 0)
                m_budget->m_load->Close();
        }
        CRun(const CRun&) = delete;
        CRun& operator=(const CRun&) = delete;

    private:
        CSubSkinLoadBudget* m_budget;
    };

    // Counts one load of `source`; false once the run has made kMaxLoads.
    bool Take(const std::string& source)
    {
        if (m_loads < kMaxLoads)
        {
            ++m_loads;
            ++m_loadsOf[source];
            return true;
        }
        if (!m_refused)
        {
            m_refused = true;
            const auto most = std::max_element(m_loadsOf.begin(), m_loadsOf.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            m_warning = "Sub-skin loading stopped: one skin load made " + std::to_string(kMaxLoads) +
                        " sub-skin loads, " + std::to_string(most->second) + " of them of '" + most->first +
                        "'; '" + source + "' and every later sub-skin load are refused.";
        }
        return false;
    }

    // The warning of the run's first refusal, once.
    std::string TakeWarning() { return std::exchange(m_warning, std::string()); }

private:
    void Restart()
    {
        m_loads = 0;
        m_loadsOf.clear();
        m_refused = false;
        m_warning.clear();
        m_load = std::make_shared<CSkinLoadBudget>(m_log);
    }

    Core::IMessageLog* m_log;
    std::shared_ptr<CSkinLoadBudget> m_load;
    size_t m_running = 0;
    size_t m_loads = 0;
    std::map<std::string, size_t> m_loadsOf;
    bool m_refused = false;
    std::string m_warning;
};

} // namespace Orrin::AppEngine
