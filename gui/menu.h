// A menu of the system: items bound to actions, plain items, separators and
// sub-menus, addressed by their index in the order they were added. Native
// menus and menus that only record their items implement it alike.
#pragma once

#include "core/events/notify.h"
#include "platform/objc/runtime.h"

namespace Orrin::DataModel::Objects {
class IConstAction;
}

namespace Orrin::GUI {

class IMenu
{
public:
    // Valid until the current autorelease pool drains.
    virtual const char* GetTitle() = 0;
    // The key equivalent goes to the platform unchanged; null is none. Each
    // add operation returns the new item's index.
    virtual int AddAction(DataModel::Objects::IConstAction* action, bool owned, const char* keyEquivalent) = 0;
    virtual int AddItem(const char* text, const char* keyEquivalent) = 0;
    virtual int AddSeparator() = 0;
    virtual int AddSubMenu(IMenu* subMenu, bool owned) = 0;
    virtual void RemoveAllItems(bool recursive) = 0;
    // Stops following actions' enabled states and sub-menus' choices.
    virtual void Disconnect(bool recursive) = 0;
    virtual int GetItemsCount() = 0;
    virtual void SetItemChecked(int index, bool checked) = 0;
    virtual void SetItemEnabled(int index, bool enabled) = 0;
    // Replaces the action of an item that AddAction added, not owned; null
    // leaves the item disabled, doing nothing. Other items are left alone.
    virtual void SetItemAction(int index, DataModel::Objects::IConstAction* action) = 0;
    // Raised after an item of this menu or of any of its sub-menus was chosen.
    virtual Core::IEventProvider& GetItemSelectedEventProvider() = 0;
    virtual id GetNativeMenu() = 0;
    virtual ~IMenu() = default;
};

} // namespace Orrin::GUI
