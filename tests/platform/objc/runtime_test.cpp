#include "platform/objc/runtime.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/objc/stand_in.h"

namespace {

std::string g_log;

// Class names stay taken for the whole process; each run of a test makes its
// own, so the tests can be repeated.
std::string Unique(const char* base)
{
    static int runs = 0;
    return base + std::to_string(++runs);
}

void BaseGreet(id, SEL)
{
    g_log += "base ";
}

void DerivedGreet(id self, SEL selector)
{
    g_log += "derived ";
    const objc_super super{self, class_getSuperclass(object_getClass(self))};
    objc_msgSendSuper(&super, selector);
}

int AddTo(id, SEL, int a, int b)
{
    return a + b;
}

void LoggingDealloc(id self, SEL selector)
{
    g_log += "dealloc ";
    const objc_super super{self, objc_getClass("NSObject")};
    objc_msgSendSuper(&super, selector);
}

TEST(ObjCRuntimeTest, MethodsDispatchThroughTheClassChain)
{
    g_log.clear();
    Class base = objc_allocateClassPair(objc_getClass("NSObject"), Unique("RuntimeTest_Base").c_str(), 0);
    ASSERT_NE(base, nullptr);
    const SEL greet = sel_registerName("greet");
    EXPECT_EQ(greet, sel_registerName("greet"));
    EXPECT_TRUE(class_addMethod(base, greet, reinterpret_cast<IMP>(BaseGreet), "v@:"));
    EXPECT_FALSE(class_addMethod(base, greet, reinterpret_cast<IMP>(BaseGreet), "v@:"));
    EXPECT_TRUE(class_addMethod(base, sel_registerName("add:to:"), reinterpret_cast<IMP>(AddTo), "i@:ii"));
    objc_registerClassPair(base);

    Class derived = objc_allocateClassPair(base, Unique("RuntimeTest_Derived").c_str(), 0);
    EXPECT_TRUE(class_addMethod(derived, greet, reinterpret_cast<IMP>(DerivedGreet), "v@:"));
    EXPECT_TRUE(class_addMethod(derived, sel_registerName("dealloc"), reinterpret_cast<IMP>(LoggingDealloc), "v@:"));
    objc_registerClassPair(derived);

    id object = class_createInstance(derived, 0);
    objc_msgSend(object, greet);
    EXPECT_EQ(g_log, "derived base ");
    EXPECT_EQ((objc_msgSend<int, int, int>(object, sel_registerName("add:to:"), 2, 3)), 5);
    EXPECT_TRUE((objc_msgSend<BOOL, Class>(object, sel_registerName("isKindOfClass:"), base)));
    EXPECT_FALSE((objc_msgSend<BOOL, Class>(object, sel_registerName("isKindOfClass:"), objc_getClass("NSThread"))));
    EXPECT_TRUE((objc_msgSend<BOOL, SEL>(object, sel_registerName("respondsToSelector:"), greet)));
    EXPECT_FALSE(class_respondsToSelector(base, sel_registerName("missing")));
    objc_msgSend(nil, greet); // nil swallows messages

    g_log.clear();
    EXPECT_EQ(objc_retain(object), object);
    EXPECT_EQ(StandIn::ObjC::GetRetainCount(object), 2);
    objc_release(object);
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(derived), 1);
    objc_release(object);
    EXPECT_EQ(g_log, "dealloc ");
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(derived), 0);
}

TEST(ObjCRuntimeTest, InstanceVariablesAreLaidOutAlignedAndOnlyBeforeRegistration)
{
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), Unique("RuntimeTest_Ivars").c_str(), 0);
    EXPECT_TRUE(class_addIvar(cls, "flag", 1, 0, "c"));
    EXPECT_TRUE(class_addIvar(cls, "data", sizeof(void*), 3, "^v"));
    EXPECT_FALSE(class_addIvar(cls, "data", sizeof(void*), 3, "^v"));
    objc_registerClassPair(cls);
    EXPECT_FALSE(class_addIvar(cls, "late", sizeof(void*), 3, "^v"));
    Ivar flag = class_getInstanceVariable(cls, "flag");
    Ivar data = class_getInstanceVariable(cls, "data");
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ivar_getOffset(data) % 8, 0);
    EXPECT_GE(ivar_getOffset(data), ivar_getOffset(flag) + 1);

    id object = class_createInstance(cls, 0);
    void* value = &value;
    EXPECT_EQ(object_getInstanceVariable(object, "data", &value), data);
    EXPECT_EQ(value, nullptr); // zeroed
    int target = 0;
    object_setInstanceVariable(object, "data", &target);
    object_getInstanceVariable(object, "data", &value);
    EXPECT_EQ(value, &target);
    EXPECT_EQ(object_getInstanceVariable(object, "missing", &value), nullptr);
    EXPECT_EQ(value, nullptr);
    objc_release(object);
}

TEST(ObjCRuntimeTest, ClassNamesAreUniqueAndDisposable)
{
    EXPECT_EQ(objc_allocateClassPair(objc_getClass("NSObject"), "NSObject", 0), nullptr);
    EXPECT_EQ(objc_allocateClassPair(objc_getClass("NSObject"), nullptr, 0), nullptr);
    const std::string name = Unique("RuntimeTest_Temporary");
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), name.c_str(), 0);
    EXPECT_EQ(objc_getClass(name.c_str()), nullptr); // not registered yet
    EXPECT_EQ(objc_allocateClassPair(objc_getClass("NSObject"), name.c_str(), 0), nullptr);
    objc_registerClassPair(cls);
    EXPECT_EQ(objc_getClass(name.c_str()), cls);
    StandIn::ObjC::ClearRecords();
    objc_disposeClassPair(cls);
    EXPECT_EQ(objc_getClass(name.c_str()), nullptr);
    EXPECT_EQ(StandIn::ObjC::GetDisposedClassPairs(), std::vector<std::string>{name});
    Class again = objc_allocateClassPair(objc_getClass("NSObject"), name.c_str(), 0);
    EXPECT_NE(again, nullptr);
    objc_disposeClassPair(again);
}

} // namespace
