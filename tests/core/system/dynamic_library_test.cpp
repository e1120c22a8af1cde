/*
 * Exercises loading shared objects and bundles, looking up functions in them, and releasing them
 * again. The system math library serves as a known good binary in both cases: its cosine is called
 * to show that a returned address really is usable. Errors are kept as one pending message that a
 * read or a later success clears. Bundles are reference counted, and each successful load must be
 * paired with two releases.
 */
#include "core/system/dynamic_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/core/scoped_temp_directory.h"

using namespace Orrin::System;
using Orrin::Testing::CScopedTempDirectory;

namespace {

// A shared object every Debian system has.
constexpr const char* kMathLibrary = "libm.so.6";

// A bundle needs an actual file for its executable, not just a library name for the loader to
// search, so the usual locations are probed. An empty result makes the bundle test skip instead of
// fail.
std::string MathLibraryPath()
{
    for (const char* path : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                             "/lib64/libm.so.6", "/usr/lib/libm.so.6"})
        if (::access(path, R_OK) == 0)
            return path;
    return {};
}

} // namespace

TEST(DynamicLibraryTest, LoadsLibrariesAndReportsErrors)
{
    void* handle = LoadDynamicLibrary(kMathLibrary);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetDynamicLibraryError(), nullptr);
    using Cosine = double (*)(double);
    auto cosine = reinterpret_cast<Cosine>(GetDynamicLibrarySymbol(handle, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    EXPECT_EQ(GetDynamicLibrarySymbol(handle, "no_such_symbol_in_libm"), nullptr);
    // The message is an array the caller owns, so the smart pointer uses the array form to free it
    // with delete[].
    std::unique_ptr<char[]> error(GetDynamicLibraryError());
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error.get()).find("no_such_symbol_in_libm"), std::string::npos);
    // Reading the error consumes it.
    EXPECT_EQ(GetDynamicLibraryError(), nullptr);

    // A success after a failure reports no error, even if the failure was never read.
    EXPECT_EQ(LoadDynamicLibrary("/nonexistent/libnothing.so"), nullptr);
    // This successful lookup is what clears the message left by the failed load above.
    EXPECT_NE(GetDynamicLibrarySymbol(handle, "sin"), nullptr);
    EXPECT_EQ(GetDynamicLibraryError(), nullptr);
    EXPECT_EQ(FreeDynamicLibrary(handle), 0);
}

TEST(DynamicLibraryTest, LoadsBundleExecutablesAndTheirFunctions)
{
    const std::string math = MathLibraryPath();
    if (math.empty())
        GTEST_SKIP() << "no math library found to stand in for a bundle executable";
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string bundlePath = folder.MakeBundle("Effect.vst3", "Effect", math);

    // Starts as false so that the true expected below can only come from LoadBundle.
    bool wasNotLoaded = false;
    CFBundleRef bundle = LoadBundle(bundlePath.c_str(), &wasNotLoaded);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(wasNotLoaded);
    // The creation reference and the extra one.
    EXPECT_EQ(GetBundleRetainCount(bundle), 2);

    using Cosine = double (*)(double);
    auto cosine = reinterpret_cast<Cosine>(GetBundleFunction(bundle, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetBundleFunction(bundle, "no_such_function"), nullptr);
    EXPECT_EQ(GetBundleFunction(bundle, nullptr), nullptr);
    EXPECT_EQ(GetBundleFunction(nullptr, "cos"), nullptr);

    // The same bundle again: its executable was loaded already.
    CFBundleRef again = LoadBundle(bundlePath.c_str(), &wasNotLoaded);
    ASSERT_EQ(again, bundle);
    EXPECT_FALSE(wasNotLoaded);
    // Each load of the same bundle adds two references to the one shared object: 2 + 2 = 4. Two
    // releases undo the second load, and two more undo the first.
    EXPECT_EQ(GetBundleRetainCount(bundle), 4);
    ReleaseBundle(again);
    ReleaseBundle(again);
    EXPECT_EQ(GetBundleRetainCount(bundle), 2);
    ReleaseBundle(bundle);
    EXPECT_EQ(GetBundleRetainCount(bundle), 1);
    // Gives back the last reference held here, so the bundle pointer must not be used after this;
    // the calls below pass null, which is accepted and counts as 0.
    ReleaseBundle(bundle);
    ReleaseBundle(nullptr);
    EXPECT_EQ(GetBundleRetainCount(nullptr), 0);
}

TEST(DynamicLibraryTest, BundleWithoutLoadableExecutableGivesNull)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string plain = folder.MakeDirectory("NotABundle");
    const std::string noExecutable = folder.MakeBundle("Empty.vst3", "Empty", "");
    // The bundle is created first, then a text file is put at its executable's path, giving a file
    // that exists but cannot be loaded.
    folder.MakeBundle("Broken.vst3", "Broken", "");
    folder.WriteFile("Broken.vst3/Contents/MacOS/Broken", "not a shared object");

    // Covers a folder that is no bundle, a bundle lacking its executable, one with an unusable
    // executable, and a path that does not exist.
    for (const std::string& path : {plain, noExecutable, folder / "Broken.vst3", folder / "missing.vst3"})
    {
        bool wasNotLoaded = false;
        EXPECT_EQ(LoadBundle(path.c_str(), &wasNotLoaded), nullptr) << path;
    }
    // Starts as true to show that the flag is written even when the path is null. The call after
    // it passes no flag at all, which is allowed too.
    bool wasNotLoaded = true;
    EXPECT_EQ(LoadBundle(nullptr, &wasNotLoaded), nullptr);
    EXPECT_FALSE(wasNotLoaded);
    EXPECT_EQ(LoadBundle("", nullptr), nullptr);

    // A failed load gives both references back: a later bundle for the same
    // folder starts afresh (count 1 after creation, not 2).
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, noExecutable.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, true);
    CFBundleRef fresh = CFBundleCreate(kCFAllocatorDefault, url);
    ASSERT_NE(fresh, nullptr);
    // If the failed load of this folder had kept a reference, the bundle would still be alive and
    // creating it again would return that same object with a higher count.
    EXPECT_EQ(CFGetRetainCount(fresh), 1);
    // All three objects came from Create functions, so each one is owned here and needs its own
    // release.
    CFRelease(fresh);
    CFRelease(url);
    CFRelease(string);
}
