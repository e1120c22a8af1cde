#include "core/system/objc_class_registry.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/objc_classes.h"
#include "platform/objc/stand_in.h"

namespace Orrin::GUI::Private {
namespace {

// Class names stay taken for the whole process; each run of a test makes its
// own, so the tests can be repeated.
std::string Unique(const char* base)
{
    // One counter serves every base name, so a number is not used twice: if the first call returns
    // "RegistryTest_Twice1", the next one ends in 2 whatever its base is.
    static int runs = 0;
    return base + std::to_string(++runs);
}

Class NewClass(const std::string& name)
{
    // This only allocates the pair. objc_getClass does not find the class until it is registered,
    // which is left to the registry under test.
    return objc_allocateClassPair(objc_getClass("NSObject"), name.c_str(), 0);
}

long CountOf(const std::vector<std::string>& names, const std::string& name)
{
    return std::count(names.begin(), names.end(), name);
}

TEST(ObjCClassRegistryTest, AClassAddedTwiceIsRegisteredAndRecordedOnce)
{
    StandIn::ObjC::ClearRecords();
    CObjCClassRegistry registry;
    const std::string name = Unique("RegistryTest_Twice");
    Class cls = NewClass(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(registry.AddRegisteredObjCClass(cls));
    // The second add also returns true: the result says that the class is registered, not that
    // this call registered it.
    EXPECT_TRUE(registry.AddRegisteredObjCClass(cls));
    EXPECT_EQ(CountOf(StandIn::ObjC::GetRegisteredClassPairs(), name), 1);
    EXPECT_EQ(registry.FindRegisteredObjCClass(name.c_str()), cls);
    EXPECT_EQ(objc_getClass(name.c_str()), cls);

    EXPECT_FALSE(registry.AddRegisteredObjCClass(nullptr));
    EXPECT_EQ(registry.FindRegisteredObjCClass("RegistryTest_Never"), nullptr);
    EXPECT_EQ(registry.FindRegisteredObjCClass(nullptr), nullptr);
}

TEST(ObjCClassRegistryTest, DisposalRunsInReverseOrderOfAddition)
{
    // The disposal list is compared as a whole below, so entries left by registries of other tests
    // have to be cleared first.
    StandIn::ObjC::ClearRecords();
    const std::vector<std::string> names = {Unique("RegistryTest_A"), Unique("RegistryTest_B"),
                                            Unique("RegistryTest_C")};
    {
        // The inner scope ends the registry's life before the checks, because its destructor is
        // what disposes of the classes.
        CObjCClassRegistry registry;
        for (const std::string& name : names)
            registry.AddRegisteredObjCClass(NewClass(name));
    }
    // Added as A, B, C, the classes must go as C, B, A. With that order a subclass added after its
    // superclass is disposed of before it.
    EXPECT_EQ(StandIn::ObjC::GetDisposedClassPairs(), (std::vector<std::string>{names[2], names[1], names[0]}));
    EXPECT_EQ(objc_getClass(names[0].c_str()), nullptr);
}

TEST(ObjCClassHelpersTest, UniqueNamesCarryTheModuleAddress)
{
    // The caller owns the returned array, and it is freed with delete[], hence unique_ptr<char[]>.
    const std::unique_ptr<char[]> name(MakeUniqueObjCClassName("CWidget"));
    ASSERT_NE(name, nullptr);
    const std::string text = name.get();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    ASSERT_EQ(text.rfind("CWidget_0x", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("CWidget_0x").size());
    // The prefix "CWidget_0x" is 10 characters long, so the search starts at the first digit. Only
    // lowercase hexadecimal may follow it, up to the end of the name.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 10), std::string::npos) << text;
    EXPECT_EQ(std::string(name.get()), std::string("CWidget") + MakeModuleSuffix());
    EXPECT_EQ(MakeUniqueObjCClassName(nullptr), nullptr);
}

TEST(ObjCClassHelpersTest, ClassesAreBuiltFoundAndCast)
{
    const std::string baseName = Unique("HelpersTest_Base");
    EXPECT_EQ(AllocateObjCClass(nullptr, nullptr), nullptr);
    // An unknown superclass name fails the allocation. It does not fall back to NSObject, as a
    // null superclass name does below.
    EXPECT_EQ(AllocateObjCClass(Unique("HelpersTest_Orphan").c_str(), "HelpersTest_NoSuchClass"), nullptr);

    Class base = AllocateObjCClass(baseName.c_str(), nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(class_getSuperclass(base), objc_getClass("NSObject"));
    EXPECT_EQ(AllocateObjCClass(baseName.c_str(), nullptr), nullptr); // name taken
    EXPECT_EQ(FindObjCClass(baseName.c_str()), nullptr);              // not registered yet
    ASSERT_TRUE(RegisterObjCClass(base));
    EXPECT_EQ(FindObjCClass(baseName.c_str()), base);
    EXPECT_FALSE(RegisterObjCClass(nullptr));

    // The superclass is given by name, so base has to be registered before this call.
    Class derived = AllocateObjCClass(Unique("HelpersTest_Derived").c_str(), baseName.c_str());
    ASSERT_NE(derived, nullptr);
    // The method body must convert to a plain function pointer, so the lambda cannot capture and
    // counts in a static. The static keeps its value between repeated runs and is therefore reset.
    static int calls;
    calls = 0;
    EXPECT_TRUE(AddObjCMethod(derived, sel_registerName("poke"), [](id, SEL) { ++calls; }));
    // The encoding comes from the function's own signature: v for the void result, @ for the
    // receiver and : for the selector.
    EXPECT_STREQ(method_getTypeEncoding(class_getInstanceMethod(derived, sel_registerName("poke"))), "v@:");
    RegisterObjCClass(derived);

    id object = class_createInstance(derived, 0);
    objc_msgSend(object, sel_registerName("poke"));
    EXPECT_EQ(calls, 1);
    // A cast succeeds for the object's own class and for its superclasses, and returns the same
    // pointer. An instance of base is not a derived, so the cast of plain below gives null.
    EXPECT_EQ(CastToObjCClass(object, base), object);
    EXPECT_EQ(CastToObjCClass(object, derived), object);
    id plain = class_createInstance(base, 0);
    EXPECT_EQ(CastToObjCClass(plain, derived), nullptr);
    EXPECT_EQ(CastToObjCClass(nullptr, base), nullptr);
    objc_release(plain);
    objc_release(object);
}

TEST(ObjCClassHelpersTest, SubclassNamesJoinTheUniqueNameAndTheSuperclass)
{
    Class view = AllocateObjCClass(Unique("HelpersTest_View").c_str(), nullptr);
    ASSERT_TRUE(RegisterObjCClass(view));
    const std::unique_ptr<char[]> name(MakeObjCSubclassName("CWidget", view));
    ASSERT_NE(name, nullptr);
    // The parts are the unique name, an underscore and the superclass name, so the same base name
    // over two different superclasses gives two different classes.
    EXPECT_EQ(std::string(name.get()), std::string("CWidget") + MakeModuleSuffix() + "_" + GetObjCClassName(view));
    EXPECT_EQ(MakeObjCSubclassName(nullptr, view), nullptr);
    EXPECT_EQ(MakeObjCSubclassName("CWidget", nullptr), nullptr);
    EXPECT_EQ(GetObjCClassName(nullptr), nullptr);

    // Finding or creating: the second request finds the first class and adds
    // nothing to it.
    static int built;
    built = 0;
    auto findOrCreate = [&]() -> Class {
        const std::unique_ptr<char[]> subclassName(MakeObjCSubclassName("CWidget", view));
        // The lookup comes before the allocation because allocating a name that is already taken
        // returns null, and the lines after it would then work on a null class.
        if (Class cls = FindObjCClass(subclassName.get()))
            return cls;
        Class cls = AllocateObjCClass(subclassName.get(), GetObjCClassName(view));
        ++built;
        AddObjCMethod(cls, sel_registerName("isFlipped"), [](id, SEL) -> BOOL { return YES; });
        RegisterObjCClass(cls);
        return cls;
    };
    Class first = findOrCreate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(findOrCreate(), first);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(class_getSuperclass(first), view);
    // class_copyMethodList lists the class's own methods without inherited ones, so a count of 1
    // means that the second request added no method.
    unsigned int count = 0;
    Method* methods = class_copyMethodList(first, &count);
    EXPECT_EQ(count, 1u);
    // The runtime allocates the list with malloc and leaves it to the caller to free.
    free(methods);
}

namespace Signatures {
// Only the types of these functions matter: AddObjCMethod derives the encoding from them, and the
// test never sends the messages.
void Plain(id, SEL) {}
void WithObject(id, SEL, id) {}
id HitTest(id self, SEL, CGPoint) { return self; }
BOOL Answer(id, SEL) { return YES; }
// bool and char are kept apart on purpose, as they encode as B and c. BOOL encodes as c here, the
// same as char.
void WithBool(id, SEL, bool) {}
void WithChar(id, SEL, char) {}
uint64_t Operation(id, SEL, id) { return 0; }
BOOL AnswerFor(id, SEL, id) { return YES; }
void Draw(id, SEL, CGRect) {}
} // namespace Signatures

TEST(ObjCClassHelpersTest, MethodEncodingsJoinReturnReceiverAndArguments)
{
    Class cls = AllocateObjCClass(Unique("HelpersTest_Encodings").c_str(), nullptr);
    ASSERT_NE(cls, nullptr);
    struct Case
    {
        const char* selector;
        bool added;
        const char* encoding;
    };
    using namespace Signatures;
    // The AddObjCMethod calls run while this table is being initialised, so all methods are on the
    // class before the loop reads the first encoding back.
    const Case cases[] = {
        {"dealloc", AddObjCMethod(cls, sel_registerName("dealloc"), &Plain), "v@:"},
        {"mouseDown:", AddObjCMethod(cls, sel_registerName("mouseDown:"), &WithObject), "v@:@"},
        {"hitTest:", AddObjCMethod(cls, sel_registerName("hitTest:"), &HitTest), "@@:{CGPoint=dd}"},
        {"isOpaque", AddObjCMethod(cls, sel_registerName("isOpaque"), &Answer), "c@:"},
        {"setEnabled:", AddObjCMethod(cls, sel_registerName("setEnabled:"), &WithBool), "v@:B"},
        {"qnaExtSetShouldNotMoveWhileResize:",
         AddObjCMethod(cls, sel_registerName("qnaExtSetShouldNotMoveWhileResize:"), &WithChar), "v@:c"},
        {"draggingEntered:", AddObjCMethod(cls, sel_registerName("draggingEntered:"), &Operation), "Q@:@"},
        {"acceptsFirstMouse:", AddObjCMethod(cls, sel_registerName("acceptsFirstMouse:"), &AnswerFor), "c@:@"},
        {"drawRect:", AddObjCMethod(cls, sel_registerName("drawRect:"), &Draw),
         "v@:{CGRect={CGPoint=dd}{CGSize=dd}}"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.added) << c.selector;
        // For drawRect: the text reads v, @ and : as before, then the CGRect argument as a struct
        // of two nested structs with two doubles (d) each.
        EXPECT_STREQ(method_getTypeEncoding(class_getInstanceMethod(cls, sel_registerName(c.selector))), c.encoding)
            << c.selector;
    }
    // The class itself already has it.
    EXPECT_FALSE(AddObjCMethod(cls, sel_registerName("dealloc"), &Plain));
    // Adding dealloc a second time fails although NSObject's own dealloc did not stop the first:
    // only a method on the class itself counts as a duplicate.
    EXPECT_FALSE(AddObjCMethod(nullptr, sel_registerName("dealloc"), &Plain));
}

TEST(ObjCClassHelpersTest, UnknownProtocolsAreLeftOutAndTheClassStillBuilt)
{
    const std::string protocolName = Unique("HelpersTest_Protocol");
    Protocol* protocol = objc_allocateProtocol(protocolName.c_str());
    ASSERT_NE(protocol, nullptr);
    // A protocol can be looked up by name only once it is registered, and AddObjCProtocol is given
    // nothing but the name.
    objc_registerProtocol(protocol);

    Class cls = AllocateObjCClass(Unique("HelpersTest_Conforming").c_str(), nullptr);
    // A missing protocol is reported by the result alone. The class stays usable, which the
    // registration and lookup below confirm.
    EXPECT_FALSE(AddObjCProtocol(cls, "HelpersTest_NoSuchProtocol"));
    EXPECT_TRUE(AddObjCProtocol(cls, protocolName.c_str()));
    EXPECT_FALSE(AddObjCProtocol(nullptr, protocolName.c_str()));
    EXPECT_FALSE(AddObjCProtocol(cls, nullptr));
    ASSERT_TRUE(RegisterObjCClass(cls));
    EXPECT_EQ(FindObjCClass(GetObjCClassName(cls)), cls);
    EXPECT_TRUE(class_conformsToProtocol(cls, protocol));
}

TEST(ObjCClassHelpersTest, ObjectsChangeClassAndAreCastBeforeAMessage)
{
    Class first = AllocateObjCClass(Unique("HelpersTest_First").c_str(), nullptr);
    Class second = AllocateObjCClass(Unique("HelpersTest_Second").c_str(), nullptr);
    static int pokes;
    pokes = 0;
    AddObjCMethod(second, sel_registerName("poke"), [](id, SEL) { ++pokes; });
    RegisterObjCClass(first);
    RegisterObjCClass(second);

    // The object starts as an instance of first, which has no poke method. Neither class adds
    // instance variables, so the later change of class leaves the layout as it was.
    id object = class_createInstance(first, 0);
    // The message only the second class understands is never sent to another.
    if (id cast = CastToObjCClass(object, second))
        objc_msgSend(cast, sel_registerName("poke"));
    EXPECT_EQ(pokes, 0);

    // The call returns the class the object had before and changes the object in place. The same
    // pointer therefore passes the cast that failed above.
    EXPECT_EQ(SetObjCObjectClass(object, second), first);
    EXPECT_EQ(object_getClass(object), second);
    if (id cast = CastToObjCClass(object, second))
        objc_msgSend(cast, sel_registerName("poke"));
    EXPECT_EQ(pokes, 1);
    EXPECT_EQ(SetObjCObjectClass(nullptr, first), nullptr);
    objc_release(object);
}

} // namespace
} // namespace Orrin::GUI::Private
