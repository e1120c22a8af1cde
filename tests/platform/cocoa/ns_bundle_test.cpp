/*
 * Checks how NSBundle maps a class to a folder on disk. Copies of a module are placed in a bundle
 * layout and in a plain folder, classes are made from their code, and the bundle path reported for
 * each class is compared with the place its module was loaded from.
 */
#include "platform/cocoa/ns_bundle.h"

#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/objc/autorelease_pool.h"
#include "tests/platform/cocoa/foundation_test_support.h"
#include "tests/platform/module_copies.h"

namespace {

using namespace StandIn::Cocoa::Testing;

std::string BundlePath(id bundle)
{
    id path = objc_msgSend<id>(bundle, Sel("bundlePath"));
    const char* text = objc_msgSend<const char*>(path, Sel("UTF8String"));
    // Constructing a std::string from a null pointer is undefined, so a missing path becomes a
    // readable marker that makes the comparison fail.
    return text ? text : "<nil>";
}

id BundleForClass(Class cls)
{
    return objc_msgSend<id, Class>(ClassObject("NSBundle"), Sel("bundleForClass:"), cls);
}

int Nothing(id, SEL)
{
    return 0;
}

TEST(NSBundleTest, AClassIsInTheBundleOfTheModuleWithItsCode)
{
    void* pool = objc_autoreleasePoolPush();
    const auto folder = StandIn::Testing::MakeCopiesFolder("bundle");
    const StandIn::Testing::CModuleCopy inBundle(folder / "Effect.bundle" / "Contents" / "MacOS" / "Effect");
    const StandIn::Testing::CModuleCopy loose(folder / "plain" / "module.so");
    ASSERT_TRUE(inBundle.IsLoaded());
    ASSERT_TRUE(loose.IsLoaded());
    // Expected paths use the resolved form, in case the temporary folder is reached through a
    // link. This needs the folder to exist, so it comes before the removal below.
    const auto canonical = std::filesystem::canonical(folder);

    id bundle = BundleForClass(inBundle.MakeClass("NSBundleTest_InBundle"));
    EXPECT_EQ(BundlePath(bundle), (canonical / "Effect.bundle").string());
    EXPECT_EQ(BundleForClass(inBundle.FindClass("NSBundleTest_InBundle")), bundle); // one object per bundle
    // With no bundle layout around it, the module's own directory serves as the bundle path.
    EXPECT_EQ(BundlePath(BundleForClass(loose.MakeClass("NSBundleTest_Loose"))), (canonical / "plain").string());

    // A class whose code is in the test program is in the main bundle: the
    // program's folder.
    Class local = objc_allocateClassPair(objc_getClass("NSObject"), "NSBundleTest_Local", 0);
    // The method's implementation is what ties this class to the test program, as its superclass
    // lives elsewhere.
    class_addMethod(local, Sel("nothing"), reinterpret_cast<IMP>(Nothing), "i@:");
    objc_registerClassPair(local);
    char program[PATH_MAX] = {};
    // readlink does not terminate its result. The zeroed buffer and the size reduced by one leave
    // a closing null.
    ASSERT_GT(readlink("/proc/self/exe", program, sizeof(program) - 1), 0);
    const std::string programFolder = std::filesystem::path(program).parent_path().string();
    EXPECT_EQ(BundlePath(BundleForClass(local)), programFolder);
    EXPECT_EQ(BundlePath(objc_msgSend<id>(ClassObject("NSBundle"), Sel("mainBundle"))), programFolder);
    std::filesystem::remove_all(folder);
    objc_autoreleasePoolPop(pool);
}

} // namespace
