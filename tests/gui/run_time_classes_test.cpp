#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/objc/runtime.h"

namespace Orrin::GUI {
namespace {

// One copy of the test module (tests/gui/widget_class_module.cpp) loaded
// from its own file, with local symbols; it stays loaded, since the classes
// it made point into its code.
class CModuleCopy
{
public:
    explicit CModuleCopy(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(ORRIN_GUI_TEST_MODULE, path, std::filesystem::copy_options::overwrite_existing);
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    bool IsLoaded() const { return m_handle != nullptr; }
    std::string Suffix() const { return Call<const char* (*)()>("Suffix")(); }
    Class ViewClass(int* methodsAdded) const { return Call<Class (*)(int*)>("ViewClass")(methodsAdded); }
    Class Find(const char* name) const { return Call<Class (*)(const char*)>("Find")(name); }
    Class FindRegistered(const char* name) const { return Call<Class (*)(const char*)>("FindRegistered")(name); }

    // The load address the dynamic linker gave this copy, as "_%p".
    std::string ExpectedSuffix() const
    {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(Call<const char* (*)()>("Suffix")), &info);
        char text[50];
        std::snprintf(text, sizeof(text), "_%p", info.dli_fbase);
        return text;
    }

private:
    template <typename Function>
    Function Call(const char* name) const
    {
        return reinterpret_cast<Function>(dlsym(m_handle, (std::string("WidgetClassModule_") + name).c_str()));
    }

    void* m_handle = nullptr;
};

TEST(RunTimeClassesTest, TwoCopiesOfAModuleMakeTwoViewClassesEachFindingItsOwn)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orrin_run_time_classes_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const CModuleCopy first(folder / "first" / "module.so");
    const CModuleCopy second(folder / "second" / "module.so");
    ASSERT_TRUE(first.IsLoaded());
    ASSERT_TRUE(second.IsLoaded());

    for (const CModuleCopy* copy : {&first, &second}) {
        const std::string suffix = copy->Suffix();
        EXPECT_EQ(suffix, copy->ExpectedSuffix());
        EXPECT_EQ(suffix.rfind("_0x", 0), 0u) << suffix;
        EXPECT_EQ(suffix.find_first_of("ABCDEF"), std::string::npos) << suffix;
    }
    EXPECT_NE(first.Suffix(), second.Suffix());

    int added = 0;
    Class firstClass = first.ViewClass(&added);
    EXPECT_EQ(added, 4);
    Class secondClass = second.ViewClass(&added);
    EXPECT_EQ(added, 4);
    ASSERT_NE(firstClass, nullptr);
    ASSERT_NE(secondClass, nullptr);
    EXPECT_NE(firstClass, secondClass);

    const std::string firstName = class_getName(firstClass);
    const std::string secondName = class_getName(secondClass);
    EXPECT_EQ(firstName, "CWidget" + first.Suffix() + "_NSView");
    EXPECT_EQ(secondName, "CWidget" + second.Suffix() + "_NSView");
    EXPECT_EQ(class_getSuperclass(firstClass), objc_getClass("NSView"));

    // Each copy finds its own class under its own name, and its registry
    // holds nothing of the other copy.
    EXPECT_EQ(first.Find(firstName.c_str()), firstClass);
    EXPECT_EQ(second.Find(secondName.c_str()), secondClass);
    EXPECT_EQ(first.FindRegistered(firstName.c_str()), firstClass);
    EXPECT_EQ(first.FindRegistered(secondName.c_str()), nullptr);
    EXPECT_EQ(second.FindRegistered(firstName.c_str()), nullptr);

    // A second request gives the same class and adds nothing.
    EXPECT_EQ(first.ViewClass(&added), firstClass);
    EXPECT_EQ(added, 0);
    unsigned int count = 0;
    std::free(class_copyMethodList(firstClass, &count));
    EXPECT_EQ(count, 4u);

    // The copies stay mapped without their files.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace Orrin::GUI
