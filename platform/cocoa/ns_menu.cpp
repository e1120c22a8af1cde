/*
 * Keeps menus and their items as hidden C++ state attached to Objective-C objects, and plays out a
 * modal menu session without a screen. The install block at the end binds plain functions to
 * selectors, and they find their state through MenuOf and ItemOf. A menu holds references on its
 * items and an item on its sub-menu, while the links back up are bare pointers that the functions
 * here set and clear. TrackMenu records a description of the menu, takes the next answer, walks
 * down to the item it names and sends that item's action.
 */
#include "platform/cocoa/ns_menu.h"

#include <algorithm>

#include "platform/cocoa/controls_internal.h"

namespace StandIn::Cocoa::Detail {

namespace {

class MenuState final : public StandIn::ObjC::HiddenState
{
public:
    ~MenuState() override;

    id title = nil; // retained
    std::vector<id> items; // retained
    bool autoenables = true;
    // Menu, item and sub-menu are each retained by the one above; a reference back up would close
    // a cycle, and none of them would be freed.
    id supermenu = nil; // not retained
};

class MenuItemState final : public StandIn::ObjC::HiddenState
{
public:
    ~MenuItemState() override;

    id title = nil; // retained
    SEL action = nullptr;
    id target = nil; // not retained
    id keyEquivalent = nil; // retained
    NSInteger state = 0;
    bool enabled = true;
    bool separator = false;
    NSInteger tag = 0;
    id representedObject = nil; // retained
    id submenu = nil; // retained
    // Doubles as the mark that the item is taken: InsertItem refuses an item while this is set, so
    // a removal has to clear it.
    id menu = nil; // not retained
};

// Callers pass nil freely, for instance for an item without a sub-menu, and test the result for
// null.
MenuState* MenuOf(id menu)
{
    return StateOf<MenuState>(menu);
}

MenuItemState* ItemOf(id item)
{
    return StateOf<MenuItemState>(item);
}

// Items and sub-menus that outlive their menu forget it.
MenuState::~MenuState()
{
    objc_release(title);
    for (id item : items)
    {
        // The back pointer is cleared first, because the release may be the last one and destroy
        // the item together with its state.
        if (MenuItemState* state = ItemOf(item))
            state->menu = nil;
        objc_release(item);
    }
}

MenuItemState::~MenuItemState()
{
    objc_release(title);
    objc_release(keyEquivalent);
    // Done while this item's reference still keeps the sub-menu alive; after the release it may be
    // gone.
    if (MenuState* sub = MenuOf(submenu))
        sub->supermenu = nil;
    objc_release(submenu);
    objc_release(representedObject);
}

// Replaces a retained slot. The new value is retained before the old one is released, so assigning
// the object already held is harmless: a count of 1 goes to 2 and back to 1, where the other order
// would free it. A nil value just empties the slot.
void Assign(id& slot, id value)
{
    objc_retain(value);
    objc_release(slot);
    slot = value;
}

} // namespace

Class MenuClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSMenu", objc_getClass("NSObject"));
    return cls;
}

Class MenuItemClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSMenuItem", objc_getClass("NSObject"));
    return cls;
}

// Answers a copy of the list, so a caller's loop is not upset by changes to the menu. The copy
// holds no references on the items. An object without menu state gives an empty list.
std::vector<id> MenuItems(id menu)
{
    const MenuState* state = MenuOf(menu);
    return state ? state->items : std::vector<id>();
}

// Copies the menu field by field, with sub-menus nested by recursion. Item state is used unchecked
// because InsertItem admits nothing that lacks it.
std::vector<MenuItemData> DescribeMenu(id menu)
{
    std::vector<MenuItemData> items;
    for (id item : MenuItems(menu))
    {
        const MenuItemState* state = ItemOf(item);
        MenuItemData data;
        data.title = TextOf(state->title);
        data.keyEquivalent = TextOf(state->keyEquivalent);
        data.separator = state->separator;
        data.enabled = state->enabled;
        data.state = state->state;
        if (state->submenu)
            data.submenu = DescribeMenu(state->submenu);
        items.push_back(std::move(data));
    }
    return items;
}

namespace {

// The item the answer names, or nil with the fault reported.
id FindChosenItem(id menu, const MenuAnswer& answer)
{
    // Titles win when both lists are filled. Each entry goes one level down: titles File, Open
    // take two steps, the first finding File in the menu itself and the second finding Open in
    // File's sub-menu.
    const size_t steps = answer.titles.empty() ? answer.indexes.size() : answer.titles.size();
    id current = menu;
    id item = nil;
    std::string path;
    for (size_t step = 0; step < steps; ++step)
    {
        // Reached from the second step on, when the item chosen before has no sub-menu. The path
        // still ends at that item, so the report names the one that could not be opened.
        if (!current)
        {
            ReportMissingAnswer("menu answer \"" + path + "\": the item opens no sub-menu");
            return nil;
        }
        const std::vector<id> items = MenuItems(current);
        item = nil;
        if (!answer.titles.empty())
        {
            path += (step ? " > " : "") + answer.titles[step];
            // The first item with the title wins, even a disabled one with an enabled namesake
            // further down; the enabled test below then refuses it.
            for (id candidate : items)
                if (!ItemOf(candidate)->separator && TextOf(ItemOf(candidate)->title) == answer.titles[step])
                {
                    item = candidate;
                    break;
                }
        }
        else
        {
            path += (step ? " > " : "") + std::to_string(answer.indexes[step]);
            // Indexes start at 0 and count separators: in a menu of Open, separator, Quit, index 2
            // is Quit, while 1 lands on the separator and is refused below.
            const NSInteger index = answer.indexes[step];
            if (index >= 0 && index < static_cast<NSInteger>(items.size()))
                item = items[static_cast<size_t>(index)];
        }
        // Separators are tested before the enabled flag, since SeparatorItem clears that flag too
        // and they would otherwise be reported as disabled items.
        if (!item || ItemOf(item)->separator)
        {
            ReportMissingAnswer("menu answer \"" + path + "\": the menu offers no such item");
            return nil;
        }
        if (!ItemOf(item)->enabled)
        {
            ReportMissingAnswer("menu answer \"" + path + "\": the item is disabled");
            return nil;
        }
        current = ItemOf(item)->submenu;
    }
    // The walk has to end on an item without a sub-menu. An answer that stops at File, when File
    // opens one, is refused and File's own action is not sent.
    if (item && ItemOf(item)->submenu)
    {
        ReportMissingAnswer("menu answer \"" + path + "\": the item opens a sub-menu, choose inside it");
        return nil;
    }
    return item;
}

} // namespace

// Answers the chosen item with a reference that the caller must release, or nil when the object is
// no menu, the answer dismisses it or no usable item is found. The menu is recorded before the
// answer is taken, so a dismissed menu is recorded too. The chosen callback runs before the action
// is sent.
id TrackMenu(id menu, const std::function<void(id item)>& chosen)
{
    if (!MenuOf(menu))
        return nil;
    RecordMenu(DescribeMenu(menu));
    const MenuAnswer answer = NextMenuAnswer();
    if (answer.dismiss)
        return nil;
    id item = FindChosenItem(menu, answer);
    if (!item)
        return nil;
    // The action may rebuild the menu: the caller's reference keeps the item.
    objc_retain(item);
    if (chosen)
        chosen(item);
    // Read after the callback, so an action or target that it changed is the one used.
    const MenuItemState* state = ItemOf(item);
    SendControlAction(state->action, state->target, item);
    return item;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// The state is attached here and not in an initializer, which is why the other menu methods can
// use MenuOf(self) without a null check.
id MenuAlloc(id self, SEL)
{
    id menu = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(menu, new MenuState);
    return menu;
}

id MenuInitWithTitle(id self, SEL, id title)
{
    // MakeString hands over a reference and Assign adds another, so the empty default briefly has
    // two; the release below drops one and leaves the slot as its only owner.
    Assign(MenuOf(self)->title, title ? title : MakeString(""));
    if (!title)
        objc_release(MenuOf(self)->title);
    return self;
}

id MenuInit(id self, SEL)
{
    return MenuInitWithTitle(self, nullptr, nil);
}

id MenuTitle(id self, SEL)
{
    return MenuOf(self)->title;
}

void MenuSetTitle(id self, SEL, id title)
{
    Assign(MenuOf(self)->title, title);
}

BOOL AutoenablesItems(id self, SEL)
{
    return MenuOf(self)->autoenables;
}

void SetAutoenablesItems(id self, SEL, BOOL autoenables)
{
    MenuOf(self)->autoenables = autoenables;
}

void InsertItem(id self, SEL, id item, NSInteger index)
{
    MenuState* state = MenuOf(self);
    MenuItemState* itemState = ItemOf(item);
    // An index equal to the item count is accepted and appends: with 3 items, 0 to 3 are valid.
    // The lines after this use itemState unchecked, so they depend on Raise not returning.
    if (!itemState || itemState->menu || index < 0 || index > static_cast<NSInteger>(state->items.size()))
        Raise("NSInternalInconsistencyException", "the item is already in a menu or the index is out of range", self,
              Sel("insertItem:atIndex:"));
    objc_retain(item);
    itemState->menu = self;
    state->items.insert(state->items.begin() + index, item);
    // A sub-menu attached while the item was in no menu got a nil supermenu from SetItemSubmenu;
    // this fills it in.
    if (MenuState* sub = MenuOf(itemState->submenu))
        sub->supermenu = self;
}

void AddItem(id self, SEL, id item)
{
    InsertItem(self, nullptr, item, static_cast<NSInteger>(MenuOf(self)->items.size()));
}

id NewItem(id title, SEL action, id keyEquivalent)
{
    id item = objc_msgSend<id>(reinterpret_cast<id>(MenuItemClass()), Sel("alloc"));
    return objc_msgSend<id>(item, Sel("initWithTitle:action:keyEquivalent:"), title, action, keyEquivalent);
}

// The new item starts with this function's reference, the menu adds its own, and the release
// leaves only the menu's. The answer is therefore borrowed and lasts as long as something else
// holds the item.
id AddItemWithTitle(id self, SEL, id title, SEL action, id keyEquivalent)
{
    id item = NewItem(title, action, keyEquivalent);
    AddItem(self, nullptr, item);
    objc_release(item);
    return item;
}

void RemoveItemAtIndex(id self, SEL, NSInteger index)
{
    MenuState* state = MenuOf(self);
    if (index < 0 || index >= static_cast<NSInteger>(state->items.size()))
        Raise("NSRangeException", "index out of range", self, Sel("removeItemAtIndex:"));
    // The list's reference passes to this local. It is dropped last, since the item may be
    // destroyed by it and its state must still be there for clearing the menu pointer.
    id item = state->items[static_cast<size_t>(index)];
    state->items.erase(state->items.begin() + index);
    ItemOf(item)->menu = nil;
    objc_release(item);
}

NSInteger IndexOfItem(id self, SEL, id item)
{
    const std::vector<id>& items = MenuOf(self)->items;
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<NSInteger>(it - items.begin());
}

// Compares text and answers the first match. Separators are not skipped here, unlike in
// FindChosenItem.
NSInteger IndexOfItemWithTitle(id self, SEL, id title)
{
    const std::vector<id>& items = MenuOf(self)->items;
    const std::string text = TextOf(title);
    for (size_t i = 0; i < items.size(); ++i)
        if (TextOf(ItemOf(items[i])->title) == text)
            return static_cast<NSInteger>(i);
    return -1;
}

void RemoveItem(id self, SEL, id item)
{
    const NSInteger index = IndexOfItem(self, nullptr, item);
    if (index >= 0)
        RemoveItemAtIndex(self, nullptr, index);
}

void RemoveAllItems(id self, SEL)
{
    // Removes from the back, so no items have to shift: three items go at indexes 2, 1 and 0.
    while (!MenuOf(self)->items.empty())
        RemoveItemAtIndex(self, nullptr, static_cast<NSInteger>(MenuOf(self)->items.size()) - 1);
}

NSInteger NumberOfItems(id self, SEL)
{
    return static_cast<NSInteger>(MenuOf(self)->items.size());
}

id ItemAtIndex(id self, SEL, NSInteger index)
{
    const std::vector<id>& items = MenuOf(self)->items;
    return index >= 0 && index < static_cast<NSInteger>(items.size()) ? items[static_cast<size_t>(index)] : nil;
}

id ItemArray(id self, SEL)
{
    return MakeArray(MenuOf(self)->items);
}

void SetItemSubmenu(id item, SEL, id submenu);

// The receiver plays no part: the sub-menu's supermenu becomes the menu that the item is in.
void SetSubmenuForItem(id, SEL, id submenu, id item)
{
    SetItemSubmenu(item, nullptr, submenu);
}

id Supermenu(id self, SEL)
{
    return MenuOf(self)->supermenu;
}

id ItemAlloc(id self, SEL)
{
    id item = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(item, new MenuItemState);
    return item;
}

id ItemInit(id self, SEL, id title, SEL action, id keyEquivalent)
{
    MenuItemState* state = ItemOf(self);
    Assign(state->title, title);
    state->action = action;
    Assign(state->keyEquivalent, keyEquivalent);
    return self;
}

// Allocates through self, so a subclass gets an instance of its own class. The title stays nil,
// and the answer is autoreleased, so a caller that keeps it must retain it or add it to a menu.
id SeparatorItem(id self, SEL)
{
    id item = objc_msgSend<id>(objc_msgSend<id>(self, Sel("alloc")), Sel("initWithTitle:action:keyEquivalent:"),
                               nil, static_cast<SEL>(nullptr), nil);
    ItemOf(item)->separator = true;
    ItemOf(item)->enabled = false;
    return objc_autorelease(item);
}

BOOL IsSeparator(id self, SEL)
{
    return ItemOf(self)->separator;
}

// A nil title, as separators have, is answered as an empty string; the slot itself stays nil.
id ItemTitle(id self, SEL)
{
    id title = ItemOf(self)->title;
    return title ? title : objc_autorelease(MakeString(""));
}

void ItemSetTitle(id self, SEL, id title)
{
    Assign(ItemOf(self)->title, title);
}

SEL ItemAction(id self, SEL)
{
    return ItemOf(self)->action;
}

void ItemSetAction(id self, SEL, SEL action)
{
    ItemOf(self)->action = action;
}

id ItemTarget(id self, SEL)
{
    return ItemOf(self)->target;
}

// The target is not retained, so it must stay alive for as long as the item can still be chosen.
void ItemSetTarget(id self, SEL, id target)
{
    ItemOf(self)->target = target;
}

id ItemKeyEquivalent(id self, SEL)
{
    id key = ItemOf(self)->keyEquivalent;
    return key ? key : objc_autorelease(MakeString(""));
}

void ItemSetKeyEquivalent(id self, SEL, id key)
{
    Assign(ItemOf(self)->keyEquivalent, key);
}

NSInteger ItemState(id self, SEL)
{
    return ItemOf(self)->state;
}

void ItemSetState(id self, SEL, NSInteger state)
{
    ItemOf(self)->state = state;
}

BOOL ItemIsEnabled(id self, SEL)
{
    return ItemOf(self)->enabled;
}

void ItemSetEnabled(id self, SEL, BOOL enabled)
{
    ItemOf(self)->enabled = enabled;
}

NSInteger ItemTag(id self, SEL)
{
    return ItemOf(self)->tag;
}

void ItemSetTag(id self, SEL, NSInteger tag)
{
    ItemOf(self)->tag = tag;
}

id ItemRepresentedObject(id self, SEL)
{
    return ItemOf(self)->representedObject;
}

void ItemSetRepresentedObject(id self, SEL, id object)
{
    Assign(ItemOf(self)->representedObject, object);
}

id ItemSubmenu(id self, SEL)
{
    return ItemOf(self)->submenu;
}

// The old sub-menu is unlinked before Assign may free it. Setting the same sub-menu again works,
// because its supermenu is cleared and then restored. If the item is in no menu yet, the supermenu
// is nil until InsertItem sets it.
void SetItemSubmenu(id item, SEL, id submenu)
{
    MenuItemState* state = ItemOf(item);
    if (!state)
        return;
    if (MenuState* old = MenuOf(state->submenu))
        old->supermenu = nil;
    Assign(state->submenu, submenu);
    if (MenuState* sub = MenuOf(submenu))
        sub->supermenu = state->menu;
}

BOOL ItemHasSubmenu(id self, SEL)
{
    return ItemOf(self)->submenu != nil;
}

id ItemMenu(id self, SEL)
{
    return ItemOf(self)->menu;
}

// The type strings give the result, self, the selector and then the arguments, and must agree with
// the C++ signatures: "v@:@q" is void, self, selector, an object and a 64-bit integer, and "c"
// stands for BOOL.
const InstallAtLoad g_install([] {
    Class menu = MenuClass();
    AddClassMethod(menu, "alloc", MenuAlloc, "@@:");
    AddMethod(menu, "initWithTitle:", MenuInitWithTitle, "@@:@");
    AddMethod(menu, "init", MenuInit, "@@:");
    AddMethod(menu, "title", MenuTitle, "@@:");
    AddMethod(menu, "setTitle:", MenuSetTitle, "v@:@");
    AddMethod(menu, "autoenablesItems", AutoenablesItems, "c@:");
    AddMethod(menu, "setAutoenablesItems:", SetAutoenablesItems, "v@:c");
    AddMethod(menu, "addItem:", AddItem, "v@:@");
    AddMethod(menu, "insertItem:atIndex:", InsertItem, "v@:@q");
    AddMethod(menu, "addItemWithTitle:action:keyEquivalent:", AddItemWithTitle, "@@:@:@");
    AddMethod(menu, "removeItemAtIndex:", RemoveItemAtIndex, "v@:q");
    AddMethod(menu, "removeItem:", RemoveItem, "v@:@");
    AddMethod(menu, "removeAllItems", RemoveAllItems, "v@:");
    AddMethod(menu, "numberOfItems", NumberOfItems, "q@:");
    AddMethod(menu, "itemAtIndex:", ItemAtIndex, "@@:q");
    AddMethod(menu, "itemArray", ItemArray, "@@:");
    AddMethod(menu, "indexOfItem:", IndexOfItem, "q@:@");
    AddMethod(menu, "indexOfItemWithTitle:", IndexOfItemWithTitle, "q@:@");
    AddMethod(menu, "setSubmenu:forItem:", SetSubmenuForItem, "v@:@@");
    AddMethod(menu, "supermenu", Supermenu, "@@:");

    Class item = MenuItemClass();
    AddClassMethod(item, "alloc", ItemAlloc, "@@:");
    AddClassMethod(item, "separatorItem", SeparatorItem, "@@:");
    AddMethod(item, "initWithTitle:action:keyEquivalent:", ItemInit, "@@:@:@");
    AddMethod(item, "isSeparatorItem", IsSeparator, "c@:");
    AddMethod(item, "title", ItemTitle, "@@:");
    AddMethod(item, "setTitle:", ItemSetTitle, "v@:@");
    AddMethod(item, "action", ItemAction, ":@:");
    AddMethod(item, "setAction:", ItemSetAction, "v@::");
    AddMethod(item, "target", ItemTarget, "@@:");
    AddMethod(item, "setTarget:", ItemSetTarget, "v@:@");
    AddMethod(item, "keyEquivalent", ItemKeyEquivalent, "@@:");
    AddMethod(item, "setKeyEquivalent:", ItemSetKeyEquivalent, "v@:@");
    AddMethod(item, "state", ItemState, "q@:");
    AddMethod(item, "setState:", ItemSetState, "v@:q");
    AddMethod(item, "isEnabled", ItemIsEnabled, "c@:");
    AddMethod(item, "setEnabled:", ItemSetEnabled, "v@:c");
    AddMethod(item, "tag", ItemTag, "q@:");
    AddMethod(item, "setTag:", ItemSetTag, "v@:q");
    AddMethod(item, "representedObject", ItemRepresentedObject, "@@:");
    AddMethod(item, "setRepresentedObject:", ItemSetRepresentedObject, "v@:@");
    AddMethod(item, "submenu", ItemSubmenu, "@@:");
    AddMethod(item, "setSubmenu:", SetItemSubmenu, "v@:@");
    AddMethod(item, "hasSubmenu", ItemHasSubmenu, "c@:");
    AddMethod(item, "menu", ItemMenu, "@@:");
});

} // namespace
