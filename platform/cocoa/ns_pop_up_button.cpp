/*
 * Implements a pop-up button as two classes, with the state in the cell: the menu, the selected
 * item and a flag for an explicit empty selection are properties there. The button's list messages
 * are forwarded to the cell by small template functions, while a click or mouse press goes to the
 * cell's tracking function. Tracking runs the menu modally, records the choice through
 * CellSelectItem and then sends the control's action if the item has none of its own. The selected
 * index and title are worked out from the menu at each request, not stored.
 */
#include "platform/cocoa/ns_pop_up_button.h"

#include "platform/cocoa/controls_internal.h"

namespace StandIn::Cocoa::Detail {

Class PopUpButtonClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSPopUpButton", ButtonClass());
    return cls;
}

Class PopUpButtonCellClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSPopUpButtonCell", ButtonCellClass());
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// A nil object still gives a value of kind Object. Storing that is how a selection is cleared, and
// why readers must test the object as well as the kind.
PropertyValue ObjectValue(id object)
{
    PropertyValue value;
    value.kind = PropertyValue::Kind::Object;
    value.object = object;
    return value;
}

// The list functions reach the menu through here, so a cell that was never given one gets an empty
// menu at first use.
id CellMenu(id self, SEL)
{
    id menu = ObjectProperty(self, "menu");
    if (!menu)
    {
        menu = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(MenuClass()), Sel("alloc")), Sel("init"));
        SetProperty(self, "menu", ObjectValue(menu));
        // Drops the reference from alloc and init; from here on the cell's property keeps the
        // menu.
        objc_release(menu);
    }
    return menu;
}

void CellSetMenu(id self, SEL, id menu)
{
    SetProperty(self, "menu", ObjectValue(menu));
    // The old selection belongs to the previous menu, where the new one couldn't find it.
    SetProperty(self, "selectedItem", ObjectValue(nil));
}

id CellInitTextCellPullsDown(id self, SEL, id title, BOOL pullsDown)
{
    objc_msgSend<id>(self, Sel("initTextCell:"), title);
    SetProperty(self, "pullsDown", BoolValue(pullsDown != NO));
    return self;
}

NSInteger CellNumberOfItems(id self, SEL)
{
    return objc_msgSend<NSInteger>(CellMenu(self, nullptr), Sel("numberOfItems"));
}

id CellItemAtIndex(id self, SEL, NSInteger index)
{
    return objc_msgSend<id>(CellMenu(self, nullptr), Sel("itemAtIndex:"), index);
}

// Items added this way have no action, which makes PerformClickWithFrame send the control's action
// when one is chosen.
void CellAddItemWithTitle(id self, SEL, id title)
{
    id empty = MakeString("");
    objc_msgSend<id>(CellMenu(self, nullptr), Sel("addItemWithTitle:action:keyEquivalent:"), title,
                     static_cast<SEL>(nullptr), empty);
    objc_release(empty);
}

void CellRemoveAllItems(id self, SEL)
{
    objc_msgSend<void>(CellMenu(self, nullptr), Sel("removeAllItems"));
    SetProperty(self, "selectedItem", ObjectValue(nil));
}

// With three items and no choice made yet the index is 0; after selecting nil it is -1. A menu
// without items gives -1 before any stored selection is looked at.
NSInteger CellIndexOfSelectedItem(id self, SEL)
{
    id menu = CellMenu(self, nullptr);
    const NSInteger count = objc_msgSend<NSInteger>(menu, Sel("numberOfItems"));
    if (count == 0)
        return -1;
    const PropertyValue selected = GetProperty(self, "selectedItem");
    if (selected.kind == PropertyValue::Kind::Object && selected.object)
        return objc_msgSend<NSInteger>(menu, Sel("indexOfItem:"), selected.object);
    // Nothing chosen explicitly: the first item, unless -1 was selected.
    return BoolProperty(self, "selectedNothing") ? -1 : 0;
}

id CellSelectedItem(id self, SEL)
{
    return CellItemAtIndex(self, nullptr, CellIndexOfSelectedItem(self, nullptr));
}

// The old item's state must be turned off before the new selection is stored, since
// CellSelectedItem would otherwise already return the new one. Choosing the same item again turns
// it off and then on, so it ends up on. Before any explicit choice the item turned off is the
// first one, which counts as selected.
void CellSelectItem(id self, SEL, id item)
{
    const bool alters = BoolProperty(self, "altersStateOfSelectedItem");
    if (alters)
        objc_msgSend<void>(CellSelectedItem(self, nullptr), Sel("setState:"), NSInteger{0});
    SetProperty(self, "selectedItem", ObjectValue(item));
    // Tells "nothing selected on purpose" from "nothing chosen yet"; both leave the selected item
    // nil, but they give the indexes -1 and 0.
    SetProperty(self, "selectedNothing", BoolValue(item == nil));
    if (alters)
        objc_msgSend<void>(item, Sel("setState:"), NSInteger{1});
    // A cell used without a control has a nil view here, and the message then does nothing.
    objc_msgSend<void>(ObjectProperty(self, "controlView"), Sel("setNeedsDisplay:"), YES);
}

void CellSelectItemAtIndex(id self, SEL, NSInteger index)
{
    CellSelectItem(self, nullptr, CellItemAtIndex(self, nullptr, index));
}

// Without a selection the title is an empty string, not nil, so callers can use it directly.
id CellTitleOfSelectedItem(id self, SEL)
{
    id item = CellSelectedItem(self, nullptr);
    return item ? objc_msgSend<id>(item, Sel("title")) : objc_autorelease(MakeString(""));
}

id CellObjectValue(id self, SEL)
{
    return objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSNumber")), Sel("numberWithInt:"),
                            static_cast<int>(CellIndexOfSelectedItem(self, nullptr)));
}

// A nil value is treated as index -1. Otherwise the number is read as an int, matching the one
// CellObjectValue makes.
void CellSetObjectValue(id self, SEL, id value)
{
    CellSelectItemAtIndex(self, nullptr, value ? objc_msgSend<int>(value, Sel("intValue")) : -1);
}

// Serves -synchronizeTitleAndSelectedItem: the title is read from the selected item on request, so
// there is no second copy to bring up to date.
void Nothing(id, SEL)
{
}

// The cell and its menu are retained for the whole call, because code run during tracking may
// replace the menu or let go of the cell.
void PerformClickWithFrame(id self, SEL, NSRect, id)
{
    objc_retain(self);
    id menu = objc_retain(CellMenu(self, nullptr));
    const bool pullsDown = BoolProperty(self, "pullsDown");
    id item = TrackMenu(menu, [&](id chosen) {
        // A pull-down keeps its selection, and so does a pop-up when the item comes from a
        // submenu, whose menu is a different object. An item of this menu is selected in the
        // callback, so it is in place by the time the control's action goes out below.
        if (!pullsDown && objc_msgSend<id>(chosen, Sel("menu")) == menu)
            CellSelectItem(self, nullptr, chosen);
    });
    // Nothing is sent when no item was chosen. An item with its own action is left out here, so
    // that one choice doesn't also fire the control's action.
    if (item && !objc_msgSend<SEL>(item, Sel("action")))
    {
        id control = ObjectProperty(self, "controlView");
        // A cell without a control acts as the source itself, with its own action and target.
        id source = control ? control : self;
        SendControlAction(SelectorProperty(source, "action"), ObjectProperty(source, "target"), source);
    }
    // The item returned by tracking is treated as an owned reference and released here, after its
    // last use.
    objc_release(item);
    objc_release(menu);
    objc_release(self);
}

// The button's messages that its cell answers.
template <typename R, typename... Args>
struct Forward
{
    // The outer template fixes the return and argument types, this one the selector. Each pair
    // gives a plain function that can be installed as a method; its types must be those of the
    // cell's method, because objc_msgSend passes the arguments on as they are given here.
    template <const char* Name>
    static R To(id self, SEL, Args... args)
    {
        return objc_msgSend<R>(CellOf(self), Sel(Name), args...);
    }
};

// Named arrays, because a string literal can't be a template argument, whereas an array with
// static storage can.
constexpr char kMenu[] = "menu";
constexpr char kSetMenu[] = "setMenu:";
constexpr char kPullsDown[] = "pullsDown";
constexpr char kSetPullsDown[] = "setPullsDown:";
constexpr char kAutoenables[] = "autoenablesItems";
constexpr char kSetAutoenables[] = "setAutoenablesItems:";
constexpr char kNumberOfItems[] = "numberOfItems";
constexpr char kItemAtIndex[] = "itemAtIndex:";
constexpr char kAddItemWithTitle[] = "addItemWithTitle:";
constexpr char kRemoveAllItems[] = "removeAllItems";
constexpr char kSelectItemAtIndex[] = "selectItemAtIndex:";
constexpr char kSelectItem[] = "selectItem:";
constexpr char kIndexOfSelectedItem[] = "indexOfSelectedItem";
constexpr char kSelectedItem[] = "selectedItem";
constexpr char kTitleOfSelectedItem[] = "titleOfSelectedItem";
constexpr char kObjectValue[] = "objectValue";
constexpr char kSetObjectValue[] = "setObjectValue:";
constexpr char kSynchronize[] = "synchronizeTitleAndSelectedItem";

id ButtonCellClassOf(id, SEL)
{
    return reinterpret_cast<id>(PopUpButtonCellClass());
}

id InitWithFramePullsDown(id self, SEL, NSRect frame, BOOL pullsDown)
{
    self = objc_msgSend<id>(self, Sel("initWithFrame:"), frame);
    // Has to follow -initWithFrame:, since the setting is kept in the button's cell.
    objc_msgSend<void>(CellOf(self), Sel("setPullsDown:"), pullsDown);
    return self;
}

// A disabled button doesn't open its menu. The sender is ignored, as the cell works out the source
// of the action from its control view.
void ButtonPerformClick(id self, SEL, id)
{
    if (!ViewOf(self)->enabled)
        return;
    objc_msgSend<void>(CellOf(self), Sel("performClickWithFrame:inView:"), objc_msgSend<NSRect>(self, Sel("bounds")),
                       self);
}

void ButtonMouseDown(id self, SEL, id event)
{
    ButtonPerformClick(self, nullptr, event);
}

// The press has already tracked the menu to its end, so the release has nothing left to do.
// Installing an empty method keeps the inherited button handling from running.
void ButtonMouseUp(id, SEL, id)
{
}

const InstallAtLoad g_install([] {
    Class cell = PopUpButtonCellClass();
    AddMethod(cell, "initTextCell:pullsDown:", CellInitTextCellPullsDown, "@@:@c");
    AddMethod(cell, "menu", CellMenu, "@@:");
    AddMethod(cell, "setMenu:", CellSetMenu, "v@:@");
    AddProperty(cell, "pullsDown", PropertyValue::Kind::Bool);
    AddProperty(cell, "autoenablesItems", PropertyValue::Kind::Bool);
    AddProperty(cell, "altersStateOfSelectedItem", PropertyValue::Kind::Bool);
    AddProperty(cell, "arrowPosition", PropertyValue::Kind::Integer);
    // Without these defaults an untouched cell would report NO for both flags, and choosing an
    // item would not change its state.
    SetPropertyDefault(cell, "autoenablesItems", BoolValue(true));
    SetPropertyDefault(cell, "altersStateOfSelectedItem", BoolValue(true));
    SetPropertyDefault(cell, "arrowPosition", IntegerValue(NSPopUpArrowAtCenter));
    AddMethod(cell, "numberOfItems", CellNumberOfItems, "q@:");
    AddMethod(cell, "itemAtIndex:", CellItemAtIndex, "@@:q");
    AddMethod(cell, "addItemWithTitle:", CellAddItemWithTitle, "v@:@");
    AddMethod(cell, "removeAllItems", CellRemoveAllItems, "v@:");
    AddMethod(cell, "selectItemAtIndex:", CellSelectItemAtIndex, "v@:q");
    AddMethod(cell, "selectItem:", CellSelectItem, "v@:@");
    AddMethod(cell, "indexOfSelectedItem", CellIndexOfSelectedItem, "q@:");
    AddMethod(cell, "selectedItem", CellSelectedItem, "@@:");
    AddMethod(cell, "titleOfSelectedItem", CellTitleOfSelectedItem, "@@:");
    AddMethod(cell, "objectValue", CellObjectValue, "@@:");
    AddMethod(cell, "setObjectValue:", CellSetObjectValue, "v@:@");
    AddMethod(cell, "synchronizeTitleAndSelectedItem", Nothing, "v@:");
    AddMethod(cell, "performClickWithFrame:inView:", PerformClickWithFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}@");

    Class button = PopUpButtonClass();
    AddClassMethod(button, "cellClass", ButtonCellClassOf, "@@:");
    AddMethod(button, "initWithFrame:pullsDown:", InitWithFramePullsDown, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}c");
    AddMethod(button, "menu", Forward<id>::To<kMenu>, "@@:");
    AddMethod(button, "setMenu:", Forward<void, id>::To<kSetMenu>, "v@:@");
    AddMethod(button, "pullsDown", Forward<BOOL>::To<kPullsDown>, "c@:");
    AddMethod(button, "setPullsDown:", Forward<void, BOOL>::To<kSetPullsDown>, "v@:c");
    AddMethod(button, "autoenablesItems", Forward<BOOL>::To<kAutoenables>, "c@:");
    AddMethod(button, "setAutoenablesItems:", Forward<void, BOOL>::To<kSetAutoenables>, "v@:c");
    AddMethod(button, "numberOfItems", Forward<NSInteger>::To<kNumberOfItems>, "q@:");
    AddMethod(button, "itemAtIndex:", Forward<id, NSInteger>::To<kItemAtIndex>, "@@:q");
    AddMethod(button, "addItemWithTitle:", Forward<void, id>::To<kAddItemWithTitle>, "v@:@");
    AddMethod(button, "removeAllItems", Forward<void>::To<kRemoveAllItems>, "v@:");
    AddMethod(button, "selectItemAtIndex:", Forward<void, NSInteger>::To<kSelectItemAtIndex>, "v@:q");
    AddMethod(button, "selectItem:", Forward<void, id>::To<kSelectItem>, "v@:@");
    AddMethod(button, "indexOfSelectedItem", Forward<NSInteger>::To<kIndexOfSelectedItem>, "q@:");
    AddMethod(button, "selectedItem", Forward<id>::To<kSelectedItem>, "@@:");
    AddMethod(button, "titleOfSelectedItem", Forward<id>::To<kTitleOfSelectedItem>, "@@:");
    AddMethod(button, "objectValue", Forward<id>::To<kObjectValue>, "@@:");
    AddMethod(button, "setObjectValue:", Forward<void, id>::To<kSetObjectValue>, "v@:@");
    AddMethod(button, "synchronizeTitleAndSelectedItem", Forward<void>::To<kSynchronize>, "v@:");
    AddMethod(button, "performClick:", ButtonPerformClick, "v@:@");
    AddMethod(button, "mouseDown:", ButtonMouseDown, "v@:@");
    AddMethod(button, "mouseUp:", ButtonMouseUp, "v@:@");
});

} // namespace
