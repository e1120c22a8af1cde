// CCollectionUpdateBudget: the budget the items of one collection update
// charge. Items built while the skin load runs charge the load's budget. An
// update made later (a script changing the count) is a load of its own, with
// one budget for every item it builds: with a budget per item, each of 65,536
// items could play the whole allowance.
//
// What one change sets off is one update: the FOREACHs that follow the
// collection, and the collections inside its items, build within the same
// budget (a cascade, one per thread). With a budget each, one count change
// followed by eight FOREACHs played the allowance nine times. The changes of
// one batch of work (a script run) share one budget too.
//
// One thread: the thread of the collections.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/files/mem_message_log.h"
#include "core/system/work_batch.h"
#include "skin/skin_load_budget.h"
#include "skin/skin_parser_context.h"

namespace Orrin::AppEngine {

class CCollectionUpdateBudget
{
public:
    CCollectionUpdateBudget() = default;
    // A collection that goes mid-update leaves the cascade.
    ~CCollectionUpdateBudget()
    {
        while (m_updates != 0)
            EndQuietly();
    }
    CCollectionUpdateBudget(const CCollectionUpdateBudget&) = delete;
    CCollectionUpdateBudget& operator=(const CCollectionUpdateBudget&) = delete;

    // Brackets what one change sets off on this thread: updates begun inside
    // share its budget.
    class CCascade
    {
    public:
        CCascade() { Enter(); }
        ~CCascade() { Leave(); }
        CCascade(const CCascade&) = delete;
        CCascade& operator=(const CCascade&) = delete;
    };

    // Runs `load`, a skin load, as one change whose items' messages go to
    // `log`, the load's own, and are said in the load's box: a box for each
    // collection came before it.
    template <typename F>
    static auto RunLoad(Core::IMessageLog& log, F&& load)
    {
        const uint32_t from = State().log.GetCount();
        const CCascade cascade;
        auto result = [&] {
            struct SCounted
            {
                SCounted() { ++State().loads; }
                ~SCounted() { --State().loads; }
            } counted;
            return load();
        }();
        // Only what this load told: a load inside a change leaves the
        // change's own to it.
        CoreUtilities::CMemMessageLog& told = State().log;
        CoreUtilities::CMemMessageLog kept;
        for (uint32_t i = 0; i < told.GetCount(); ++i)
            Copy(told.GetMessage(static_cast<int>(i)), i < from ? static_cast<Core::IMessageLog&>(kept) : log);
        told.Clear();
        Copy(kept, told);
        return result;
    }

    // Brackets one update of this collection's items; an update begun inside
    // another joins it.
    void Begin()
    {
        ++m_updates;
        Enter();
    }
    bool IsUpdating() const { return m_updates != 0; }

    // Shows the messages of what one change set off.
    using FReport = void (*)(CoreUtilities::CMemMessageLog& messages);

    // Ends an update; when the cascade's outermost ends, `report` is handed
    // its messages not reported yet, all at once: reported as each
    // collection's outermost update ended, the collections nested in failing
    // items and the FOREACHs that follow showed a box each.
    void End(FReport report)
    {
        if (m_updates == 0)
            return;
        --m_updates;
        State().report = report;
        Leave();
    }
    // Adds an item's messages to those the cascade reports, said with the
    // others.
    void Tell(const CoreUtilities::CMemMessageLog& messages) { Copy(messages, State().log); }
    // Ends an update leaving its messages to a collection that reports them.
    void EndQuietly()
    {
        if (m_updates == 0)
            return;
        --m_updates;
        Leave();
    }

    // Brackets the part of a load that only builds collections' items, once
    // everything else is built: within it what waits for a change's end
    // waits for the bracket's end instead (it runs then).
    // Inside a change, what waits waits for the change.
    class CItemsOnly
    {
    public:
        CItemsOnly() : m_active(State().depth == State().loads)
        {
            State().itemsOnly += m_active ? 1 : 0;
            Enter();
        }
        ~CItemsOnly()
        {
            if (m_active)
            {
                RunAtChangeEnd();
                --State().itemsOnly;
            }
            Leave();
        }
        CItemsOnly(const CItemsOnly&) = delete;
        CItemsOnly& operator=(const CItemsOnly&) = delete;

    private:
        bool m_active;
    };
    static bool InItemsOnly() { return State().itemsOnly != 0; }

    // Whether a change (a cascade) is open on this thread.
    static bool InChange() { return State().depth != 0; }
    // Runs `call` once when the change open on this thread ends, before its
    // messages are said; false when there is no change, or no room (up to
    // kMaxAtChangeEnd different calls).
    static bool CallAtChangeEnd(void (*call)())
    {
        SState& state = State();
        if (state.depth == 0)
            return false;
        const auto end = state.atChangeEnd.begin() + static_cast<std::ptrdiff_t>(state.atChangeEndCount);
        if (std::find(state.atChangeEnd.begin(), end, call) != end)
            return true;
        if (state.atChangeEndCount == kMaxAtChangeEnd)
            return false;
        state.atChangeEnd[state.atChangeEndCount++] = call;
        return true;
    }
    static constexpr size_t kMaxAtChangeEnd = 4;
    // Runs now what waits for the change's end, as if it ended here.
    static void CallChangeEndCallsNow() { RunAtChangeEnd(); }

    // The skin load running for the collection of `context`, if any.
    static std::shared_ptr<CSkinLoadBudget> RunningLoad(const CSkinParserContext* context)
    {
        if (context != nullptr)
            if (std::shared_ptr<CSkinLoadBudget> load = context->budget.lock(); load != nullptr && !load->IsClosed())
                return load;
        return nullptr;
    }

    // The budget an item built now charges: the running load's, else the
    // cascade's. Outside an update each item has its own.
    std::shared_ptr<CSkinLoadBudget> For(const CSkinParserContext* context)
    {
        if (std::shared_ptr<CSkinLoadBudget> load = RunningLoad(context))
            return load;
        SState& state = State();
        if (state.depth == 0)
            return std::make_shared<CSkinLoadBudget>();
        if (state.budget == nullptr)
        {
            state.budget = std::make_shared<CSkinLoadBudget>(&state.log);
            state.batch = Core::CWorkBatch::GetEndedCount();
        }
        return state.budget;
    }

    // The budget for an item built now, with the item's build taken from
    // it; null when the item does not fit and is to stay empty. A refusal
    // names `construct`, the element whose items these are. Once the budget
    // has refused elements it plays none, and an item built then would be
    // empty: it is refused too.
    std::shared_ptr<CSkinLoadBudget> TakeItem(const CSkinParserContext* context, const char* construct)
    {
        std::shared_ptr<CSkinLoadBudget> budget = For(context);
        return !budget->IsRefused(CSkinLoadBudget::EKind::kElementsPlayed) &&
                       budget->Take(CSkinLoadBudget::EKind::kElementsPlayed, CSkinLoadBudget::kElementsPerItemBuilt,
                                    construct)
                   ? budget
                   : nullptr;
    }
    // Whether an item's build passed the elements allowance: the item lacks
    // what was refused, and goes (a FOREACH over it referred to objects it
    // never made).
    static bool CutShort(const CSkinLoadBudget& budget)
    {
        return budget.IsRefused(CSkinLoadBudget::EKind::kElementsPlayed);
    }

private:
    struct SState
    {
        size_t depth = 0;
        std::shared_ptr<CSkinLoadBudget> budget;
        CoreUtilities::CMemMessageLog log;
        // The batch the budget was made in.
        uint64_t batch = 0;
        // Who shows the messages when the cascade ends; null: nobody.
        FReport report = nullptr;
        // What runs when the cascade ends.
        std::array<void (*)(), kMaxAtChangeEnd> atChangeEnd{};
        size_t atChangeEndCount = 0;
        size_t itemsOnly = 0;
        // Cascades that are loads (RunLoad), not changes.
        size_t loads = 0;
    };
    static SState& State()
    {
        thread_local SState state;
        return state;
    }
    // A budget kept from a batch that has ended since is stale when the next
    // change starts; never within one, where a script run that a listener
    // starts (a batch of its own) ends while the change goes on.
    static void Enter()
    {
        SState& state = State();
        if (state.depth++ == 0 && state.budget != nullptr && state.batch != Core::CWorkBatch::GetEndedCount())
            Reset(state);
    }
    static void Leave()
    {
        SState& state = State();
        if (--state.depth != 0)
            return;
        RunAtChangeEnd();
        // Inside a batch the budget stays for the batch's later changes, and
        // their messages are said together when it ends: a script run of
        // 100,000 changes of a failing item showed thousands of boxes.
        if (Core::CWorkBatch::IsOpen())
        {
            if (state.log.GetCount() != 0)
                Core::CWorkBatch::CallAtEnd(&ReportPending);
            return;
        }
        Reset(state);
        ReportPending();
    }
    static void RunAtChangeEnd()
    {
        SState& state = State();
        // Taken out first: a call may start and end a change of its own.
        const std::array<void (*)(), kMaxAtChangeEnd> calls = state.atChangeEnd;
        const size_t count = std::exchange(state.atChangeEndCount, 0);
        for (size_t i = 0; i < count; ++i)
            calls[i]();
    }
    static void ReportPending()
    {
        SState& state = State();
        // A batch that ends inside a change leaves them to the change.
        if (state.depth != 0)
            return;
        // Taken out first: what the report does may start a change.
        const FReport report = std::exchange(state.report, nullptr);
        CoreUtilities::CMemMessageLog messages;
        if (report != nullptr)
            Copy(state.log, messages);
        state.log.Clear();
        if (messages.GetCount() != 0)
            report(messages);
    }
    static void Copy(const CoreUtilities::CMemMessageLog::CMessage& message, Core::IMessageLog& to)
    {
        to.LogMessage(message.type, message.text.GetString(), 0);
    }
    static void Copy(const CoreUtilities::CMemMessageLog& from, Core::IMessageLog& to)
    {
        for (int i = 0; i < static_cast<int>(from.GetCount()); ++i)
            Copy(from.GetMessage(i), to);
    }
    static void Reset(SState& state) { state.budget.reset(); }

    size_t m_updates = 0;
};

} // namespace Orrin::AppEngine
