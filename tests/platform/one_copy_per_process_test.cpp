// Two loaded copies of one module share the platform's run time: classes,
// selectors and the main thread object are one per process.
#include <gtest/gtest.h>

#include "platform/cocoa/ns_thread.h"
#include "tests/platform/module_copies.h"

namespace {

using StandIn::Testing::CModuleCopy;

TEST(OneCopyPerProcessTest, TwoCopiesOfAModuleShareTheRunTime)
{
    const auto folder = StandIn::Testing::MakeCopiesFolder("one_copy");
    const CModuleCopy first(folder / "first" / "module.so");
    const CModuleCopy second(folder / "second" / "module.so");
    ASSERT_TRUE(first.IsLoaded());
    ASSERT_TRUE(second.IsLoaded());

    Class made = first.MakeClass("OneCopyTest_First");
    Class other = second.MakeClass("OneCopyTest_Second");
    ASSERT_NE(made, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(second.FindClass("OneCopyTest_First"), made);
    EXPECT_EQ(first.FindClass("OneCopyTest_Second"), other);
    EXPECT_EQ(second.MakeClass("OneCopyTest_First"), nullptr); // the name is taken
    id instance = class_createInstance(made, 0);
    EXPECT_EQ(objc_msgSend<int>(instance, sel_registerName("answer")), 42);
    objc_release(instance);

    EXPECT_EQ(first.Intern("sharedSelector:"), second.Intern("sharedSelector:"));
    EXPECT_EQ(first.Intern("sharedSelector:"), sel_registerName("sharedSelector:"));

    EXPECT_EQ(first.MainThread(), second.MainThread());
    EXPECT_EQ(first.MainThread(), NSThread_mainThread());
    std::filesystem::remove_all(folder);
}

} // namespace
