/*
 * Folds the events of a group's members into the group's own and passes gestures down to them. A
 * change of the dictionary, made through the group or directly, reaches OnMemberAdded or
 * OnMemberRemoved, which attach or detach the shared listeners and correct the capturing count.
 * ForwardCapture only calls the members; the begin and end events they raise in answer move
 * m_capturingMembers. Cycles are met twice: AddMember searches for them beforehand, and a
 * per-thread list of active walks stops those that exist anyway.
 */
#include "datamodel/objects/objects_group.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Orrin::DataModel {

namespace {

template <typename I>
I* MemberOf(Runtime::IDynamicObject& object)
{
    return static_cast<I*>(object.GetMember(Runtime::GetInterfaceGUID<I>()));
}

const IConstObjectsGroup* GroupOf(const Runtime::IDynamicObject& object)
{
    return static_cast<const IConstObjectsGroup*>(
        object.GetConstMember(Runtime::GetInterfaceGUID<IConstObjectsGroup>()));
}

// The groups each kind of walk is inside on this thread, innermost last.
std::vector<std::pair<const IConstObjectsGroup*, CObjectsGroupWalk::EKind>>& ActiveWalks()
{
    // One list per thread keeps walks on different threads from seeing each other and needs no
    // lock.
    thread_local std::vector<std::pair<const IConstObjectsGroup*, CObjectsGroupWalk::EKind>> walks;
    return walks;
}

// Whether `object` is `group` or a group holding it, at any depth.
bool HoldsGroup(const Runtime::IDynamicObject& object, const IConstObjectsGroup& group)
{
    // Depth first over the groups below `object`; each is looked into once, so
    // groups that already hold each other end the search too.
    std::vector<const IConstObjectsGroup*> pending;
    std::vector<const IConstObjectsGroup*> seen;
    if (const IConstObjectsGroup* start = GroupOf(object))
        pending.push_back(start);
    while (!pending.empty())
    {
        const IConstObjectsGroup* current = pending.back();
        pending.pop_back();
        if (current == &group)
            return true;
        // If A holds B and C, and both hold D, D is pushed twice and its second turn ends here.
        if (std::find(seen.begin(), seen.end(), current) != seen.end())
            continue;
        seen.push_back(current);
        const std::unique_ptr<Containers::IConstIterator<Runtime::IDynamicObject>> members(
            current->GetConstMembers().NewConstIterator());
        if (!members)
            continue;
        for (members->First(); !members->IsEnd(); members->Next())
            if (const IConstObjectsGroup* inner = GroupOf(members->GetItem()))
                pending.push_back(inner);
    }
    return false;
}

} // namespace

CObjectsGroupWalk::CObjectsGroupWalk(const IConstObjectsGroup& group, EKind kind)
{
    auto& walks = ActiveWalks();
    const std::pair<const IConstObjectsGroup*, EKind> walk(&group, kind);
    // Only the first guard for a group and kind adds an entry; a re-entered one adds none and so
    // must pop none.
    m_reentered = std::find(walks.begin(), walks.end(), walk) != walks.end();
    if (!m_reentered)
        walks.push_back(walk);
}

CObjectsGroupWalk::~CObjectsGroupWalk()
{
    // Walks nest, so the innermost one ends first.
    if (!m_reentered)
        ActiveWalks().pop_back();
}

CObjectsGroup::CObjectsGroup()
{
    m_members.GetAddedEventProvider().AttachListener(&m_memberAddedCommand);
    m_members.GetRemovedEventProvider().AttachListener(&m_memberRemovedCommand);
}

CObjectsGroup::~CObjectsGroup()
{
    // Must come before the removed listener is detached: OnMemberRemoved takes the group's
    // commands off members that outlive it.
    Disconnect();
    m_members.GetAddedEventProvider().RemoveListener(&m_memberAddedCommand);
    m_members.GetRemovedEventProvider().RemoveListener(&m_memberRemovedCommand);
}

void CObjectsGroup::Disconnect()
{
    m_members.Clear();
}

bool CObjectsGroup::AddMember(const char* name, Runtime::IDynamicObject* object)
{
    // If A holds B, adding A to B is refused: the search starts at A and finds B below it.
    if (!object || HoldsGroup(*object, *this))
        return false;
    return m_members.Add(name, object, false);
}

void CObjectsGroup::RemoveMember(const char* name)
{
    m_members.Remove(name);
}

void CObjectsGroup::OnMemberAdded(Entry& entry)
{
    if (!entry.object)
        return;
    if (auto* events = MemberOf<Core::IValueChangedEventProvider>(*entry.object))
        events->GetValueChangedEvent().AttachListener(&m_memberValueChangedCommand);
    if (auto* capture = MemberOf<Core::IConstCapture>(*entry.object))
    {
        capture->GetBeginCaptureEvent().AttachListener(&m_memberBeginCaptureCommand);
        capture->GetEndCaptureEvent().AttachListener(&m_memberEndCaptureCommand);
        // This member's begin event came before the listener was attached. Uncounted, its later
        // end would take the count from 0 to -1.
        if (capture->IsCapturing())
            OnMemberBeginCapture();
    }
}

void CObjectsGroup::OnMemberRemoved(Entry& entry)
{
    if (!entry.object)
        return;
    if (auto* events = MemberOf<Core::IValueChangedEventProvider>(*entry.object))
        events->GetValueChangedEvent().RemoveListener(&m_memberValueChangedCommand);
    if (auto* capture = MemberOf<Core::IConstCapture>(*entry.object))
    {
        capture->GetBeginCaptureEvent().RemoveListener(&m_memberBeginCaptureCommand);
        capture->GetEndCaptureEvent().RemoveListener(&m_memberEndCaptureCommand);
        // Its end event will no longer reach the group, so it is counted out now; otherwise the
        // group would stay capturing.
        if (capture->IsCapturing())
            OnMemberEndCapture();
    }
}

void CObjectsGroup::OnMemberBeginCapture()
{
    // Tests the old count: 0 to 1 notifies, 1 to 2 is silent. Listeners already see IsCapturing as
    // true.
    if (m_capturingMembers++ == 0)
        m_beginCaptureEvent.Notify();
}

void CObjectsGroup::OnMemberEndCapture()
{
    // With two members capturing, the first end (2 to 1) is silent and the second (1 to 0)
    // notifies.
    if (m_capturingMembers-- == 1)
        m_endCaptureEvent.Notify();
}

void CObjectsGroup::ForwardCapture(void (Core::ICapture::*gesture)())
{
    // Lives until the loop is done, so a member group that leads back here returns at once.
    const CObjectsGroupWalk walk(*this, CObjectsGroupWalk::kCapture);
    if (walk.IsReentered())
        return;
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> members(m_members.NewIterator());
    for (members->First(); !members->IsEnd(); members->Next())
        if (auto* capture = MemberOf<Core::ICapture>(members->GetItem()))
            (capture->*gesture)();
}

void CObjectsGroup::BeginCapture()
{
    ForwardCapture(&Core::ICapture::BeginCapture);
}

void CObjectsGroup::EndCapture()
{
    ForwardCapture(&Core::ICapture::EndCapture);
}

} // namespace Orrin::DataModel
