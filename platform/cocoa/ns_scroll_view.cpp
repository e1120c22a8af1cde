/*
 * Builds a three-level view tree: the scroll view holds a clip view, and the clip view holds the
 * document. Calls about the document are passed by the scroll view to its clip, which reads the
 * answer from its own subviews and keeps no separate pointer. Ownership follows the tree, so a
 * view lives through its superview, and the contentView property is only a weak note of which
 * subview is the clip.
 */
#include "platform/cocoa/ns_scroll_view.h"

#include "platform/cocoa/controls_internal.h"

namespace StandIn::Cocoa::Detail {

Class ScrollViewClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSScrollView", ViewClass());
    return cls;
}

Class ClipViewClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSClipView", ViewClass());
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

PropertyValue ObjectValue(id object, PropertyValue::Kind kind = PropertyValue::Kind::Object)
{
    PropertyValue value;
    value.kind = kind;
    value.object = object;
    return value;
}

NSRect Bounds(id view)
{
    return objc_msgSend<NSRect>(view, Sel("bounds"));
}

id ContentView(id self, SEL)
{
    return ObjectProperty(self, "contentView");
}

// Swaps the clip view; the old clip leaves with its document, which is not carried over. Setting
// the current clip again does nothing, and nil leaves the scroll view without one.
void SetContentView(id self, SEL, id clipView)
{
    id old = ContentView(self, nullptr);
    if (old == clipView)
        return;
    // Removal may drop the last reference while the property still names the old clip, so it is
    // kept alive until the swap is done. On the first call old is nil and these messages do
    // nothing.
    objc_retain(old);
    objc_msgSend<void>(old, Sel("removeFromSuperview"));
    // The scroll view's subview holds it; the table does not retain it.
    SetProperty(self, "contentView", ObjectValue(clipView, PropertyValue::Kind::WeakObject));
    if (clipView)
    {
        // The clip lies in the scroll view's own coordinates, so it takes the bounds; the frame is
        // measured in the parent's.
        objc_msgSend<void>(clipView, Sel("setFrame:"), Bounds(self));
        objc_msgSend<void>(self, Sel("addSubview:"), clipView);
    }
    objc_release(old);
}

id InitWithFrame(id self, SEL selector, NSRect frame)
{
    objc_super super{self, ViewClass()};
    self = objc_msgSendSuper<id>(&super, selector, frame);
    id clip = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(ClipViewClass()), Sel("alloc")),
                               Sel("initWithFrame:"), Bounds(self));
    SetContentView(self, nullptr, clip);
    // Balances the alloc above: the superview now holds the clip, and it goes when it is removed
    // from there.
    objc_release(clip);
    return self;
}

// The superclass must store the new frame first, because the clip is then sized from the bounds
// that result from it.
void SetFrame(id self, SEL selector, NSRect frame)
{
    objc_super super{self, ViewClass()};
    objc_msgSendSuper<void>(&super, selector, frame);
    objc_msgSend<void>(ContentView(self, nullptr), Sel("setFrame:"), Bounds(self));
}

// Without a content view the message goes to nil and the answer is nil.
id DocumentView(id self, SEL)
{
    return objc_msgSend<id>(ContentView(self, nullptr), Sel("documentView"));
}

void SetDocumentView(id self, SEL, id document)
{
    objc_msgSend<void>(ContentView(self, nullptr), Sel("setDocumentView:"), document);
}

// The document is the clip's subview: once it has left (removed, or freed
// with it), the clip names none.
id ClipDocumentView(id self, SEL)
{
    id subviews = objc_msgSend<id>(self, Sel("subviews"));
    // The count is checked first because index 0 is out of range in an empty array.
    if (!subviews || objc_msgSend<NSUInteger>(subviews, Sel("count")) == 0)
        return nil;
    return objc_msgSend<id, NSUInteger>(subviews, Sel("objectAtIndex:"), 0);
}

// Replaces the document by swapping subviews; nil just empties the clip, and setting the current
// document again changes nothing.
void ClipSetDocumentView(id self, SEL, id document)
{
    id old = ClipDocumentView(self, nullptr);
    if (old == document)
        return;
    // The new document may sit somewhere inside the old one, or be held by nobody else, so it is
    // retained before the old one is removed. Once added, it is held by the clip.
    objc_retain(document);
    objc_msgSend<void>(old, Sel("removeFromSuperview"));
    if (document)
        objc_msgSend<void>(self, Sel("addSubview:"), document);
    objc_release(document);
}

const InstallAtLoad g_install([] {
    Class scroll = ScrollViewClass();
    AddMethod(scroll, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(scroll, "setFrame:", SetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(scroll, "contentView", ContentView, "@@:");
    AddMethod(scroll, "setContentView:", SetContentView, "v@:@");
    AddMethod(scroll, "documentView", DocumentView, "@@:");
    AddMethod(scroll, "setDocumentView:", SetDocumentView, "v@:@");
    AddProperty(scroll, "hasVerticalScroller", PropertyValue::Kind::Bool);
    AddProperty(scroll, "hasHorizontalScroller", PropertyValue::Kind::Bool);
    AddProperty(scroll, "autohidesScrollers", PropertyValue::Kind::Bool);
    AddProperty(scroll, "verticalLineScroll", PropertyValue::Kind::Float);
    AddProperty(scroll, "horizontalLineScroll", PropertyValue::Kind::Float);
    // Both line distances read as 10 until a setter is called.
    SetPropertyDefault(scroll, "verticalLineScroll", FloatValue(10));
    SetPropertyDefault(scroll, "horizontalLineScroll", FloatValue(10));

    Class clip = ClipViewClass();
    AddMethod(clip, "documentView", ClipDocumentView, "@@:");
    AddMethod(clip, "setDocumentView:", ClipSetDocumentView, "v@:@");
});

} // namespace
