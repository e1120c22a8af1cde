/*
 * Tests the small Objective-C classes that connect native controls with C++ commands, and the
 * flipped view subclasses. A target is created around a command, gets its action message as a
 * control would send it, and the command's record shows what arrived. The targets are new objects
 * that the test releases.
 */
#include "gui/native_classes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/objc_classes.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

class NativeClassesTest : public AppKitTest
{
};

struct CountingCommand : Core::ICommand
{
    void Execute() override { ++runs; }
    int runs = 0;
};

struct IndexRecorder : Core::TIArgCommand<int>
{
    void Execute(int index) override { indices.push_back(index); }
    std::vector<int> indices;
};

TEST_F(NativeClassesTest, TheActionTargetRunsItsCommand)
{
    CountingCommand command;
    id target = CreateActionTarget(&command);
    ASSERT_NE(target, nullptr);
    objc_msgSend<void, id>(target, Sel("onAction:"), nil);
    objc_msgSend<void, id>(target, Sel("onAction:"), nil);
    EXPECT_EQ(command.runs, 2);
    // Objective-C class names are shared by the whole process; the module suffix is part of the
    // expected name.
    EXPECT_EQ(std::string(Private::GetObjCClassName(object_getClass(target))),
              std::string("COSXActionTarget") + Private::MakeModuleSuffix());
    // A target without a command is still created, shares the class of the first, and ignores its
    // action.
    id second = CreateActionTarget(nullptr);
    EXPECT_EQ(object_getClass(second), object_getClass(target));
    objc_msgSend<void, id>(second, Sel("onAction:"), nil);
    objc_release(second);
    objc_release(target);
}

// A menu of the test: the index of an item is its pointer value.
NSInteger FakeIndexOfItem(id, SEL, id item)
{
    // Items are therefore bare numbers cast to pointers, not objects: they may be passed along but
    // never sent a message or retained.
    return reinterpret_cast<NSInteger>(item);
}

TEST_F(NativeClassesTest, TheMenuItemTargetReportsTheItemsIndex)
{
    // Static because the name can be registered only once per process.
    static Class menuClass = [] {
        Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "NativeClassesTest_Menu", 0);
        Add(cls, "indexOfItem:", &FakeIndexOfItem, "q@:@");
        objc_registerClassPair(cls);
        return cls;
    }();
    id menu = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(menuClass), Sel("alloc")), Sel("init"));
    IndexRecorder recorder;
    id target = CreateMenuItemTarget(&recorder, menu);
    objc_release(menu); // the target keeps it
    // The sender is passed to the menu's indexOfItem:, which turns the fake item back into 3.
    objc_msgSend<void, id>(target, Sel("menuItemSelected:"), reinterpret_cast<id>(3));
    EXPECT_EQ(recorder.indices, std::vector<int>{3});
    objc_release(target);

    id withoutMenu = CreateMenuItemTarget(&recorder, nil);
    // A nil menu would answer index 0 to the question, yet nothing may be reported: the list stays
    // {3} instead of growing to {3, 0}.
    objc_msgSend<void, id>(withoutMenu, Sel("menuItemSelected:"), reinterpret_cast<id>(5));
    EXPECT_EQ(recorder.indices, std::vector<int>{3});
    objc_release(withoutMenu);
}

TEST_F(NativeClassesTest, FlippedSubclassesAreMadeOncePerViewClass)
{
    Class view = objc_getClass("NSView");
    Class flipped = GetFlippedViewClass(view);
    ASSERT_NE(flipped, nullptr);
    // The second request has to return the same class, as the name is already taken by then.
    EXPECT_EQ(GetFlippedViewClass(view), flipped);
    EXPECT_EQ(class_getSuperclass(flipped), view);
    EXPECT_EQ(std::string(Private::GetObjCClassName(flipped)),
              std::string("OSXGUIUtils_Flipped") + Private::MakeModuleSuffix() + "_NSView");
    id object = objc_msgSend<id, NSRect>(objc_msgSend<id>(reinterpret_cast<id>(flipped), Sel("alloc")),
                                         Sel("initWithFrame:"), NSRect{{0, 0}, {10, 10}});
    // NSView itself answers NO, so YES comes from the subclass.
    EXPECT_EQ(objc_msgSend<BOOL>(object, Sel("isFlipped")), YES);
    objc_release(object);
    EXPECT_EQ(GetFlippedViewClass(nullptr), nullptr);
}

} // namespace
} // namespace Orrin::GUI
