/*
 * Checks an Objective-C runtime through its C functions: building classes, metaclasses and
 * protocols, sending messages, and counting references. Tests allocate a class pair, add methods
 * and variables, register it, and then send messages to instances or to the class itself. The
 * implementations write to a shared log or a global, which is how the tests see which code ran and
 * in what order. Allocation, additions and registration have to come in that order, since
 * variables and protocol methods added after registration do not count.
 */
#include "platform/objc/runtime.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/objc/stand_in.h"

namespace {

// Shared by the tests that log, so each clears it before the steps it checks.
std::string g_log;

// Class names stay taken for the whole process; each run of a test makes its
// own, so the tests can be repeated.
std::string Unique(const char* base)
{
    // One counter serves all base names, so two calls never give the same number, whatever text
    // comes before it.
    static int runs = 0;
    return base + std::to_string(++runs);
}

void BaseGreet(id, SEL)
{
    g_log += "base ";
}

// The super lookup starts above the object's own class, so this fits only methods of that exact
// class. On an instance of a further subclass, the lookup would find this same function again and
// never end.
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

// Goes straight to NSObject's dealloc, which frees the instance. Without the super call the object
// would only be logged and its instance count would not drop.
void LoggingDealloc(id self, SEL selector)
{
    g_log += "dealloc ";
    const objc_super super{self, objc_getClass("NSObject")};
    objc_msgSendSuper(&super, selector);
}

// A class is an object too. Used as a receiver, it has its messages looked up in its metaclass.
id AsObject(Class cls)
{
    return reinterpret_cast<id>(cls);
}

int BaseAnswer(id, SEL)
{
    return 1;
}

// A class method that adds to what the superclass's class method answers.
int DerivedAnswer(id self, SEL selector)
{
    // The receiver here is a class, so object_getClass gives its metaclass, and the superclass of
    // that is the base's metaclass.
    const objc_super super{self, class_getSuperclass(object_getClass(self))};
    return 10 + objc_msgSendSuper<int>(&super, selector);
}

// Holds the object that the last init returned, so the test can compare it with what alloc and
// init, or new, handed out.
id g_initialized = nil;

id RecordingInit(id self, SEL selector)
{
    const objc_super super{self, objc_getClass("NSObject")};
    // Records and returns the result of the super call instead of self, because an init may return
    // another object.
    g_initialized = objc_msgSendSuper<id>(&super, selector);
    return g_initialized;
}

TEST(ObjCRuntimeTest, MethodsDispatchThroughTheClassChain)
{
    g_log.clear();
    Class base = objc_allocateClassPair(objc_getClass("NSObject"), Unique("RuntimeTest_Base").c_str(), 0);
    ASSERT_NE(base, nullptr);
    const SEL greet = sel_registerName("greet");
    // Selectors are unique per name, so they can be compared as pointers.
    EXPECT_EQ(greet, sel_registerName("greet"));
    EXPECT_TRUE(class_addMethod(base, greet, reinterpret_cast<IMP>(BaseGreet), "v@:"));
    // Adding a selector the class already has is refused; it does not replace the method.
    EXPECT_FALSE(class_addMethod(base, greet, reinterpret_cast<IMP>(BaseGreet), "v@:"));
    // The type text gives the result first, then self, the selector and the two int arguments.
    EXPECT_TRUE(class_addMethod(base, sel_registerName("add:to:"), reinterpret_cast<IMP>(AddTo), "i@:ii"));
    objc_registerClassPair(base);

    Class derived = objc_allocateClassPair(base, Unique("RuntimeTest_Derived").c_str(), 0);
    EXPECT_TRUE(class_addMethod(derived, greet, reinterpret_cast<IMP>(DerivedGreet), "v@:"));
    EXPECT_TRUE(class_addMethod(derived, sel_registerName("dealloc"), reinterpret_cast<IMP>(LoggingDealloc), "v@:"));
    objc_registerClassPair(derived);

    id object = class_createInstance(derived, 0);
    objc_msgSend(object, greet);
    EXPECT_EQ(g_log, "derived base ");
    // The method exists only in the base, so the call has to climb the chain. The template
    // arguments give the result and argument types, and the extra parentheses keep their commas
    // from splitting the macro's arguments.
    EXPECT_EQ((objc_msgSend<int, int, int>(object, sel_registerName("add:to:"), 2, 3)), 5);
    EXPECT_TRUE((objc_msgSend<BOOL, Class>(object, sel_registerName("isKindOfClass:"), base)));
    EXPECT_FALSE((objc_msgSend<BOOL, Class>(object, sel_registerName("isKindOfClass:"), objc_getClass("NSThread"))));
    EXPECT_TRUE((objc_msgSend<BOOL, SEL>(object, sel_registerName("respondsToSelector:"), greet)));
    EXPECT_FALSE(class_respondsToSelector(base, sel_registerName("missing")));
    objc_msgSend(nil, greet); // nil swallows messages

    g_log.clear();
    // A new instance starts with one reference, so this retain makes two. The first release must
    // leave it alive, and the second runs dealloc.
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
    // One byte with alignment 2^0, placed first so that the pointer after it needs padding.
    EXPECT_TRUE(class_addIvar(cls, "flag", 1, 0, "c"));
    EXPECT_TRUE(class_addIvar(cls, "data", sizeof(void*), 3, "^v"));
    EXPECT_FALSE(class_addIvar(cls, "data", sizeof(void*), 3, "^v"));
    objc_registerClassPair(cls);
    // Registration fixes the layout, so nothing can be added after it.
    EXPECT_FALSE(class_addIvar(cls, "late", sizeof(void*), 3, "^v"));
    Ivar flag = class_getInstanceVariable(cls, "flag");
    Ivar data = class_getInstanceVariable(cls, "data");
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(data, nullptr);
    // The pointer must be 8-byte aligned and must not overlap the flag. If the flag were at offset
    // 8, the pointer could start at 16 at the earliest.
    EXPECT_EQ(ivar_getOffset(data) % 8, 0);
    EXPECT_GE(ivar_getOffset(data), ivar_getOffset(flag) + 1);

    id object = class_createInstance(cls, 0);
    // Starts as its own address, so the null read below must have been written by the call.
    void* value = &value;
    EXPECT_EQ(object_getInstanceVariable(object, "data", &value), data);
    EXPECT_EQ(value, nullptr); // zeroed
    int target = 0;
    object_setInstanceVariable(object, "data", &target);
    object_getInstanceVariable(object, "data", &value);
    EXPECT_EQ(value, &target);
    // An unknown name gives a null Ivar and also clears the output, which still held the address
    // of target.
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
    // The name is taken from allocation on, even though lookup does not find the class yet.
    EXPECT_EQ(objc_allocateClassPair(objc_getClass("NSObject"), name.c_str(), 0), nullptr);
    objc_registerClassPair(cls);
    EXPECT_EQ(objc_getClass(name.c_str()), cls);
    // Empties the record of disposed classes, so the list below holds only this one.
    StandIn::ObjC::ClearRecords();
    objc_disposeClassPair(cls);
    EXPECT_EQ(objc_getClass(name.c_str()), nullptr);
    EXPECT_EQ(StandIn::ObjC::GetDisposedClassPairs(), std::vector<std::string>{name});
    // After disposal the name can be used again. This second pair is disposed of without ever
    // being registered.
    Class again = objc_allocateClassPair(objc_getClass("NSObject"), name.c_str(), 0);
    EXPECT_NE(again, nullptr);
    objc_disposeClassPair(again);
}

TEST(ObjCRuntimeTest, ClassesAreObjectsWithMetaclasses)
{
    Class root = objc_getClass("NSObject");
    Class base = objc_allocateClassPair(root, Unique("RuntimeTest_ClassBase").c_str(), 0);
    // The metaclass exists as soon as the pair is allocated, so class methods can be added to it
    // before registration.
    Class meta = object_getClass(AsObject(base));
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(class_isMetaClass(meta));
    EXPECT_FALSE(class_isMetaClass(base));
    EXPECT_STREQ(class_getName(meta), class_getName(base));
    const SEL answer = sel_registerName("answer");
    EXPECT_TRUE(class_addMethod(meta, answer, reinterpret_cast<IMP>(BaseAnswer), "i@:"));
    // Added to the class, not the metaclass, because init is sent to the new instance.
    EXPECT_TRUE(class_addMethod(base, sel_registerName("init"), reinterpret_cast<IMP>(RecordingInit), "@@:"));
    objc_registerClassPair(base);
    EXPECT_EQ(objc_getMetaClass(class_getName(base)), meta);

    Class derived = objc_allocateClassPair(base, Unique("RuntimeTest_ClassDerived").c_str(), 0);
    Class derivedMeta = object_getClass(AsObject(derived));
    // Metaclasses inherit in parallel with their classes, which is what lets class methods be
    // inherited.
    EXPECT_EQ(class_getSuperclass(derivedMeta), meta);
    EXPECT_TRUE(class_addMethod(derivedMeta, answer, reinterpret_cast<IMP>(DerivedAnswer), "i@:"));
    EXPECT_TRUE(class_addMethod(derived, sel_registerName("dealloc"), reinterpret_cast<IMP>(LoggingDealloc), "v@:"));
    objc_registerClassPair(derived);

    // Class methods answer messages to the class, through super too; the
    // instances do not see them.
    EXPECT_EQ(objc_msgSend<int>(AsObject(base), answer), 1);
    // The derived method adds 10 to the base's 1.
    EXPECT_EQ(objc_msgSend<int>(AsObject(derived), answer), 11);
    // A class method is simply an instance method of the metaclass, so both lookups give the same
    // one.
    EXPECT_EQ(class_getClassMethod(derived, answer), class_getInstanceMethod(derivedMeta, answer));
    const SEL respondsToSelector = sel_registerName("respondsToSelector:");
    EXPECT_TRUE((objc_msgSend<BOOL, SEL>(AsObject(derived), respondsToSelector, answer)));
    EXPECT_FALSE(class_respondsToSelector(derived, answer));

    // The root metaclass inherits the root class's instance methods.
    EXPECT_EQ(class_getSuperclass(object_getClass(AsObject(root))), root);
    // These methods are defined for instances of the root class. A class reaches them because its
    // metaclass chain ends in that root; its hash is its own address.
    EXPECT_EQ(objc_msgSend<Class>(AsObject(derived), sel_registerName("class")), derived);
    EXPECT_EQ(objc_msgSend<NSUInteger>(AsObject(derived), sel_registerName("hash")),
              reinterpret_cast<NSUInteger>(derived));

    // alloc and init from the class; new does both; the subclass's dealloc
    // reaches the root's, which frees the instance.
    g_log.clear();
    g_initialized = nil;
    id made =
        objc_msgSend<id>(objc_msgSend<id>(AsObject(derived), sel_registerName("alloc")), sel_registerName("init"));
    ASSERT_NE(made, nil);
    EXPECT_EQ(g_initialized, made);
    EXPECT_EQ(object_getClass(made), derived);
    // new runs init as well, so the recorded object moves on to this second instance.
    id other = objc_msgSend<id>(AsObject(derived), sel_registerName("new"));
    EXPECT_EQ(g_initialized, other);
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(derived), 2);
    objc_release(made);
    // One object is released by function and the other by message; both must end in the same
    // dealloc.
    objc_msgSend(other, sel_registerName("release"));
    EXPECT_EQ(g_log, "dealloc dealloc ");
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(derived), 0);

    // Classes are never freed by reference counting.
    objc_release(AsObject(derived));
    EXPECT_EQ(objc_getClass(class_getName(derived)), derived);
}

TEST(ObjCRuntimeTest, ProtocolsAreDeclaredRegisteredAndAdopted)
{
    EXPECT_EQ(objc_getProtocol("RuntimeTest_NoSuchProtocol"), nullptr);
    const std::string name = Unique("RuntimeTest_Protocol");
    Protocol* protocol = objc_allocateProtocol(name.c_str());
    ASSERT_NE(protocol, nullptr);
    // As with classes, the name is reserved before registration.
    EXPECT_EQ(objc_allocateProtocol(name.c_str()), nullptr);
    const SEL version = sel_registerName("interfaceVersion");
    // The two flags say that the method is required and that it is an instance method.
    protocol_addMethodDescription(protocol, version, "I@:", YES, YES);
    EXPECT_EQ(objc_getProtocol(name.c_str()), nullptr); // not registered yet
    objc_registerProtocol(protocol);
    // Too late to take effect: the lookup of this selector further down finds nothing.
    protocol_addMethodDescription(protocol, sel_registerName("late"), "v@:", YES, YES);
    EXPECT_EQ(objc_getProtocol(name.c_str()), protocol);
    EXPECT_STREQ(protocol_getName(protocol), name.c_str());

    const objc_method_description found = protocol_getMethodDescription(protocol, version, YES, YES);
    EXPECT_EQ(found.name, version);
    EXPECT_STREQ(found.types, "I@:");
    // Both flags have to match the declaration. If either differs, the description comes back with
    // a null name.
    EXPECT_EQ(protocol_getMethodDescription(protocol, version, NO, YES).name, nullptr);
    EXPECT_EQ(protocol_getMethodDescription(protocol, version, YES, NO).name, nullptr);
    EXPECT_EQ(protocol_getMethodDescription(protocol, sel_registerName("late"), YES, YES).name, nullptr);

    Class base = objc_allocateClassPair(objc_getClass("NSObject"), Unique("RuntimeTest_Adopter").c_str(), 0);
    objc_registerClassPair(base);
    Class derived = objc_allocateClassPair(base, Unique("RuntimeTest_AdopterChild").c_str(), 0);
    objc_registerClassPair(derived);
    id object = class_createInstance(derived, 0);
    const SEL conformsToProtocol = sel_registerName("conformsToProtocol:");
    // Asked before adoption, so the later positive answers can only come from adding the protocol
    // to the base.
    EXPECT_FALSE((objc_msgSend<BOOL, Protocol*>(object, conformsToProtocol, protocol)));
    EXPECT_TRUE(class_addProtocol(base, protocol));
    // Adopting the same protocol twice is refused.
    EXPECT_FALSE(class_addProtocol(base, protocol));
    EXPECT_TRUE(class_conformsToProtocol(base, protocol));
    EXPECT_FALSE(class_conformsToProtocol(derived, protocol)); // the class itself only
    // The message asks the superclasses, of instances and of classes.
    EXPECT_TRUE((objc_msgSend<BOOL, Protocol*>(object, conformsToProtocol, protocol)));
    EXPECT_TRUE((objc_msgSend<BOOL, Protocol*>(AsObject(derived), conformsToProtocol, protocol)));
    objc_release(object);
}

TEST(ObjCRuntimeDeathTest, AnUnrecognizedSelectorAbortsNamingClassAndSelector)
{
    // In this style the child process starts the test program again and runs this test from the
    // top, so the class is built anew there. The number in its name can differ, and the patterns
    // therefore accept any digits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), Unique("RuntimeTest_Deaf").c_str(), 0);
    objc_registerClassPair(cls);
    id object = class_createInstance(cls, 0);
    // The abort happens in the child, so the object lives on here and is released at the end. The
    // message starts with "-" for an instance and "+" for a class.
    EXPECT_DEATH(objc_msgSend(object, sel_registerName("nobodyAnswersThis")),
                 "-\\[RuntimeTest_Deaf[0-9]+ nobodyAnswersThis\\]");
    EXPECT_DEATH(objc_msgSend(AsObject(cls), sel_registerName("nobodyAnswersThis")),
                 "\\+\\[RuntimeTest_Deaf[0-9]+ nobodyAnswersThis\\]");
    objc_release(object);
}

} // namespace
