#include "platform/cocoa/ns_text_field.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_event.h"
#include "platform/coregraphics/ct_font.h"
#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

std::vector<std::string> g_events;
std::string g_textAtChange;

// A field subclass that logs its editing messages, as the widget layer's
// run-time subclasses do before calling the stand-in's own.
Class LoggingFieldClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSTextField"), "TextFieldTest_Field", 0);
        const auto log = +[](id self, SEL selector, id notification) {
            std::string entry = sel_getName(selector);
            if (entry == "textDidChange:")
                entry += TextOf(objc_msgSend<id>(self, Sel("stringValue")));
            g_events.push_back(entry);
            EXPECT_EQ(objc_msgSend<id>(notification, Sel("object")), self);
            objc_super super{self, objc_getClass("NSTextField")};
            objc_msgSendSuper<void>(&super, selector, notification);
        };
        for (const char* name : {"textDidBeginEditing:", "textDidChange:", "textDidEndEditing:"})
            Add(made, name, log, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

class NSTextFieldTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        g_events.clear();
        SentLog().clear();
        m_window = MakeWindow(NSMakeRect(0, 0, 200, 100));
        objc_msgSend<void>(m_window, Sel("makeKeyAndOrderFront:"), nil);
        m_field = AddTo(ContentView(m_window), MakeView(NSMakeRect(10, 10, 100, 22), class_getName(LoggingFieldClass())));
        m_other = AddTo(ContentView(m_window), MakeView(NSMakeRect(10, 50, 100, 22), "NSTextField"));
    }
    void TearDown() override
    {
        objc_release(m_window);
        AppKitTest::TearDown();
    }

    std::string Value(id field) const
    {
        return TextOf(objc_msgSend<id>(field, Sel("stringValue")));
    }

    id m_window = nil;
    id m_field = nil;
    id m_other = nil;
};

TEST_F(NSTextFieldTest, TypingThenTabBeginsOnceChangesPerKeyAndEndsOnce)
{
    StandIn::Cocoa::FocusTextField(m_field);
    StandIn::Cocoa::TypeText("abc");
    StandIn::Cocoa::PressKey(StandIn::Cocoa::TabKey());
    EXPECT_EQ(g_events, (std::vector<std::string>{"textDidBeginEditing:", "textDidChange:a", "textDidChange:ab",
                                                  "textDidChange:abc", "textDidEndEditing:"}));
    EXPECT_EQ(Value(m_field), "abc");
    // Focus has left the field: more keys do not edit it.
    StandIn::Cocoa::TypeText("d");
    EXPECT_EQ(Value(m_field), "abc");
}

TEST_F(NSTextFieldTest, ReturnAndFocusLossEndEditingToo)
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "TextFieldTest_Target", 0);
        Add(made, "act:", +[](id, SEL, id) { g_events.push_back("action"); }, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    id target = New(class_getName(cls));
    objc_msgSend<void>(m_field, Sel("setTarget:"), target);
    objc_msgSend<void>(m_field, Sel("setAction:"), Sel("act:"));
    objc_msgSend<void>(m_field, Sel("setStringValue:"), Str("old"));

    StandIn::Cocoa::FocusTextField(m_field);
    StandIn::Cocoa::TypeText("x"); // replaces the whole text, selected on focus
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(g_events, (std::vector<std::string>{"textDidBeginEditing:", "textDidChange:x", "textDidEndEditing:",
                                                  "action"}));
    // The field keeps the focus; a new session ends when focus moves on,
    // even without a change.
    g_events.clear();
    StandIn::Cocoa::PressKey(StandIn::Cocoa::BackspaceKey());
    StandIn::Cocoa::FocusTextField(m_other);
    EXPECT_EQ(g_events, (std::vector<std::string>{"textDidBeginEditing:", "textDidChange:", "textDidEndEditing:"}));
    g_events.clear();
    StandIn::Cocoa::Click(m_window, NSMakePoint(20, 75)); // into the first field
    EXPECT_EQ(objc_msgSend<id>(m_window, Sel("firstResponder")), m_field);
    StandIn::Cocoa::RemoveFocus(m_window);
    EXPECT_EQ(g_events, (std::vector<std::string>{"textDidEndEditing:"}));
    // A disabled field takes no focus.
    objc_msgSend<void>(m_field, Sel("setEnabled:"), NO);
    StandIn::Cocoa::Click(m_window, NSMakePoint(20, 75));
    StandIn::Cocoa::FocusTextField(m_field);
    EXPECT_NE(objc_msgSend<id>(m_window, Sel("firstResponder")), m_field);
    objc_release(target);
}

TEST_F(NSTextFieldTest, TheEditorAnswersCutCopyPasteAndSelectAllThroughTheResponderChain)
{
    objc_msgSend<void>(m_field, Sel("setStringValue:"), Str("hello"));
    id app = objc_msgSend<id>(ClassObject("NSApplication"), Sel("sharedApplication"));
    const auto send = [&](const char* action) {
        return objc_msgSend<BOOL>(app, Sel("sendAction:to:from:"), Sel(action), nil, nil);
    };
    StandIn::Cocoa::FocusTextField(m_field); // selects everything
    EXPECT_TRUE(send("copy:"));
    const auto text = StandIn::Cocoa::GetPasteboardData("public.utf8-plain-text");
    EXPECT_EQ(std::string(text.begin(), text.end()), "hello");
    EXPECT_TRUE(send("cut:"));
    EXPECT_EQ(Value(m_field), "");
    EXPECT_TRUE(send("paste:"));
    EXPECT_TRUE(send("paste:"));
    EXPECT_EQ(Value(m_field), "hellohello");
    EXPECT_TRUE(send("selectAll:"));
    StandIn::Cocoa::TypeText("é");
    EXPECT_EQ(Value(m_field), "é");
    EXPECT_EQ(g_events.front(), "textDidBeginEditing:");
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "textDidBeginEditing:"), 1);
}

TEST_F(NSTextFieldTest, AFieldHasTheSystemFontUntilOneIsSet)
{
    id font = objc_msgSend<id>(m_field, Sel("font"));
    ASSERT_NE(font, nil);
    EXPECT_EQ(CTFontGetSize(static_cast<CTFontRef>(static_cast<const void*>(font))), 13);
    id small = static_cast<id>(const_cast<void*>(
        static_cast<const void*>(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 9, nullptr))));
    objc_msgSend<void>(m_field, Sel("setFont:"), small);
    EXPECT_EQ(objc_msgSend<id>(m_field, Sel("font")), small);
    objc_release(small);
}

TEST_F(NSTextFieldTest, CommandKeysAreOfferedAsKeyEquivalentsBeforeTheFirstResponder)
{
    static std::vector<std::string> offered;
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "TextFieldTest_Equivalents", 0);
        Add(made, "performKeyEquivalent:", +[](id, SEL, id event) -> BOOL {
            offered.push_back(TextOf(objc_msgSend<id>(event, Sel("charactersIgnoringModifiers"))));
            return offered.back() == "k";
        }, "c@:@");
        objc_registerClassPair(made);
        return made;
    }();
    offered.clear();
    AddTo(ContentView(m_window), MakeView(NSMakeRect(0, 0, 5, 5), class_getName(cls)));
    StandIn::Cocoa::FocusTextField(m_field);
    StandIn::Cocoa::PressKey({"k", "k", 40, NSEventModifierFlagCommand});
    StandIn::Cocoa::PressKey({"j", "j", 38, NSEventModifierFlagCommand});
    StandIn::Cocoa::PressKey({"q", "q", 12, 0});
    EXPECT_EQ(offered, (std::vector<std::string>{"k", "j"}));
    // A Command key nobody took reaches the field, which passes it on
    // without editing; the plain key edits.
    EXPECT_EQ(Value(m_field), "q");
}

} // namespace
