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
    static int runs = 0;
    return base + std::to_string(++runs);
}

Class NewClass(const std::string& name)
{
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
    StandIn::ObjC::ClearRecords();
    const std::vector<std::string> names = {Unique("RegistryTest_A"), Unique("RegistryTest_B"),
                                            Unique("RegistryTest_C")};
    {
        CObjCClassRegistry registry;
        for (const std::string& name : names)
            registry.AddRegisteredObjCClass(NewClass(name));
    }
    EXPECT_EQ(StandIn::ObjC::GetDisposedClassPairs(), (std::vector<std::string>{names[2], names[1], names[0]}));
    EXPECT_EQ(objc_getClass(names[0].c_str()), nullptr);
}

TEST(ObjCClassHelpersTest, UniqueNamesCarryTheModuleAddress)
{
    const std::unique_ptr<char[]> name(MakeUniqueObjCClassName("CWidget"));
    ASSERT_NE(name, nullptr);
    const std::string text = name.get();
    ASSERT_EQ(text.rfind("CWidget_0x", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("CWidget_0x").size());
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 10), std::string::npos) << text;
    EXPECT_EQ(std::string(name.get()), std::string("CWidget") + MakeModuleSuffix());
    EXPECT_EQ(MakeUniqueObjCClassName(nullptr), nullptr);
}

TEST(ObjCClassHelpersTest, ClassesAreBuiltFoundAndCast)
{
    const std::string baseName = Unique("HelpersTest_Base");
    EXPECT_EQ(AllocateObjCClass(nullptr, nullptr), nullptr);
    EXPECT_EQ(AllocateObjCClass(Unique("HelpersTest_Orphan").c_str(), "HelpersTest_NoSuchClass"), nullptr);

    Class base = AllocateObjCClass(baseName.c_str(), nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(class_getSuperclass(base), objc_getClass("NSObject"));
    EXPECT_EQ(AllocateObjCClass(baseName.c_str(), nullptr), nullptr); // name taken
    EXPECT_EQ(FindObjCClass(baseName.c_str()), nullptr);              // not registered yet
    ASSERT_TRUE(RegisterObjCClass(base));
    EXPECT_EQ(FindObjCClass(baseName.c_str()), base);
    EXPECT_FALSE(RegisterObjCClass(nullptr));

    Class derived = AllocateObjCClass(Unique("HelpersTest_Derived").c_str(), baseName.c_str());
    ASSERT_NE(derived, nullptr);
    static int calls;
    calls = 0;
    EXPECT_TRUE(AddObjCMethod(derived, sel_registerName("poke"), [](id, SEL) { ++calls; }));
    EXPECT_STREQ(method_getTypeEncoding(class_getInstanceMethod(derived, sel_registerName("poke"))), "v@:");
    RegisterObjCClass(derived);

    id object = class_createInstance(derived, 0);
    objc_msgSend(object, sel_registerName("poke"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ObjCDynamicCast(object, base), object);
    EXPECT_EQ(ObjCDynamicCast(object, derived), object);
    id plain = class_createInstance(base, 0);
    EXPECT_EQ(ObjCDynamicCast(plain, derived), nullptr);
    EXPECT_EQ(ObjCDynamicCast(nullptr, base), nullptr);
    objc_release(plain);
    objc_release(object);
}

} // namespace
} // namespace Orrin::GUI::Private
