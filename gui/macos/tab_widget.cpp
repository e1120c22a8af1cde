/*
 * Drives a native tab view and keeps the index of the selected tab in m_selectedTab. A delegate
 * object of a class built at run time receives the tab view's selection message and passes the
 * index to m_selectionCommand, which is built over StoreSelectedTab. The constructor makes the
 * delegate, DoCreate attaches it, RemoveAllTabs detaches it for a while, and the destructor
 * detaches and releases it.
 */
#include "gui/macos/tab_widget.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "gui/macos/native_control_support.h"
#include "gui/objc_support.h"

namespace Orrin::GUI::Widgets {

using Private::ClassReceiver;
using Private::Selector;

namespace {

constexpr const char* kCallbackMember = "m_callbackMember";

// Runs as a method of the delegate, so the widget is reachable only through the command pointer in
// the instance variable. Without one the selection is ignored.
void DidSelectTabViewItem(id self, SEL, id tabView, id item)
{
    void* callback = nullptr;
    object_getInstanceVariable(self, kCallbackMember, &callback);
    if (!callback)
        return;
    const auto index = objc_msgSend<NSInteger, id>(tabView, Selector("indexOfTabViewItem:"), item);
    static_cast<Core::TIArgCommand<int>*>(callback)->Execute(static_cast<int>(index));
}

Class DelegateClass()
{
    const std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName(CTabWidget::kDelegateClassName));
    // The class outlives the widget that first needed it, so later widgets find it here and do not
    // register it twice.
    if (Class cls = Private::FindObjCClass(name.get()))
        return cls;
    Class cls = Private::AllocateObjCClass(name.get(), nullptr);
    if (!cls)
        return nullptr;
    // An instance variable can be added only between allocation and registration. The 3 is the
    // alignment as a power of two, 2^3 = 8 bytes, and "^v" encodes a void pointer.
    class_addIvar(cls, kCallbackMember, sizeof(void*), 3, "^v");
    // The encoding reads: void result, self, selector, then two objects, the tab view and its
    // item.
    class_addMethod(cls, Selector("tabView:didSelectTabViewItem:"), &DidSelectTabViewItem,
                    "v@:@@");
    Private::RegisterObjCClass(cls);
    return cls;
}

} // namespace

CTabWidget::CTabWidget() : m_selectionCommand(&CTabWidget::StoreSelectedTab, this)
{
    if (Class cls = DelegateClass()) {
        m_delegate = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Selector("alloc")), Selector("init"));
        // Cast to the base type before it becomes a void pointer, because DidSelectTabViewItem
        // casts back to exactly that type. The pointer is borrowed: the command is a member of
        // this widget.
        object_setInstanceVariable(m_delegate, kCallbackMember, static_cast<Core::TIArgCommand<int>*>(&m_selectionCommand));
    }
    SetSize(Core::C2DSize(200, 200));
    SetCanBecomeKeyView(true);
}

CTabWidget::~CTabWidget()
{
    // A tab view does not retain its delegate, and the native view may outlive the widget, so the
    // link is cut before the delegate is released.
    if (m_nativeHandle)
        objc_msgSend<void, id>(m_nativeHandle, Selector("setDelegate:"), nil);
    objc_release(m_delegate);
    m_delegate = nil;
}

bool CTabWidget::DoCreate(IWidget* parent)
{
    CreateNativeView(parent ? parent->GetNativeHandle() : nil, objc_getClass("NSTabView"), "CTabWidget");
    id tabView = LiveView();
    objc_msgSend<void, id>(tabView, Selector("setDelegate:"), m_delegate);
    // Applies an index remembered by SelectTab, provided that tab exists. With no tabs the count
    // is 0 and nothing is selected.
    if (m_selectedTab >= 0 && m_selectedTab < objc_msgSend<NSInteger>(tabView, Selector("numberOfTabViewItems")))
        objc_msgSend<void, NSInteger>(tabView, Selector("selectTabViewItemAtIndex:"), m_selectedTab);
    return LiveView() != nullptr;
}

void CTabWidget::AddTab(ICreatableWidget& page, const char* label)
{
    id tabView = LiveView();
    // Without a tab view the page would leave where it is shown for nothing.
    if (!tabView)
        return;
    id item = objc_msgSend<id, id>(objc_msgSend<id>(ClassReceiver("NSTabViewItem"), Selector("alloc")),
                                   Selector("initWithIdentifier:"), nil);
    Private::SendText(item, "setLabel:", label);
    if (!page.IsCreated())
        page.Create(this);
    // Create may have put the page's view under a parent, whose reference goes with
    // removeFromSuperview. This retain keeps the view alive until the item holds it.
    id pageView = objc_retain(page.GetNativeHandle());
    objc_msgSend<void>(pageView, Selector("removeFromSuperview"));
    objc_msgSend<void, id>(item, Selector("setView:"), pageView);
    objc_release(pageView);
    objc_msgSend<void, id>(tabView, Selector("addTabViewItem:"), item);
    // The first tab added is selected at once, and the attached delegate can report it.
    if (objc_msgSend<NSInteger>(tabView, Selector("numberOfTabViewItems")) == 1)
        objc_msgSend<void, id>(tabView, Selector("selectTabViewItem:"), item);
    page.SetPosition(Core::C2DPoint(0, 0));
    // The tab view holds the item from here on, so the reference from alloc is given back.
    objc_release(item);
}

void CTabWidget::RemoveAllTabs()
{
    id tabView = LiveView();
    if (!tabView)
        return;
    // Detached, the delegate records no selection while the tabs go.
    objc_msgSend<void, id>(tabView, Selector("setDelegate:"), nil);
    // Items are taken from the front and the rest move down, so index 0 is the next one: three
    // tabs take three passes, and the count of 0 ends the third.
    while (id item = objc_msgSend<id, NSInteger>(tabView, Selector("tabViewItemAtIndex:"), 0)) {
        objc_msgSend<void, id>(tabView, Selector("removeTabViewItem:"), item);
        if (objc_msgSend<NSInteger>(tabView, Selector("numberOfTabViewItems")) == 0)
            break;
    }
    objc_msgSend<void, id>(tabView, Selector("setDelegate:"), m_delegate);
}

void CTabWidget::SelectTab(int index)
{
    // Stored even if there is no such tab or no view yet, so that DoCreate can try it later. A nil
    // view answers a count of 0, which skips the send.
    m_selectedTab = index;
    id tabView = LiveView();
    if (index >= 0 && index < objc_msgSend<NSInteger>(tabView, Selector("numberOfTabViewItems")))
        objc_msgSend<void, NSInteger>(tabView, Selector("selectTabViewItemAtIndex:"), index);
}

int CTabWidget::GetSelectedTab()
{
    id tabView = LiveView();
    // The view's own selection wins over the stored index and refreshes it; without a selected
    // item the last stored index is returned.
    if (id selected = objc_msgSend<id>(tabView, Selector("selectedTabViewItem")))
        m_selectedTab = static_cast<int>(objc_msgSend<NSInteger, id>(tabView, Selector("indexOfTabViewItem:"), selected));
    return m_selectedTab;
}

} // namespace Orrin::GUI::Widgets
