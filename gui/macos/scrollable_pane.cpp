/*
 * Wraps a native scroll view and keeps its document view in step with the content widget. DoCreate
 * replaces the clip view with a flipped one and applies the stored line scroll distances;
 * SetContent then swaps the widget and its view together. The setters talk to the live view, and a
 * message to nil has no effect.
 */
#include "gui/macos/scrollable_pane.h"

#include "gui/native_classes.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_geometry.h"

namespace Orrin::GUI::Widgets {

using Private::Selector;

CScrollablePane::CScrollablePane() : CMouseTarget(&m_mouseTarget), CKeyboardTarget(&m_keyboardTarget)
{
    m_content.Set(nullptr, false);
}

bool CScrollablePane::DoCreate(IWidget* parent)
{
    CreateNativeView(parent ? parent->GetNativeHandle() : nil, objc_getClass("NSScrollView"), "CScrollablePane");
    id scrollView = LiveView();
    if (!scrollView)
        return false;
    // Retained because the document view hangs in the old clip view, which setContentView: lets go
    // of.
    id document = objc_retain(objc_msgSend<id>(scrollView, Selector("documentView")));
    id oldClip = objc_msgSend<id>(scrollView, Selector("contentView"));
    // The flipped class is made from the clip view's own class, so the replacement keeps its
    // behaviour. If there is none, the original clip view stays.
    if (Class flipped = GetFlippedViewClass(object_getClass(oldClip))) {
        id clip = objc_msgSend<id, NSRect>(objc_msgSend<id>(reinterpret_cast<id>(flipped), Selector("alloc")),
                                           Selector("initWithFrame:"),
                                           objc_msgSend<NSRect>(oldClip, Selector("frame")));
        objc_msgSend<void, id>(scrollView, Selector("setContentView:"), clip);
        objc_release(clip);
    }
    // The new clip view starts without a document, so the document is put back before the extra
    // reference is dropped.
    objc_msgSend<void, id>(scrollView, Selector("setDocumentView:"), document);
    objc_release(document);
    objc_msgSend<void, BOOL>(scrollView, Selector("setAutohidesScrollers:"), YES);
    objc_msgSend<void, CGFloat>(scrollView, Selector("setVerticalLineScroll:"), m_verticalLineScroll);
    objc_msgSend<void, CGFloat>(scrollView, Selector("setHorizontalLineScroll:"), m_horizontalLineScroll);
    return LiveView() != nullptr;
}

void CScrollablePane::SetContent(IWidget* content, bool owned)
{
    // The scroll view lets go of the old content's view before that view
    // can go with its widget.
    IWidget* previous = m_content.Get();
    // Setting the same widget again must not delete it; that call can still change whether it is
    // owned.
    const bool deletePrevious = previous && previous != content && m_content.IsOwned();
    if (deletePrevious)
        m_content.Release();
    // Ownership of the previous widget was given up above, so it survives this call and is deleted
    // below, after its view has left the scroll view.
    m_content.Set(content, owned);
    objc_msgSend<void, id>(LiveView(), Selector("setDocumentView:"), content ? content->GetNativeHandle() : nil);
    if (deletePrevious)
        delete previous;
}

void CScrollablePane::SetHasVerticalScroller(bool has)
{
    objc_msgSend<void, BOOL>(LiveView(), Selector("setHasVerticalScroller:"), has ? YES : NO);
}

void CScrollablePane::SetHasHorizontalScroller(bool has)
{
    objc_msgSend<void, BOOL>(LiveView(), Selector("setHasHorizontalScroller:"), has ? YES : NO);
}

void CScrollablePane::SetVerticalLineScroll(int pixels)
{
    m_verticalLineScroll = pixels;
    // The explicit CGFloat converts the int, since the method expects a floating-point argument.
    // Before creation the stored field is what counts: DoCreate sends it.
    objc_msgSend<void, CGFloat>(LiveView(), Selector("setVerticalLineScroll:"), pixels);
}

void CScrollablePane::SetHorizontalLineScroll(int pixels)
{
    m_horizontalLineScroll = pixels;
    objc_msgSend<void, CGFloat>(LiveView(), Selector("setHorizontalLineScroll:"), pixels);
}

} // namespace Orrin::GUI::Widgets
