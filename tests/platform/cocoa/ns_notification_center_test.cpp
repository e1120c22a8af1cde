/*
 * Checks which observers a notification center calls, in what order, and what happens when
 * registrations change during a post. Observers are instances of a small class made at run time
 * whose methods append "name:notification " to g_log, so one string comparison covers both the
 * calls and their order. The fixture makes a new center for each test and owns the observers. The
 * callbacks reach that center through a global, because their signature has no room for it.
 */
#include "platform/cocoa/ns_notification_center.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/autorelease_pool.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

std::string g_log;
id g_center = nil;
id g_victim = nil; // removed by an observer that hears the notification first

// Observers carry a name (a static text) and log it with the notification's
// name when they hear one.
const char* NameOf(id observer)
{
    // The instance variable holds a raw pointer, so it is read through a void pointer and cast
    // back.
    void* name = nullptr;
    object_getInstanceVariable(observer, "name", &name);
    return static_cast<const char*>(name);
}

void Hear(id self, SEL, id notification)
{
    id name = objc_msgSend<id>(notification, Sel("name"));
    g_log += NameOf(self);
    g_log += ":";
    g_log += objc_msgSend<const char*>(name, Sel("UTF8String"));
    g_log += " ";
}

// The observer logs before it removes itself, so the call shows in g_log even though the
// registration is gone when the method returns.
void HearAndLeave(id self, SEL selector, id notification)
{
    Hear(self, selector, notification);
    objc_msgSend<void, id>(g_center, Sel("removeObserver:"), self);
}

void HearAndRemoveVictim(id self, SEL selector, id notification)
{
    Hear(self, selector, notification);
    objc_msgSend<void, id>(g_center, Sel("removeObserver:"), g_victim);
}

// Built once, since a class name can be registered only once in a process.
Class ObserverClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "NotificationCenterTest_Observer", 0);
        // The alignment is given as a power of two, so 3 means 8 bytes. Instance variables can be
        // added only before the class is registered.
        class_addIvar(made, "name", sizeof(void*), 3, "^v");
        class_addMethod(made, Sel("hear:"), reinterpret_cast<IMP>(Hear), "v@:@");
        class_addMethod(made, Sel("hearAndLeave:"), reinterpret_cast<IMP>(HearAndLeave), "v@:@");
        class_addMethod(made, Sel("hearAndRemoveVictim:"), reinterpret_cast<IMP>(HearAndRemoveVictim), "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// The caller owns the result. Only the pointer to the name is stored, so the text must outlive the
// observer, as string literals do.
id MakeObserver(const char* name)
{
    id observer = class_createInstance(ObserverClass(), 0);
    object_setInstanceVariable(observer, "name", const_cast<char*>(name));
    return observer;
}

class NotificationCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_center = New("NSNotificationCenter");
        m_pool = objc_autoreleasePoolPush();
    }
    void TearDown() override
    {
        // The pool goes first, so that autoreleased notifications are let go while the center and
        // observers still exist. The observers go last, so the center never outlives an object
        // registered with it.
        objc_autoreleasePoolPop(m_pool);
        objc_release(g_center);
        g_center = nil;
        for (id observer : m_observers)
            objc_release(observer);
    }

    // The fixture keeps the reference and releases it in TearDown. Some tests also use such an
    // object as a plain sender, without registering it.
    id Observer(const char* name)
    {
        m_observers.push_back(MakeObserver(name));
        return m_observers.back();
    }

    // A null name registers for notifications of every name, and a nil object for those of every
    // sender.
    static void Add(id observer, const char* selector, CFStringRef name, id object)
    {
        objc_msgSend<void, id, SEL, id, id>(g_center, Sel("addObserver:selector:name:object:"), observer,
                                            Sel(selector), AsObject(name), object);
    }

    static void Post(const char* name, id object)
    {
        objc_msgSend<void, id, id>(g_center, Sel("postNotificationName:object:"),
                                   AsObject(CFStringMakeConstantString(name)), object);
    }

private:
    void* m_pool = nullptr;
    std::vector<id> m_observers;
};

TEST_F(NotificationCenterTest, PostsReachMatchingObserversAtOnceInRegistrationOrder)
{
    id sender = Observer("sender");
    id stranger = Observer("stranger");
    // "late" is registered first and "any" second, and the log must show them in that order
    // although one asks for a name and the other for none.
    Add(Observer("late"), "hear:", CFSTR("Changed"), nil);
    Add(Observer("any"), "hear:", nullptr, nil);
    Add(Observer("fromSender"), "hear:", CFSTR("Changed"), sender);
    Add(Observer("closed"), "hear:", CFSTR("Closed"), nil);

    Post("Changed", sender);
    EXPECT_EQ(g_log, "late:Changed any:Changed fromSender:Changed ");
    g_log.clear();
    // The other sender drops only "fromSender", whose registration names an object.
    Post("Changed", stranger);
    EXPECT_EQ(g_log, "late:Changed any:Changed ");
    g_log.clear();
    // Names compare by their text, not by the string object.
    CFStringRef closed = CFStringCreateWithCString(kCFAllocatorDefault, "Closed", kCFStringEncodingUTF8);
    objc_msgSend<void, id, id>(g_center, Sel("postNotificationName:object:"), AsObject(closed), nil);
    CFRelease(closed);
    EXPECT_EQ(g_log, "any:Closed closed:Closed ");
}

// The first post reaches leaver, remover and last. The victim is registered before "last" but is
// removed before its turn, and the shrinking list must not make the center skip "last".
TEST_F(NotificationCenterTest, ObserversRemovedDuringAPostAreNotCalledAfterwards)
{
    Add(Observer("leaver"), "hearAndLeave:", CFSTR("Tick"), nil);
    Add(Observer("remover"), "hearAndRemoveVictim:", CFSTR("Tick"), nil);
    g_victim = Observer("victim");
    Add(g_victim, "hear:", CFSTR("Tick"), nil);
    Add(Observer("last"), "hear:", CFSTR("Tick"), nil);

    Post("Tick", nil);
    EXPECT_EQ(g_log, "leaver:Tick remover:Tick last:Tick ");
    g_log.clear();
    // Now leaver is gone as well. The remover takes out the victim a second time, which must do no
    // harm.
    Post("Tick", nil);
    EXPECT_EQ(g_log, "remover:Tick last:Tick ");
}

TEST_F(NotificationCenterTest, RemovalByNameAndObjectLeavesTheOtherRegistrations)
{
    id observer = Observer("o");
    id sender = Observer("sender");
    Add(observer, "hear:", CFSTR("A"), nil);
    Add(observer, "hear:", CFSTR("B"), sender);
    // A nil object in the removal matches every sender, so the registration for "B" goes although
    // it was made for one sender. The one for "A" has another name and stays.
    objc_msgSend<void, id, id, id>(g_center, Sel("removeObserver:name:object:"), observer, AsObject(CFSTR("B")), nil);
    Post("A", sender);
    Post("B", sender);
    EXPECT_EQ(g_log, "o:A ");
}

TEST_F(NotificationCenterTest, TheDefaultCenterIsOneObjectAndNotificationsCarryTheirParts)
{
    id center = objc_msgSend<id>(ClassObject("NSNotificationCenter"), Sel("defaultCenter"));
    EXPECT_NE(center, nil);
    EXPECT_EQ(objc_msgSend<id>(ClassObject("NSNotificationCenter"), Sel("defaultCenter")), center);

    id sender = Observer("sender");
    id info = New("NSObject");
    id notification = objc_msgSend<id, id, id, id>(ClassObject("NSNotification"),
                                                   Sel("notificationWithName:object:userInfo:"),
                                                   AsObject(CFSTR("Named")), sender, info);
    objc_release(info);
    EXPECT_TRUE(CFEqual(objc_msgSend<id>(notification, Sel("name")), CFSTR("Named")));
    EXPECT_EQ(objc_msgSend<id>(notification, Sel("object")), sender);
    EXPECT_EQ(objc_msgSend<id>(notification, Sel("userInfo")), info); // kept alive by the notification
    Add(Observer("o"), "hear:", CFSTR("Named"), sender);
    // A ready-made notification is matched by its own name and object, so the observer registered
    // for this sender hears it.
    objc_msgSend<void, id>(g_center, Sel("postNotification:"), notification);
    EXPECT_EQ(g_log, "o:Named ");
}

} // namespace
