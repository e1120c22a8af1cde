// Groups of named model objects that live elsewhere, handled as one object:
// an edit gesture begun on the group begins on every member, the group
// reports a value change whenever a member's value changes, it is capturing
// while any member is, and it is saved and restored as one nested object
// holding its members (objects_group_content_serializer.h).
//
// Members are dynamic objects, held and never deleted: their owner removes
// them (or destroys the group) before deleting them. A member takes part in
// events and gestures through the interfaces it offers: its value-changed
// event, its gesture events (IConstCapture) and its gesture (ICapture); one
// offering none is only listed. A group is itself a model object and can be a
// member of another group, but never of itself, directly or through other
// groups: AddMember refuses such a member, and since the members dictionary
// can be changed directly, the walks over members (gestures, saving,
// restoring, resetting) also skip a group they are already walking.
//
// The group reports one gesture from the first member's begin to the last
// member's end. No lock: a group belongs to the thread of its members and
// notifies synchronously on the thread that changes a member.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel {

class IConstObjectsGroup : public virtual Core::IDisconnect,
                           public virtual Core::IValueChangedEventProvider,
                           public virtual Core::IConstCapture
{
public:
    // Both the group's own info.
    virtual const IConstObjectInfo& GetInfo() const = 0;
    virtual const IConstObjectInfo& GetObjectInfo() const = 0;
    virtual const Runtime::IConstDynamicObjectsDictionary& GetConstMembers() const = 0;
};

class IObjectsGroup : public virtual IConstObjectsGroup, public virtual Core::ICapture
{
public:
    // Adds the object under the name, not owned. False, with nothing changed,
    // for a taken name, a null object or an object that is or holds this group.
    virtual bool AddMember(const char* name, Runtime::IDynamicObject* object) = 0;
    // The object is not deleted.
    virtual void RemoveMember(const char* name) = 0;
    // The dictionary itself: adding and removing through it has the same
    // effects as through the group.
    virtual Runtime::IDynamicObjectsDictionary& GetMembers() = 0;
};

class CObjectsGroup : public virtual IObjectsGroup
{
public:
    CObjectsGroup();
    // Removes every member first, so an open gesture ends with an end-capture
    // notification.
    ~CObjectsGroup() override;
    CObjectsGroup(const CObjectsGroup&) = delete;
    CObjectsGroup& operator=(const CObjectsGroup&) = delete;

    // Removes every member.
    void Disconnect() override;

    const IConstObjectInfo& GetInfo() const override { return m_info; }
    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const Runtime::IConstDynamicObjectsDictionary& GetConstMembers() const override { return m_members; }

    bool AddMember(const char* name, Runtime::IDynamicObject* object) override;
    void RemoveMember(const char* name) override;
    Runtime::IDynamicObjectsDictionary& GetMembers() override { return m_members; }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturingMembers > 0; }
    // Forward to every member offering ICapture, in dictionary order; the
    // members' own gesture events move the group's state.
    void BeginCapture() override;
    void EndCapture() override;

    // The group's info, for the owner that names and describes it.
    CObjectInfo& GetWritableInfo() { return m_info; }

private:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;
    using CEntryCommand = Core::TArgCommandListener<Core::TArgCommand<CObjectsGroup, Entry&>, Entry&>;
    using CMemberCommand = Core::TCommandListener<Core::TCommand<CObjectsGroup>>;

    void OnMemberAdded(Entry& entry);
    void OnMemberRemoved(Entry& entry);
    void OnMemberValueChanged() { m_valueChangedEvent.Notify(); }
    void OnMemberBeginCapture();
    void OnMemberEndCapture();
    void ForwardCapture(void (Core::ICapture::*gesture)());

    CObjectInfo m_info;
    Runtime::CDynamicObjectsDictionary m_members;
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    CEntryCommand m_memberAddedCommand{&CObjectsGroup::OnMemberAdded, this};
    CEntryCommand m_memberRemovedCommand{&CObjectsGroup::OnMemberRemoved, this};
    CMemberCommand m_memberValueChangedCommand{&CObjectsGroup::OnMemberValueChanged, this};
    CMemberCommand m_memberBeginCaptureCommand{&CObjectsGroup::OnMemberBeginCapture, this};
    CMemberCommand m_memberEndCaptureCommand{&CObjectsGroup::OnMemberEndCapture, this};
    int m_capturingMembers = 0;
};

// Marks a group as being walked by one kind of walk on this thread for the
// guard's lifetime. A walk that meets a group it is already walking (a group
// holding itself) is told so and leaves it alone instead of recursing without
// end. Walks of different kinds do not see each other: restoring a group may
// run listeners that save it.
class CObjectsGroupWalk
{
public:
    enum EKind { kCapture, kSerialize, kDeSerialize, kReset, kStateCapture, kStateApply };

    CObjectsGroupWalk(const IConstObjectsGroup& group, EKind kind);
    ~CObjectsGroupWalk();
    CObjectsGroupWalk(const CObjectsGroupWalk&) = delete;
    CObjectsGroupWalk& operator=(const CObjectsGroupWalk&) = delete;

    bool IsReentered() const { return m_reentered; }

private:
    bool m_reentered;
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IConstObjectsGroup>
{
    static constexpr const char* kName = "IConstObjectsGroup";
    static constexpr const char* kGUID = "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}";
};

template <>
struct TTypeIdentity<DataModel::IObjectsGroup>
{
    static constexpr const char* kName = "IObjectsGroup";
    static constexpr const char* kGUID = "{12663D68-42B5-49C5-B0FD-980E2E9CC844}";
};

} // namespace Orrin::Runtime
