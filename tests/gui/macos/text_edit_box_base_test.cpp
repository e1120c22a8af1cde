/*
 * Drives a native text field through simulated focus, typing and key presses and checks what
 * reaches the text value behind it. Editing is a gesture on that value: begin when the field gains
 * focus, set when text is committed, end when focus leaves. A recording value logs those calls,
 * while changes made from elsewhere bypass the log and must show up in the field. Further tests
 * cover colours, command keys and the enter event. The fixture gives the value its text before it
 * creates the box, so creation itself has to read it.
 */
#include "gui/macos/text_edit_box_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/char_string.h"
#include "gui/native_conversions.h"
#include "tests/gui/macos/native_control_test_support.h"

namespace Orrin::GUI::Widgets {
namespace {

using StandIn::Cocoa::KeyStroke;
using Testing::Property;
using Testing::Sel;

// A text value that writes every gesture call to a log.
class CRecordingText : public DataModel::TICaptureValue<const char*>
{
public:
    // One provider serves the three events, so a listener to any of them is notified by value
    // changes; beginning or ending a capture notifies nobody.
    Core::IEventProvider& GetValueChangedEvent() const override { return m_changed; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_changed; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_changed; }
    const char* GetValue() const override { return m_text.GetString(); }
    void SetValue(const char* text) override
    {
        // Building a std::string from a null pointer is undefined, so null is logged as a word.
        log.push_back(std::string("set ") + (text ? text : "(null)"));
        m_text.Set(text);
        m_changed.Notify();
    }
    bool IsCapturing() const override { return m_capturing; }
    void BeginCapture() override
    {
        log.push_back("begin");
        m_capturing = true;
    }
    void EndCapture() override
    {
        log.push_back("end");
        m_capturing = false;
    }
    // From elsewhere: no gesture.
    void Change(const char* text)
    {
        m_text.Set(text);
        m_changed.Notify();
    }

    std::vector<std::string> log;

private:
    Core::CCharString m_text;
    // Mutable because the const getters hand out a non-const reference.
    mutable Core::CEventProvider m_changed;
    bool m_capturing = false;
};

class CEditBox : public CTextEditBoxBase
{
public:
    explicit CEditBox(CRecordingText& text) : CTextEditBoxBase(&text) {}
};

struct CCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

class TextEditBoxTest : public Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
        ASSERT_TRUE(otherParent.Create(&parent));
        text.Change("old");
        box.SetPosition(Core::C2DPoint(5, 5));
        ASSERT_TRUE(box.Create(&parent));
        ASSERT_TRUE(other.Create(&parent));
        // The counter is declared after the box and so destroyed before it. TearDown removes it
        // while both still exist, or the box would keep a dangling pointer.
        box.GetFocusChangedEventProvider().AddListener(&focusChanges);
    }
    void TearDown() override
    {
        box.GetFocusChangedEventProvider().RemoveListener(&focusChanges);
        NativeWidgetTest::TearDown();
    }
    std::string FieldText() { return Property(box.GetNativeHandle(), "stringValue"); }
    std::string StringValue()
    {
        id string = objc_msgSend<id>(box.GetNativeHandle(), Sel("stringValue"));
        // The characters belong to the NSString; returning std::string copies them.
        return objc_msgSend<const char*>(string, Sel("UTF8String"));
    }

    Testing::CPlainWidget parent;
    Testing::CPlainWidget otherParent;
    CRecordingText text, otherText;
    // The boxes keep pointers to the texts, so the texts are declared first and destroyed last.
    CEditBox box{text};
    CEditBox other{otherText};
    CCounter focusChanges;
};

TEST_F(TextEditBoxTest, CreationAppliesTheValueAndTheSettings)
{
    id field = box.GetNativeHandle();
    EXPECT_EQ("old", StringValue());
    EXPECT_EQ("YES", Property(field, "bordered"));
    EXPECT_EQ("YES", Property(objc_msgSend<id>(field, Sel("cell")), "scrollable"));
    // The fixture sets a position but no size, so 75 by 23 is what the box takes by itself.
    EXPECT_EQ(75, box.GetSize().GetWidth());
    EXPECT_EQ(23, box.GetSize().GetHeight());
    EXPECT_EQ(YES, objc_msgSend<BOOL>(field, Sel("canBecomeKeyView")));
    box.SetBordered(false);
    EXPECT_EQ("NO", Property(field, "bordered"));
    ASSERT_NE(nullptr, box.GetFont());
    EXPECT_EQ(objc_msgSend<id>(field, Sel("font")), Testing::NativeFontObject(box.GetFont()));
}

TEST_F(TextEditBoxTest, EditingGesturesWithAndWithoutChangeOnType)
{
    const struct
    {
        bool changeOnType;
        std::vector<std::string> log;
    } cases[] = {
        {false, {"begin", "set abc", "end"}},
        {true, {"begin", "set a", "set ab", "set abc", "set abc", "end"}},
    };
    for (const auto& c : cases) {
        // Change leaves no log entry, but the previous case has left its own, hence the clear on
        // the next line.
        text.Change("");
        text.log.clear();
        box.SetChangeOnType(c.changeOnType);
        StandIn::Cocoa::FocusTextField(box.GetNativeHandle());
        EXPECT_TRUE(box.HasFocus());
        StandIn::Cocoa::TypeText("abc");
        // Tab moves the focus on, which commits the text and ends the capture.
        StandIn::Cocoa::PressKey(StandIn::Cocoa::TabKey());
        EXPECT_EQ(c.log, text.log) << c.changeOnType;
        EXPECT_STREQ("abc", text.GetValue());
        EXPECT_FALSE(text.IsCapturing());
        EXPECT_FALSE(box.HasFocus());
    }
}

TEST_F(TextEditBoxTest, EveryEndOfEditingEndsTheCaptureAndCountsAsFocusLoss)
{
    text.log.clear();
    StandIn::Cocoa::FocusTextField(box.GetNativeHandle());
    // Taken after the box gained focus, so that the difference of one below counts the loss alone.
    const int before = focusChanges.count;
    // Focus moves to another field without anything typed.
    StandIn::Cocoa::FocusTextField(other.GetNativeHandle());
    EXPECT_FALSE(text.IsCapturing());
    // Calling back() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(text.log.empty());
    EXPECT_EQ("end", text.log.back());
    EXPECT_FALSE(box.HasFocus());
    EXPECT_EQ(before + 1, focusChanges.count);

    text.log.clear();
    StandIn::Cocoa::FocusTextField(box.GetNativeHandle());
    StandIn::Cocoa::TypeText("x");
    // Here focus goes to no other field, and the capture still has to end.
    StandIn::Cocoa::RemoveFocus(window);
    EXPECT_FALSE(text.IsCapturing());
    EXPECT_EQ("end", text.log.back());
}

TEST_F(TextEditBoxTest, ValueChangesRefreshTheFieldAndColoursSendOnlyChanges)
{
    text.Change("new");
    EXPECT_EQ("new", StringValue());

    id field = box.GetNativeHandle();
    // Red sits in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is blue.
    const uint32_t red = 0x0000FF;
    box.SetBackgroundColor(red);
    EXPECT_EQ(red, NSColorToRGB(objc_msgSend<id>(field, Sel("backgroundColor"))));
    // The stored colour again: the field keeps what it was given since.
    id blue = MakeNSColor(0xFF0000);
    // Sent straight to the field, so the box does not know of it. Setting the box's stored colour
    // again is then no change and leaves blue in place; green differs and is sent.
    objc_msgSend<void, id>(field, Sel("setTextColor:"), blue);
    objc_release(blue);
    box.SetTextColor(GetSystemColor(0));
    EXPECT_EQ(0xFF0000u, NSColorToRGB(objc_msgSend<id>(field, Sel("textColor"))));
    box.SetTextColor(0x00FF00);
    EXPECT_EQ(0x00FF00u, NSColorToRGB(objc_msgSend<id>(field, Sel("textColor"))));
}

TEST_F(TextEditBoxTest, CommandKeysInTheFocusedFieldGoToTheFirstResponder)
{
    // The focused field's editor copies; Command-Shift-C is the superclass's.
    StandIn::Cocoa::FocusTextField(box.GetNativeHandle());
    StandIn::Cocoa::TypeText("abc");
    // Selects the whole text, as copying needs a selection.
    objc_msgSend<void, id>(box.GetNativeHandle(), Sel("selectText:"), nil);
    // Bit 20 of the modifier flags is Command; bit 17, added below, is Shift.
    KeyStroke copy{"c", "c", 8, NSUInteger(1) << 20};
    StandIn::Cocoa::PressKey(copy);
    EXPECT_EQ(std::vector<std::string>{"public.utf8-plain-text"}, StandIn::Cocoa::GetPasteboardTypes());

    KeyStroke shifted{"C", "c", 8, (NSUInteger(1) << 20) | (NSUInteger(1) << 17)};
    // Answered by the superclass: no edit action is sent.
    objc_msgSend<void>(objc_msgSend<id>(StandIn::Cocoa::Testing::ClassObject("NSPasteboard"), Sel("generalPasteboard")),
                       Sel("clearContents"));
    // The pasteboard was emptied first, since the types left by the earlier copy would hide
    // whether this key press copied too.
    StandIn::Cocoa::PressKey(shifted);
    EXPECT_TRUE(StandIn::Cocoa::GetPasteboardTypes().empty());
}

TEST_F(TextEditBoxTest, ReleasingReturnRaisesTheEnterEventOnce)
{
    CCounter enter;
    box.GetEnterEvent().AddListener(&enter);
    StandIn::Cocoa::FocusTextField(box.GetNativeHandle());
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    // Pressing the key raises nothing; the event comes with the release.
    EXPECT_EQ(0, enter.count);
    StandIn::Cocoa::KeyUp(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(1, enter.count);
    // The counter is local and the box outlives it, so it has to be removed before the test
    // returns.
    box.GetEnterEvent().RemoveListener(&enter);
}

} // namespace
} // namespace Orrin::GUI::Widgets
