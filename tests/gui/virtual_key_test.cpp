/*
 * Checks how native key events become virtual keys, first from a plain event type, characters and
 * flags, then from events that travel through a window. For the second part a view class is
 * registered at run time whose key handlers translate the event they get and append the result to
 * g_keys. The window must be key and the view its first responder before keys are sent, or the
 * handlers would not be called.
 */
#include "gui/virtual_key.h"

#include <gtest/gtest.h>

#include "platform/cocoa/ns_event.h"

namespace Orrin::GUI::Keys {
namespace {

TEST(VirtualKeyTest, NativeEventsMapToKeys)
{
    // The function-key flag of a native event. It decides between two keys in the table: character
    // 127 is kDelete with it and kBackspace without it, and 0xF728 behaves the same way.
    const uintptr_t fn = uintptr_t(1) << 23;
    struct Case
    {
        uintptr_t type;
        std::u16string characters;
        uintptr_t flags;
        EVirtualKey expected;
    };
    // Rows with two modifiers fix the precedence: option wins over command, and so does control.
    // Key events with no character or with two give kCharacter, not kUnknown. An event that is
    // neither a key nor a modifier change gives kUnknown, even though its characters hold an "a".
    const Case cases[] = {
        {NSEventTypeKeyDown, u"\r", 0, kEnter},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(3)), 0, kEnter},
        {NSEventTypeKeyUp, u" ", 0, kSpace},
        {NSEventTypeKeyDown, u"\t", 0, kTab},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(27)), 0, kEsc},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(127)), fn, kDelete},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF728)), fn, kDelete},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(127)), 0, kBackspace},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF728)), 0, kBackspace},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF729)), fn, kCharacter},   // Home
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF72B)), fn, kCharacter},   // End
        {NSEventTypeKeyDown, u"ab", 0, kCharacter},
        {NSEventTypeKeyDown, u"", 0, kCharacter},
        {NSEventTypeKeyDown, u"a", 0, kCharacter},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF735)), fn, kAlt},         // Menu
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF700)), fn, kArrowUp},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF703)), fn, kArrowRight},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF72C)), fn, kPgUp},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF72D)), fn, kPgDn},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF727)), fn, kInsert},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF704)), fn, kF1},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF704 + 19)), fn, kF20},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF736)), fn, kUnknown},
        {NSEventTypeKeyDown, std::u16string(1, char16_t(0xF747)), fn, kUnknown},
        {NSEventTypeFlagsChanged, u"", NSEventModifierFlagOption | NSEventModifierFlagCommand, kAlt},
        {NSEventTypeFlagsChanged, u"", NSEventModifierFlagShift, kShift},
        {NSEventTypeFlagsChanged, u"", NSEventModifierFlagCommand | NSEventModifierFlagControl, kCtrl},
        {NSEventTypeFlagsChanged, u"", NSEventModifierFlagCommand, kCmd},
        {NSEventTypeFlagsChanged, u"", fn, kUnknown},
        {NSEventTypeLeftMouseDown, u"a", 0, kUnknown},
    };
    // The message prints the first character as a number, since many of these are control or
    // private-use characters. An empty string prints as 0.
    for (const Case& c : cases)
        EXPECT_EQ(GetVirtualKey(c.type, c.characters, c.flags), c.expected)
            << c.type << " " << (c.characters.empty() ? 0 : int(c.characters[0])) << " " << c.flags;
    // Pins the number itself, so that inserting or reordering enumerators ahead of it is noticed.
    EXPECT_EQ(kF20, 37);
}

TEST(VirtualKeyTest, ModifierFlagBits)
{
    EXPECT_TRUE(IsModifierFlagSet(kModifierAlt, uintptr_t(1) << 19));
    EXPECT_TRUE(IsModifierFlagSet(kModifierShift, uintptr_t(1) << 17));
    EXPECT_TRUE(IsModifierFlagSet(kModifierCmd, uintptr_t(1) << 20));
    EXPECT_TRUE(IsModifierFlagSet(kModifierCtrl, uintptr_t(1) << 18));
    EXPECT_FALSE(IsModifierFlagSet(kModifierCmd, uintptr_t(1) << 19));
    // A value that is none of the modifiers gives false even with every flag bit set.
    EXPECT_FALSE(IsModifierFlagSet(4, ~uintptr_t(0)));
    // A null event is allowed and gives kUnknown.
    EXPECT_EQ(Orrin::GUI::GetVirtualKey(id(nullptr)), kUnknown);
}

} // namespace
} // namespace Orrin::GUI::Keys

#include <vector>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

// Global because a method implementation is a plain function and has no other way to reach the
// test's data. The test clears it before sending keys.
std::vector<int> g_keys;

void RecordKey(id, SEL, id event)
{
    g_keys.push_back(GetVirtualKey(event));
}

// A plain NSView refuses to be first responder, and without this answer the key events would not
// arrive at the view.
BOOL Accepts(id, SEL)
{
    return YES;
}

class NativeKeyEventTest : public AppKitTest
{
};

TEST_F(NativeKeyEventTest, KeysAreReadFromTheEvents)
{
    // The class is made once for the process, because its name cannot be registered a second time
    // if the test is repeated. The methods are added before registration.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSView"), "VirtualKeyTest_View", 0);
        Add(c, "keyDown:", &RecordKey, "v@:@");
        Add(c, "flagsChanged:", &RecordKey, "v@:@");
        Add(c, "acceptsFirstResponder", &Accepts, "c@:");
        objc_registerClassPair(c);
        return c;
    }();
    id window = MakeWindow(NSRect{{0, 0}, {100, 100}});
    id view = AddTo(ContentView(window), MakeView(NSRect{{0, 0}, {50, 50}}, class_getName(cls)));
    // Key events go to the first responder of the key window, so both this step and the next have
    // to come before the first key.
    objc_msgSend<void, id>(window, Sel("makeKeyAndOrderFront:"), nil);
    objc_msgSend<BOOL, id>(window, Sel("makeFirstResponder:"), view);
    g_keys.clear();

    // The three bytes are U+F728 in UTF-8, the same character as in the table above.
    StandIn::Cocoa::KeyDown({"\xEF\x9C\xA8", "", 117, 0, true}); // forward delete
    StandIn::Cocoa::KeyDown({"\x7F", "", 51, 0, false});         // backspace
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    // These bytes are U+F707, three past the 0xF704 of F1, hence kF1 + 3 in the expected list.
    StandIn::Cocoa::KeyDown({"\xEF\x9C\x87", "", 0, 0, true});   // F4
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    // Letting go of the modifier also sends a change event. It carries no flags, so the list ends
    // with kUnknown.
    StandIn::Cocoa::SetModifiers(0);
    EXPECT_EQ(g_keys, (std::vector<int>{Keys::kDelete, Keys::kBackspace, Keys::kEnter, Keys::kF1 + 3, Keys::kAlt,
                                        Keys::kUnknown}));
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

} // namespace
} // namespace Orrin::GUI
