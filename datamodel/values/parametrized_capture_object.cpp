/*
 * Runs the notifications of formula objects as a flat loop per thread instead of nested calls. The
 * outermost Changed opens a change, gives its member a turn and then drains the queue; calls made
 * meanwhile from listeners only add to that queue. The file also instantiates the three kinds of
 * formula object.
 */
#include "datamodel/values/parametrized_capture_object.h"

#include <algorithm>
#include <deque>

namespace Orrin::DataModel::Objects {

namespace FormulaDetail {

namespace {

struct SChange
{
    bool running = false;
    uint64_t number = 0;
    std::deque<CChangeTurns::CMember*> waiting;
};

thread_local SChange t_change;

} // namespace

void CChangeTurns::Changed(CMember& member)
{
    SChange& change = t_change;
    if (change.running)
    {
        // A turn count from an earlier change is stale; Turn resets it later, so here it is
        // ignored.
        const bool turnsLeft = member.m_change != change.number || member.m_turns < kMaxTurnsPerChange;
        if (!member.m_waiting && turnsLeft)
        {
            member.m_waiting = true;
            change.waiting.push_back(&member);
        }
        return;
    }
    change.running = true;
    // Raised before the first turn, so a new member's 0 does not match the first change.
    ++change.number;
    // Also when a listener unwinds: the next change starts afresh.
    struct SEnd
    {
        SChange& change;
        ~SEnd()
        {
            // A flag left set would keep its member from ever being queued again.
            for (CMember* waiting : change.waiting)
                waiting->m_waiting = false;
            change.waiting.clear();
            change.running = false;
        }
    } end{change};
    Turn(member);
    while (!change.waiting.empty())
    {
        CMember* next = change.waiting.front();
        change.waiting.pop_front();
        // Cleared before the turn, so that the member can be queued again by its own listeners.
        next->m_waiting = false;
        Turn(*next);
    }
}

void CChangeTurns::Turn(CMember& member)
{
    if (member.m_change != t_change.number)
    {
        member.m_change = t_change.number;
        member.m_turns = 0;
    }
    ++member.m_turns;
    member.TakeTurn();
}

void CChangeTurns::Forget(CMember& member)
{
    if (!member.m_waiting)
        return;
    auto& waiting = t_change.waiting;
    // A destroyed member must leave the queue, or the loop in Changed would call it.
    waiting.erase(std::find(waiting.begin(), waiting.end(), &member));
}

} // namespace FormulaDetail

template class TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                                          TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
template class TParametrizedCaptureObject<Math::IFunction, CCaptureCurve,
                                          TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
template class TParametrizedCaptureObject<Math::IBinaryFunction, CCaptureSurface,
                                          TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

} // namespace Orrin::DataModel::Objects
