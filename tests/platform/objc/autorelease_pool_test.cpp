/*
 * Checks the order and the moment in which autorelease pools let go of their objects. A small
 * class made at run time writes each instance's name to a shared log when it is freed, so the log
 * shows the order directly. Pools nest within a thread, and each thread has its own.
 */
#include "platform/objc/autorelease_pool.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/objc/runtime.h"
#include "platform/objc/stand_in.h"

namespace {

std::string g_freed;

// Instances carry a name (a static text) and log it when freed.
void NamedDealloc(id self, SEL selector)
{
    // The name has to be read before the super call, because that call frees the instance.
    void* name = nullptr;
    object_getInstanceVariable(self, "name", &name);
    g_freed += static_cast<const char*>(name);
    g_freed += ' ';
    const objc_super super{self, objc_getClass("NSObject")};
    objc_msgSendSuper(&super, selector);
}

Class NamedClass()
{
    // A class name can be registered only once in a process, so the class is made on first use and
    // shared by the tests.
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "AutoreleasePoolTest_Named", 0);
        // Alignment is given as a power of two: 3 means 2^3, or 8 bytes.
        class_addIvar(made, "name", sizeof(void*), 3, "^v");
        class_addMethod(made, sel_registerName("dealloc"), reinterpret_cast<IMP>(NamedDealloc), "v@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// The creation reference is handed to the innermost open pool. A caller who wants the object after
// that pool's pop must retain it.
id Autoreleased(const char* name)
{
    id object = class_createInstance(NamedClass(), 0);
    object_setInstanceVariable(object, "name", const_cast<char*>(name));
    return objc_msgSend<id>(object, sel_registerName("autorelease"));
}

TEST(AutoreleasePoolTest, PushesAndPopsAreCounted)
{
    // The counters run on through the process, so only differences from these values are compared.
    const long pushes = StandIn::ObjC::GetAutoreleasePoolPushCount();
    const long pops = StandIn::ObjC::GetAutoreleasePoolPopCount();
    void* outer = objc_autoreleasePoolPush();
    void* inner = objc_autoreleasePoolPush();
    EXPECT_NE(outer, nullptr);
    EXPECT_NE(inner, outer);
    objc_autoreleasePoolPop(inner);
    objc_autoreleasePoolPop(outer);
    // Popping null is not counted: three calls, but only two more pops.
    objc_autoreleasePoolPop(nullptr);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPushCount(), pushes + 2);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPopCount(), pops + 2);
}

TEST(AutoreleasePoolTest, ObjectsGoAtTheirPoolsPopTheInnerPoolFirst)
{
    g_freed.clear();
    void* outer = objc_autoreleasePoolPush();
    Autoreleased("a");
    void* inner = objc_autoreleasePoolPush();
    // With the extra retain, the pop takes this object from 2 references to 1, so only "c" is
    // freed there.
    id kept = objc_retain(Autoreleased("b"));
    Autoreleased("c");
    objc_autoreleasePoolPop(inner);
    EXPECT_EQ(g_freed, "c ");
    objc_release(kept); // the pool's reference went first
    EXPECT_EQ(g_freed, "c b ");

    void* second = objc_autoreleasePoolPush();
    Autoreleased("d");
    void* third = objc_autoreleasePoolPush();
    Autoreleased("e");
    // Objects go in reverse order across both pools: "e" from the inner one, then "d".
    objc_autoreleasePoolPop(second); // pops the pool inside it too
    EXPECT_EQ(g_freed, "c b e d ");
    objc_autoreleasePoolPop(third); // already gone: ignored
    EXPECT_EQ(g_freed, "c b e d ");
    objc_autoreleasePoolPop(outer);
    EXPECT_EQ(g_freed, "c b e d a ");
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(NamedClass()), 0);
}

TEST(AutoreleasePoolTest, PoolsBelongToTheirThreadAndDrainWhenItEnds)
{
    g_freed.clear();
    void* pool = objc_autoreleasePoolPush();
    Autoreleased("main");
    std::thread([] {
        objc_autoreleasePoolPush();
        Autoreleased("worker");
        // Left open: the thread's end drains it.
    }).join();
    // The join ensures the worker has finished writing to the log. Only its own object is gone;
    // the main thread's pool is still open.
    EXPECT_EQ(g_freed, "worker ");
    objc_autoreleasePoolPop(pool);
    EXPECT_EQ(g_freed, "worker main ");
}

} // namespace
