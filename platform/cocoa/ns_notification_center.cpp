/*
 * Delivers notifications synchronously to registered observers, matching by name and sending
 * object. Centers and notifications are Objective-C objects whose data sits in hidden C++ state, a
 * locked list of registrations for a center and three retained values for a notification. A post
 * copies the matching registrations under the lock, then sends to each with the lock released,
 * checking first that it has not been removed meanwhile. The install block at the end binds the
 * functions to their selectors.
 */
#include "platform/cocoa/ns_notification_center.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/hidden_state.h"

namespace {

using namespace StandIn::Cocoa::Detail;

// Holds its own references on all three values for the notification's whole life and never changes
// them. The getters hand out borrowed pointers.
class NotificationState final : public StandIn::ObjC::HiddenState
{
public:
    NotificationState(id name, id object, id userInfo)
        : m_name(objc_retain(name)), m_object(objc_retain(object)), m_userInfo(objc_retain(userInfo))
    {
    }
    ~NotificationState() override
    {
        objc_release(m_userInfo);
        objc_release(m_object);
        objc_release(m_name);
    }

    id GetName() const { return m_name; }
    id GetObject() const { return m_object; }
    id GetUserInfo() const { return m_userInfo; }

private:
    id m_name;
    id m_object;
    id m_userInfo;
};

const NotificationState* Notification(id notification)
{
    return dynamic_cast<const NotificationState*>(StandIn::ObjC::GetHiddenState(notification));
}

class CenterState final : public StandIn::ObjC::HiddenState
{
public:
    // Shared between the center's list and the snapshots of running posts, so an entry taken out
    // of the list stays readable until those posts are done with it.
    struct Registration
    {
        id observer; // not retained
        SEL selector;
        id name;   // retained; nil for any
        id object; // not retained, compared by address; nil for any
        // Read and written under the center's mutex. It tells a post that already copied this
        // entry to skip it.
        bool removed = false;
    };

    ~CenterState() override
    {
        for (const auto& registration : m_registrations)
            objc_release(registration->name);
    }

    void Add(id observer, SEL selector, id name, id object)
    {
        auto registration = std::make_shared<Registration>(Registration{observer, selector, objc_retain(name), object});
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registrations.push_back(std::move(registration));
    }

    void Remove(id observer, id name, id object)
    {
        std::vector<std::shared_ptr<Registration>> removed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_registrations.begin(); it != m_registrations.end();)
            {
                Registration& r = **it;
                // A nil argument matches anything, but a given name does not match a registration
                // for any name. With one registration for name A and one for nil, removing A takes
                // the first and leaves the second.
                if (r.observer == observer && (!name || (r.name && CFEqual(r.name, name))) &&
                    (!object || r.object == object))
                {
                    r.removed = true;
                    removed.push_back(std::move(*it));
                    it = m_registrations.erase(it);
                }
                else
                    ++it;
            }
        }
        // The names are released after the lock is dropped, because a final release can run other
        // code, and a call back into this center would deadlock on the non-recursive mutex.
        for (const auto& registration : removed)
            objc_release(registration->name);
    }

    void Post(id notification)
    {
        const NotificationState* state = Notification(notification);
        if (!state)
            return;
        std::vector<std::shared_ptr<Registration>> matching;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // For name A from object X, registrations for A and any object or for any name and X
            // match, while A and Y does not. An observer registered twice is copied, and sent to,
            // twice.
            for (const auto& registration : m_registrations)
                if ((!registration->name || CFEqual(registration->name, state->GetName())) &&
                    (!registration->object || registration->object == state->GetObject()))
                    matching.push_back(registration);
        }
        for (const auto& registration : matching)
        {
            {
                // The lock covers only the flag and is gone before the send, so an observer may
                // add, remove or post on the same center from its method.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (registration->removed)
                    continue;
            }
            objc_msgSend<void, id>(registration->observer, registration->selector, notification);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Registration>> m_registrations;
};

CenterState* Center(id center)
{
    return dynamic_cast<CenterState*>(StandIn::ObjC::GetHiddenState(center));
}

Class NotificationClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSNotification", objc_getClass("NSObject"));
    return cls;
}

// The caller owns the result: the class methods autorelease it, and the posting function releases
// it once the post is over.
id MakeNotification(id name, id object, id userInfo)
{
    id notification = class_createInstance(NotificationClass(), 0);
    StandIn::ObjC::SetHiddenState(notification, new NotificationState(name, object, userInfo));
    return notification;
}

id NotificationWithNameObjectUserInfo(id, SEL, id name, id object, id userInfo)
{
    return objc_autorelease(MakeNotification(name, object, userInfo));
}

id NotificationWithNameObject(id, SEL, id name, id object)
{
    return objc_autorelease(MakeNotification(name, object, nil));
}

id Name(id self, SEL)
{
    const NotificationState* state = Notification(self);
    return state ? state->GetName() : nil;
}

id Object(id self, SEL)
{
    const NotificationState* state = Notification(self);
    return state ? state->GetObject() : nil;
}

id UserInfo(id self, SEL)
{
    const NotificationState* state = Notification(self);
    return state ? state->GetUserInfo() : nil;
}

// The state arrives here and not at alloc, so the other center methods test for it and do nothing
// on a center that was never initialized. A repeated init keeps the existing registrations.
id CenterInit(id self, SEL)
{
    if (!Center(self))
        StandIn::ObjC::SetHiddenState(self, new CenterState);
    return self;
}

id DefaultCenter(id self, SEL)
{
    // Built once, on the first call, even if several threads arrive together. The receiver of that
    // first call decides the class, and going through init gives the center its state.
    static const id center = [self] {
        static const SEL alloc = sel_registerName("alloc");
        static const SEL init = sel_registerName("init");
        return objc_msgSend<id>(objc_msgSend<id>(self, alloc), init);
    }();
    return center;
}

void AddObserver(id self, SEL, id observer, SEL selector, id name, id object)
{
    if (CenterState* center = Center(self); center && observer && selector)
        center->Add(observer, selector, name, object);
}

void RemoveObserverNameObject(id self, SEL, id observer, id name, id object)
{
    if (CenterState* center = Center(self); center && observer)
        center->Remove(observer, name, object);
}

void RemoveObserver(id self, SEL selector, id observer)
{
    RemoveObserverNameObject(self, selector, observer, nil, nil);
}

void PostNotification(id self, SEL, id notification)
{
    if (CenterState* center = Center(self))
        center->Post(notification);
}

// A nil name posts nothing. Delivery is finished when Post returns, so the notification can be
// released at once; an observer that wants it longer has to retain it.
void PostNotificationNameObjectUserInfo(id self, SEL, id name, id object, id userInfo)
{
    CenterState* center = Center(self);
    if (!center || !name)
        return;
    id notification = MakeNotification(name, object, userInfo);
    center->Post(notification);
    objc_release(notification);
}

void PostNotificationNameObject(id self, SEL selector, id name, id object)
{
    PostNotificationNameObjectUserInfo(self, selector, name, object, nil);
}

const InstallAtLoad g_install([] {
    Class notification = NotificationClass();
    AddClassMethod(notification, "notificationWithName:object:", NotificationWithNameObject, "@@:@@");
    AddClassMethod(notification, "notificationWithName:object:userInfo:", NotificationWithNameObjectUserInfo,
                   "@@:@@@");
    AddMethod(notification, "name", Name, "@@:");
    AddMethod(notification, "object", Object, "@@:");
    AddMethod(notification, "userInfo", UserInfo, "@@:");

    Class center = StandIn::ObjC::GetBuiltInClass("NSNotificationCenter", objc_getClass("NSObject"));
    AddClassMethod(center, "defaultCenter", DefaultCenter, "@@:");
    AddMethod(center, "init", CenterInit, "@@:");
    AddMethod(center, "addObserver:selector:name:object:", AddObserver, "v@:@:@@");
    AddMethod(center, "removeObserver:", RemoveObserver, "v@:@");
    AddMethod(center, "removeObserver:name:object:", RemoveObserverNameObject, "v@:@@@");
    AddMethod(center, "postNotification:", PostNotification, "v@:@");
    AddMethod(center, "postNotificationName:object:", PostNotificationNameObject, "v@:@@");
    AddMethod(center, "postNotificationName:object:userInfo:", PostNotificationNameObjectUserInfo, "v@:@@@");
});

} // namespace
