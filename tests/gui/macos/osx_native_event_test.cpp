/*
 * Checks that native event objects forward an Objective-C message, with its arguments, either to a
 * superclass implementation or to another object, and keep the answer. Two classes registered at
 * run time take the messages, and their methods append what they were given to one shared log
 * string, so a single comparison covers order, arguments and number of calls. The fixture empties
 * that log and makes new objects before each test. The later tests reuse the same classes for
 * sends that must not happen, where the log has to stay empty.
 */
#include "gui/macos/osx_native_event.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Private {
namespace {

using namespace StandIn::Cocoa::Testing;

// Global because the method implementations are plain functions that cannot reach the fixture.
std::string g_log;

void NoArguments(id, SEL selector)
{
    g_log += std::string(sel_getName(selector)) + " ";
}

BOOL AnswerYes(id, SEL)
{
    g_log += "answer ";
    // YES differs from the NO that an unanswered event reports, so a lost return value would show.
    return YES;
}

void SetEnabled(id, SEL, BOOL value)
{
    g_log += "enabled:" + std::to_string(value) + " ";
}

void WithObject(id, SEL selector, id object)
{
    // The selector already ends in a colon, so windowDidMove: with an argument logs
    // "windowDidMove:object ". A nil argument still leaves an entry.
    g_log += std::string(sel_getName(selector)) + (object ? "object " : "nil ");
}

void DrawRect(id, SEL, CGRect rect)
{
    g_log += "draw:" + std::to_string(static_cast<int>(rect.origin.x)) + "," +
             std::to_string(static_cast<int>(rect.size.height)) + " ";
}

id HitTest(id self, SEL, CGPoint point)
{
    g_log += "hit:" + std::to_string(static_cast<int>(point.x)) + " ";
    // Answering self shows which object took the message.
    return self;
}

BOOL ShouldClose(id, SEL, id)
{
    g_log += "shouldClose ";
    // The opposite of the true that a close event reports when no method answered it.
    return NO;
}

// A class that implements every message, and a subclass whose instances
// receive them: a super send to the first class reaches its methods.
Class ImplementingClass()
{
    // The Objective-C runtime accepts a class name once, so the static initializer registers the
    // class on first use and later tests share it.
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "NativeEventTest_Implementing", 0);
        // The encoding lists the return type, then self, the selector and the arguments: "v@:" is
        // void without arguments, "v@:c" adds one char-sized value.
        Add(made, "refresh", NoArguments, "v@:");
        Add(made, "isReady", AnswerYes, "c@:");
        Add(made, "setEnabled:", SetEnabled, "v@:c");
        Add(made, "mouseDown:", WithObject, "v@:@");
        Add(made, "windowDidMove:", WithObject, "v@:@");
        Add(made, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        Add(made, "hitTest:", HitTest, "@@:{CGPoint=dd}");
        Add(made, "windowShouldClose:", ShouldClose, "c@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

Class ReceivingClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(ImplementingClass(), "NativeEventTest_Receiving", 0);
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

class NativeEventTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The log outlives a single test, so entries of the previous one would otherwise fail the
        // comparison.
        g_log.clear();
        receiver = New(class_getName(ReceivingClass()));
        implementing = New(class_getName(ImplementingClass()));
        plain = New("NSObject");
    }
    void TearDown() override
    {
        objc_release(receiver);
        objc_release(implementing);
        objc_release(plain);
        AppKitTest::TearDown();
    }

    id receiver = nil;
    id implementing = nil;
    id plain = nil;
};

TEST_F(NativeEventTest, SuperSendsAndSendsCarryTheArgumentsAndKeepTheAnswers)
{
    const Class super = ImplementingClass();
    COSXNativeEvent refresh(receiver, Sel("refresh"));
    refresh.CallSuper(super);
    refresh.SendTo(implementing);
    COSXNativeBoolReturnEvent ready(receiver, Sel("isReady"));
    ready.CallSuper(super);
    EXPECT_EQ(ready.GetResult(), YES);
    COSXNativeBoolEvent enable(receiver, Sel("setEnabled:"), YES);
    enable.SendTo(implementing);
    COSXNativeDrawEvent draw(receiver, Sel("drawRect:"), CGRect{{3, 0}, {10, 7}});
    draw.CallSuper(super);
    // The argument block is the address of the event's own rectangle, not of a copy.
    EXPECT_EQ(draw.GetArguments(), static_cast<const void*>(&draw.GetRect()));
    COSXNativeHitTestEvent hit(receiver, Sel("hitTest:"), CGPoint{5, 6});
    hit.SendTo(implementing);
    EXPECT_EQ(hit.GetResult(), implementing);
    COSXNativeNotificationEvent moved(receiver, Sel("windowDidMove:"), plain);
    moved.CallSuper(super);
    COSXNativeShouldCloseEvent close(receiver, Sel("windowShouldClose:"), plain);
    close.CallSuper(super);
    EXPECT_FALSE(close.GetResult());
    // "refresh" appears twice, for the super send and the direct send. "draw:3,7" is the origin's
    // x and the height, "hit:5" the point's x.
    EXPECT_EQ(g_log, "refresh refresh answer enabled:1 draw:3,7 hit:5 windowDidMove:object shouldClose ");

    EXPECT_EQ(refresh.GetNativeEvent(), &refresh);
    EXPECT_EQ(refresh.GetReceiver(), receiver);
    EXPECT_EQ(refresh.GetNSEvent(), nil);
    EXPECT_EQ(refresh.GetArguments(), nullptr);
}

TEST_F(NativeEventTest, ASuperclassOrTargetWithoutTheSelectorLeavesEverythingAsItWas)
{
    const Class root = objc_getClass("NSObject");
    COSXNativeBoolReturnEvent ready(receiver, Sel("isReady"));
    COSXNativeShouldCloseEvent close(receiver, Sel("windowShouldClose:"), plain);
    COSXNativeHitTestEvent hit(receiver, Sel("hitTest:"), CGPoint{1, 1});
    COSXNativeBoolEvent enable(receiver, Sel("setEnabled:"), YES);
    COSXNativeDrawEvent draw(receiver, Sel("drawRect:"), CGRect{});
    COSXNativeNotificationEvent moved(receiver, Sel("windowDidMove:"), plain);
    COSXNativeEvent refresh(receiver, Sel("refresh"));
    // NSObject implements none of these selectors, so a send made without checking would raise an
    // unrecognized selector exception instead of just logging nothing.
    INativeEvent* events[] = {&ready, &close, &hit, &enable, &draw, &moved, &refresh};
    for (INativeEvent* event : events) {
        event->CallSuper(root);
        event->SendTo(plain);
        event->CallSuper(nullptr);
        event->SendTo(nil);
    }
    // A missing receiver or selector: no super send, even to a superclass that
    // has the method.
    COSXNativeEvent noReceiver(nil, Sel("refresh"));
    noReceiver.CallSuper(ImplementingClass());
    COSXNativeEvent noSelector(receiver, nullptr);
    noSelector.CallSuper(ImplementingClass());
    // This object does implement refresh, so it is the null selector alone that stops the send.
    noSelector.SendTo(implementing);

    EXPECT_EQ(g_log, "");
    EXPECT_EQ(ready.GetResult(), NO);
    // An unanswered close request allows the close, whereas the other two results start as NO and
    // nil.
    EXPECT_TRUE(close.GetResult());
    EXPECT_EQ(hit.GetResult(), nil);
}

TEST_F(NativeEventTest, AnArgumentThatIsNoEventIsKeptAsNilAndNotSentToTheSuperclass)
{
    COSXNativeNSEvent event(receiver, Sel("mouseDown:"), plain);
    EXPECT_EQ(event.GetNSEvent(), nil);
    // The argument slot exists and contains nil. A null pointer here would mean a message without
    // arguments, as for refresh.
    ASSERT_NE(event.GetArguments(), nullptr);
    EXPECT_EQ(*static_cast<id*>(event.GetArguments()), nil);
    event.CallSuper(ImplementingClass());
    // The superclass does have mouseDown:, so forwarding the nil would have logged "mouseDown:nil
    // ".
    EXPECT_EQ(g_log, "");
}

TEST_F(NativeEventTest, DummyEventsStandForNoMessageAndWrappersAnswerTheirNativeEvent)
{
    CDummyEvent dummy;
    dummy.CallSuper(ImplementingClass());
    dummy.SendTo(implementing);
    EXPECT_EQ(g_log, "");
    EXPECT_EQ(dummy.GetNativeEvent(), &dummy);
    EXPECT_EQ(dummy.GetReceiver(), nil);
    EXPECT_EQ(dummy.GetSelector(), nullptr);
    EXPECT_EQ(dummy.GetNSEvent(), nil);
    EXPECT_EQ(dummy.GetArguments(), nullptr);

    COSXNativeEvent native(receiver, Sel("refresh"));
    CEvent wrapper(native);
    EXPECT_EQ(wrapper.GetNativeEvent(), &native);
}

} // namespace
} // namespace Orrin::GUI::Private
