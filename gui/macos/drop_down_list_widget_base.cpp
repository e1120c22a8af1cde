/*
 * Drives a native pop-up button through runtime messages and brings a user's choice back as an
 * item index. One menu-item target, bound to m_selectionCommand, serves the whole list: the
 * constructor makes it, DoCreate gives it the button's menu and AddItem sets it as the target of
 * each new item. A choice then runs OnUserSelection, which brings the button into step before it
 * calls the events handler.
 */
#include "gui/macos/drop_down_list_widget_base.h"

#include "graphics/default_fonts.h"
#include "gui/macos/native_control_support.h"
#include "gui/native_classes.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI::Widgets {

using Private::AsNativeFontObject;
using Private::ClassReceiver;
using Private::Selector;

CDropDownListWidgetBase::CDropDownListWidgetBase()
    : m_selectionCommand(&CDropDownListWidgetBase::OnUserSelection, this)
{
    // No menu exists yet, hence nil; DoCreate supplies it. The target works through the address of
    // a member, so it must not deliver a choice after this object is gone.
    m_itemTarget = CreateMenuItemTarget(&m_selectionCommand, nil);
    SetSize(Core::C2DSize(80, 25));
    SetCanBecomeKeyView(true);
}

CDropDownListWidgetBase::~CDropDownListWidgetBase()
{
    delete m_font;
    m_font = nullptr;
    objc_release(m_itemTarget);
    m_itemTarget = nil;
}

bool CDropDownListWidgetBase::DoCreate(IWidget* parent)
{
    CreateNativeView(parent ? parent->GetNativeHandle() : nil, objc_getClass("NSPopUpButton"),
                     "CDropDownListWidgetBase");
    id button = LiveView();
    objc_msgSend<void, BOOL>(button, Selector("setPullsDown:"), NO);
    // Stops the menu from working out each item's enabled state from its target and action.
    objc_msgSend<void, BOOL>(button, Selector("setAutoenablesItems:"), NO);
    objc_msgSend<void, NSUInteger>(button, Selector("setBezelStyle:"), 1);
    // A font set or fetched before creation had no button to go to, so it is applied here. The
    // bezel and arrow for an unusual size are also chosen only here; a later SetFont changes the
    // font alone.
    if (m_font) {
        objc_msgSend<void, id>(button, Selector("setFont:"), AsNativeFontObject(m_font));
        if (Private::DiffersFromDefaultFontSize(*m_font)) {
            objc_msgSend<void, NSUInteger>(button, Selector("setBezelStyle:"), 2);
            objc_msgSend<void, NSUInteger>(objc_msgSend<id>(button, Selector("cell")), Selector("setArrowPosition:"),
                                           2);
        }
    }
    SetMenuItemTargetMenu(m_itemTarget, objc_msgSend<id>(button, Selector("menu")));
    return LiveView() != nullptr;
}

int CDropDownListWidgetBase::AddItem(const char* text)
{
    id button = LiveView();
    // The count before the addition is the new item's index: with 3 items the button ends at 4, 4
    // > 3, and 3 is returned. Without a button both counts are 0 and the answer is -1.
    const NSInteger count = objc_msgSend<NSInteger>(button, Selector("numberOfItems"));
    void* pool = objc_autoreleasePoolPush();
    id title = MakeNSString(text);
    id empty = MakeNSString(nullptr);
    id item = objc_msgSend<id, id, SEL, id>(objc_msgSend<id>(ClassReceiver("NSMenuItem"), Selector("alloc")),
                                            Selector("initWithTitle:action:keyEquivalent:"), title,
                                            Selector("menuItemSelected:"), empty);
    objc_release(title);
    objc_release(empty);
    objc_msgSend<void, id>(item, Selector("setTarget:"), m_itemTarget);
    // Added through the menu, because the button's own addItemWithTitle: would first remove an
    // item with the same title; here duplicates stay apart. The menu retains the item, so the
    // reference from alloc is released next.
    objc_msgSend<void, id>(objc_msgSend<id>(button, Selector("menu")), Selector("addItem:"), item);
    objc_release(item);
    objc_autoreleasePoolPop(pool);
    return objc_msgSend<NSInteger>(button, Selector("numberOfItems")) > count ? static_cast<int>(count) : -1;
}

int CDropDownListWidgetBase::GetItemsCount() const
{
    return static_cast<int>(objc_msgSend<NSInteger>(LiveView(), Selector("numberOfItems")));
}

void CDropDownListWidgetBase::RemoveAllItems()
{
    objc_msgSend<void>(LiveView(), Selector("removeAllItems"));
}

void CDropDownListWidgetBase::SelectItem(int index)
{
    objc_msgSend<void, NSInteger>(LiveView(), Selector("selectItemAtIndex:"), index);
}

int CDropDownListWidgetBase::GetSelectedItem() const
{
    // A message to nil answers 0, which would read as the first item being selected.
    if (!LiveView())
        return -1;
    return static_cast<int>(objc_msgSend<NSInteger>(LiveView(), Selector("indexOfSelectedItem")));
}

void CDropDownListWidgetBase::SetFont(const Graphics::IFont& font)
{
    delete m_font;
    m_font = font.Clone();
    objc_msgSend<void, id>(LiveView(), Selector("setFont:"), AsNativeFontObject(m_font));
}

Graphics::IFont* CDropDownListWidgetBase::GetFont()
{
    // The clone is made once and stays owned by this object, so callers must not delete it. The
    // result is null when there is no default font either.
    if (!m_font)
        if (const Graphics::IFont* defaultFont = Graphics::GetDefaultFont())
            m_font = defaultFont->Clone();
    return m_font;
}

void CDropDownListWidgetBase::OnUserSelection(int index)
{
    id button = LiveView();
    // A pop-up button's object value is the index of its selected item. It is set before the
    // handler runs, so a handler that calls GetSelectedItem finds the new choice.
    id number = objc_msgSend<id, int>(ClassReceiver("NSNumber"), Selector("numberWithInt:"), index);
    objc_msgSend<void, id>(button, Selector("setObjectValue:"), number);
    objc_msgSend<void>(button, Selector("synchronizeTitleAndSelectedItem"));
    IDropDownListEventsHandler* handler = GetDropDownEventsHandler();
    if (!handler)
        return;
    handler->OnBeginSelectionChange();
    handler->OnSelectionChanged(index);
    handler->OnEndSelectionChange();
}

} // namespace Orrin::GUI::Widgets
