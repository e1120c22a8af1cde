/*
 * Keeps an ordered list of tab items and shows the view of the selected one as a subview below the
 * row of tabs. The list, the selection and the delegate live in the tab view's ControlState; an
 * item's identifier, label, view and link back to its tab view live in its ItemState. Adding,
 * removing, selecting and changing an item's view must keep three things in step: the list, the
 * link back, and which view is a subview. Changes of selection go through SelectItem, which asks
 * and tells the delegate, except that RemoveItem first clears the selection itself.
 */
#include "platform/cocoa/ns_tab_view.h"

#include <algorithm>

#include "platform/cocoa/controls_internal.h"

namespace StandIn::Cocoa::Detail {

Class TabViewClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSTabView", ViewClass());
    return cls;
}

Class TabViewItemClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSTabViewItem", objc_getClass("NSObject"));
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// Height taken off the content area for the row of tabs.
constexpr CGFloat kTabRowHeight = 26;

// The tab view retains its items, so the link back is not retained; otherwise the two would keep
// each other alive. RemoveItem and the tab view's Dealloc clear it so that it does not dangle.
class ItemState final : public StandIn::ObjC::HiddenState
{
public:
    ~ItemState() override
    {
        objc_release(identifier);
        objc_release(label);
        objc_release(view);
    }

    id identifier = nil; // retained
    id label = nil; // retained
    id view = nil; // retained
    id tabView = nil; // not retained
};

ItemState* ItemOf(id item)
{
    return StateOf<ItemState>(item);
}

// Retains before releasing, so assigning the value already in the slot cannot free it in between.
void Assign(id& slot, id value)
{
    objc_retain(value);
    objc_release(slot);
    slot = value;
}

// The origin stays and only the height shrinks: bounds of 400 by 300 give 400 by 274, and a tab
// view 20 high gives height 0, not -6.
NSRect ContentRect(id self, SEL)
{
    const NSRect bounds = objc_msgSend<NSRect>(self, Sel("bounds"));
    return NSMakeRect(bounds.origin.x, bounds.origin.y, bounds.size.width,
                      std::max<CGFloat>(bounds.size.height - kTabRowHeight, 0));
}

// Reads the delegate anew for each message, as an earlier callback may have replaced it. Its
// methods are optional, so one it lacks is skipped.
void TellDelegate(id tabView, const char* name, id item)
{
    id delegate = ControlOf(tabView)->delegate;
    if (delegate && class_respondsToSelector(object_getClass(delegate), Sel(name)))
        objc_msgSend<void>(delegate, Sel(name), tabView, item);
}

// Does nothing for nil, for the item already selected or for one not in this tab view. Otherwise
// the order is: ask the delegate, announce the change, take the old view out, put the new one in,
// report it done.
void SelectItem(id self, SEL, id item)
{
    ControlState* state = ControlOf(self);
    if (!item || item == state->selectedTab ||
        std::find(state->tabItems.begin(), state->tabItems.end(), item) == state->tabItems.end())
        return;
    id delegate = state->delegate;
    SEL should = Sel("tabView:shouldSelectTabViewItem:");
    // A delegate without this method counts as agreeing; only an explicit NO stops the change,
    // before anything has been touched.
    if (delegate && class_respondsToSelector(object_getClass(delegate), should) &&
        !objc_msgSend<BOOL>(delegate, should, self, item))
        return;
    // The delegate's callbacks may drop the last outside reference to the tab view or the item, so
    // both are held until the last message is sent.
    objc_retain(self);
    objc_retain(item);
    TellDelegate(self, "tabView:willSelectTabViewItem:", item);
    if (const ItemState* old = ItemOf(state->selectedTab); old && old->view)
        objc_msgSend<void>(old->view, Sel("removeFromSuperview"));
    // Recorded before the new view is added and before the delegate hears of it, so code called
    // from there already sees the new selection.
    state->selectedTab = item;
    if (id view = ItemOf(item)->view)
    {
        objc_msgSend<void>(view, Sel("setFrame:"), ContentRect(self, nullptr));
        objc_msgSend<void>(self, Sel("addSubview:"), view);
    }
    TellDelegate(self, "tabView:didSelectTabViewItem:", item);
    objc_release(item);
    objc_release(self);
}

// Adding an item does not select it, not even the first one; that takes a select call.
void InsertItem(id self, SEL, id item, NSInteger index)
{
    ControlState* state = ControlOf(self);
    ItemState* itemState = ItemOf(item);
    // Objects without item state are turned away, so everything in the list has one; RemoveItem
    // relies on this when it uses the state unchecked.
    if (!itemState)
        return;
    // Out-of-range positions are pulled to the nearest end: with 3 items, 7 becomes 3 (append) and
    // -1 becomes 0.
    index = std::clamp<NSInteger>(index, 0, static_cast<NSInteger>(state->tabItems.size()));
    state->tabItems.insert(state->tabItems.begin() + index, objc_retain(item));
    itemState->tabView = self;
}

void AddItem(id self, SEL, id item)
{
    InsertItem(self, nullptr, item, static_cast<NSInteger>(ControlOf(self)->tabItems.size()));
}

// An item not in the list is ignored. If the selected item goes, the first remaining one is
// selected: of A, B and C with B selected, removing B selects A.
void RemoveItem(id self, SEL, id item)
{
    ControlState* state = ControlOf(self);
    auto it = std::find(state->tabItems.begin(), state->tabItems.end(), item);
    if (it == state->tabItems.end())
        return;
    // Leaves the list before a new selection is made, so the removed item cannot be picked again.
    // The list's reference is kept until the release at the end, since the item's state is still
    // used.
    state->tabItems.erase(it);
    ItemState* itemState = ItemOf(item);
    itemState->tabView = nil;
    if (state->selectedTab == item)
    {
        // Cleared first, so SelectItem finds no old view to take out. If the delegate refuses the
        // replacement, no item is selected.
        state->selectedTab = nil;
        if (itemState->view)
            objc_msgSend<void>(itemState->view, Sel("removeFromSuperview"));
        if (!state->tabItems.empty())
            SelectItem(self, nullptr, state->tabItems.front());
    }
    objc_release(item);
}

// An index outside the list gives nil, which SelectItem ignores; selecting by a bad index
// therefore changes nothing.
id ItemAtIndex(id self, SEL, NSInteger index)
{
    const std::vector<id>& items = ControlOf(self)->tabItems;
    return index >= 0 && index < static_cast<NSInteger>(items.size()) ? items[static_cast<size_t>(index)] : nil;
}

NSInteger NumberOfItems(id self, SEL)
{
    return static_cast<NSInteger>(ControlOf(self)->tabItems.size());
}

NSInteger IndexOfItem(id self, SEL, id item)
{
    const std::vector<id>& items = ControlOf(self)->tabItems;
    auto it = std::find(items.begin(), items.end(), item);
    // Answers NSNotFound, not -1, for an item that is not in the list.
    return it == items.end() ? NSNotFound : static_cast<NSInteger>(it - items.begin());
}

id Items(id self, SEL)
{
    return MakeArray(ControlOf(self)->tabItems);
}

void SelectItemAtIndex(id self, SEL, NSInteger index)
{
    SelectItem(self, nullptr, ItemAtIndex(self, nullptr, index));
}

id SelectedItem(id self, SEL)
{
    return ControlOf(self)->selectedTab;
}

id Delegate(id self, SEL)
{
    return ControlOf(self)->delegate;
}

// The delegate is stored without a retain, so its owner must set nil here before it goes away.
void SetDelegate(id self, SEL, id delegate)
{
    ControlOf(self)->delegate = delegate;
}

// The state is attached at alloc, so it is there whichever init method follows. Here self is the
// class, so a subclass gets instances of its own.
id ItemAlloc(id self, SEL)
{
    id item = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(item, new ItemState);
    return item;
}

id ItemInitWithIdentifier(id self, SEL, id identifier)
{
    Assign(ItemOf(self)->identifier, identifier);
    return self;
}

id ItemInit(id self, SEL)
{
    return self;
}

id ItemIdentifier(id self, SEL)
{
    return ItemOf(self)->identifier;
}

// An unset label reads as an empty string, never nil.
id ItemLabel(id self, SEL)
{
    id label = ItemOf(self)->label;
    return label ? label : objc_autorelease(MakeString(""));
}

void ItemSetLabel(id self, SEL, id label)
{
    Assign(ItemOf(self)->label, label);
}

id ItemView(id self, SEL)
{
    return ItemOf(self)->view;
}

// For the selected item the change shows at once; for others the view is only stored, and
// SelectItem adds it later.
void ItemSetView(id self, SEL, id view)
{
    ItemState* state = ItemOf(self);
    const bool shown = state->tabView && ControlOf(state->tabView)->selectedTab == self;
    // Must come before Assign, which may free the old view.
    if (shown && state->view)
        objc_msgSend<void>(state->view, Sel("removeFromSuperview"));
    Assign(state->view, view);
    if (shown && view)
    {
        objc_msgSend<void>(view, Sel("setFrame:"), ContentRect(state->tabView, nullptr));
        objc_msgSend<void>(state->tabView, Sel("addSubview:"), view);
    }
}

id ItemTabView(id self, SEL)
{
    return ItemOf(self)->tabView;
}

// Items that outlive their tab view forget it.
void Dealloc(id self, SEL selector)
{
    // The items' links are cleared before the superclass tears the tab view down, while the list
    // can still be read.
    if (ControlState* state = ControlOf(self))
        for (id item : state->tabItems)
            if (ItemState* itemState = ItemOf(item))
                itemState->tabView = nil;
    objc_super super{self, ViewClass()};
    objc_msgSendSuper<void>(&super, selector);
}

const InstallAtLoad g_install([] {
    Class tabView = TabViewClass();
    AddMethod(tabView, "dealloc", Dealloc, "v@:");
    AddMethod(tabView, "addTabViewItem:", AddItem, "v@:@");
    AddMethod(tabView, "insertTabViewItem:atIndex:", InsertItem, "v@:@q");
    AddMethod(tabView, "removeTabViewItem:", RemoveItem, "v@:@");
    AddMethod(tabView, "tabViewItemAtIndex:", ItemAtIndex, "@@:q");
    AddMethod(tabView, "numberOfTabViewItems", NumberOfItems, "q@:");
    AddMethod(tabView, "indexOfTabViewItem:", IndexOfItem, "q@:@");
    AddMethod(tabView, "tabViewItems", Items, "@@:");
    AddMethod(tabView, "selectTabViewItem:", SelectItem, "v@:@");
    AddMethod(tabView, "selectTabViewItemAtIndex:", SelectItemAtIndex, "v@:q");
    AddMethod(tabView, "selectedTabViewItem", SelectedItem, "@@:");
    AddMethod(tabView, "delegate", Delegate, "@@:");
    AddMethod(tabView, "setDelegate:", SetDelegate, "v@:@");
    AddMethod(tabView, "contentRect", ContentRect, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");

    Class item = TabViewItemClass();
    // Replaces alloc on the item class itself, as the other item methods expect the state it
    // attaches.
    AddClassMethod(item, "alloc", ItemAlloc, "@@:");
    AddMethod(item, "initWithIdentifier:", ItemInitWithIdentifier, "@@:@");
    AddMethod(item, "init", ItemInit, "@@:");
    AddMethod(item, "identifier", ItemIdentifier, "@@:");
    AddMethod(item, "label", ItemLabel, "@@:");
    AddMethod(item, "setLabel:", ItemSetLabel, "v@:@");
    AddMethod(item, "view", ItemView, "@@:");
    AddMethod(item, "setView:", ItemSetView, "v@:@");
    AddMethod(item, "tabView", ItemTabView, "@@:");
});

} // namespace
