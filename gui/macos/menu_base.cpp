/*
 * Builds an NSMenu and keeps m_items beside it, one entry for each native item in the same order,
 * so one index serves both lists. Plain items and separators have a null entry; action and
 * sub-menu items have a record that listens for changes. A choice arrives from the native target
 * through m_selectionCommand at OnSelection, which runs the item and then raises the menu's event.
 * A record's listener on its sub-menu carries that event outwards. Items are appended or all
 * removed together, which keeps the stored indexes valid.
 */
#include "gui/macos/menu_base.h"

#include "datamodel/objects/action.h"
#include "datamodel/objects/action_info.h"
#include "gui/native_classes.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {

using Private::ClassReceiver;
using Private::Selector;

CMenuBase::CItemData::CItemData(DataModel::Objects::IConstAction* action, bool actionOwned, IMenu* subMenu,
                                bool subMenuOwned, int index, CMenuBase* owner)
    : m_action(action, actionOwned),
      m_subMenu(subMenu, subMenuOwned),
      m_enabledCommand(&CItemData::OnEnabledChanged, this),
      m_index(index),
      m_owner(owner)
{
}

CMenuBase::CItemData::~CItemData()
{
    // The listeners must go first, because the members destroyed after this body may delete an
    // owned action or sub-menu.
    Disconnect();
}

void CMenuBase::CItemData::Connect()
{
    // The flag keeps each listener registered once, however often this is called.
    if (m_connected)
        return;
    if (m_action.Get())
        m_action.Get()->GetEnabledChangedEvent().AddListener(&m_enabledCommand);
    // All sub-menu records share the owner's single relay command, so the owner learns that
    // something was chosen below it, but not where.
    if (m_subMenu.Get())
        m_subMenu.Get()->GetItemSelectedEventProvider().AddListener(&m_owner->m_relayCommand);
    m_connected = true;
}

void CMenuBase::CItemData::Disconnect()
{
    if (!m_connected)
        return;
    if (m_action.Get())
        m_action.Get()->GetEnabledChangedEvent().RemoveListener(&m_enabledCommand);
    if (m_subMenu.Get())
        m_subMenu.Get()->GetItemSelectedEventProvider().RemoveListener(&m_owner->m_relayCommand);
    m_connected = false;
}

void CMenuBase::CItemData::OnEnabledChanged()
{
    if (m_action.Get())
        m_owner->SetItemEnabled(m_index, m_action.Get()->IsEnabled());
}

CMenuBase::CMenuBase(const char* title)
    : m_selectionCommand(&CMenuBase::OnSelection, this), m_relayCommand(&CMenuBase::RelaySubMenuSelection, this)
{
    m_menu = objc_msgSend<id>(objc_msgSend<id>(ClassReceiver("NSMenu"), Selector("alloc")), Selector("init"));
    // With automatic enabling on, AppKit would decide the enabled state itself and override what
    // SetItemEnabled sets.
    objc_msgSend<void, BOOL>(m_menu, Selector("setAutoenablesItems:"), NO);
    // Menu items don't retain their target, so the menu holds this reference until its items are
    // gone.
    m_itemTarget = CreateMenuItemTarget(&m_selectionCommand, m_menu);
    id text = MakeNSString(title);
    objc_msgSend<void, id>(m_menu, Selector("setTitle:"), text);
    objc_release(text);
}

CMenuBase::~CMenuBase()
{
    // This runs while the relay command and the native menu still exist, since deleting the
    // records unregisters the one and the loop empties the other. Sub-menus that aren't owned keep
    // their items.
    RemoveAllItems(false);
    objc_release(m_menu);
    objc_release(m_itemTarget);
}

const char* CMenuBase::GetTitle()
{
    id title = objc_msgSend<id>(m_menu, Selector("title"));
    // The characters belong to the title string or the current autorelease pool, so a caller that
    // keeps them must copy them.
    return title ? objc_msgSend<const char*>(title, Selector("UTF8String")) : nullptr;
}

id CMenuBase::AddNativeItem(const char* title, const char* keyEquivalent, bool withAction)
{
    id text = MakeNSString(title);
    id key = MakeNSString(keyEquivalent);
    // The menu owns the returned item, so the caller must not release it; only the two strings
    // made here are released.
    id item = objc_msgSend<id, id, SEL, id>(m_menu, Selector("addItemWithTitle:action:keyEquivalent:"), text,
                                            withAction ? Selector("menuItemSelected:") : nullptr, key);
    objc_release(text);
    objc_release(key);
    if (withAction)
        objc_msgSend<void, id>(item, Selector("setTarget:"), m_itemTarget);
    return item;
}

int CMenuBase::AddAction(DataModel::Objects::IConstAction* action, bool owned, const char* keyEquivalent)
{
    void* pool = objc_autoreleasePoolPush();
    AddNativeItem(action ? action->GetInfo().GetName() : nullptr, keyEquivalent, true);
    // The size before the push is the position of the native item just added: with two entries
    // present, the new one gets index 2.
    const int index = static_cast<int>(m_items.size());
    auto* record = new CItemData(action, owned, nullptr, false, index, this);
    record->Connect();
    m_items.push_back(record);
    // Without an action the item keeps its native default, enabled; SetItemAction, by contrast,
    // disables the item when given null.
    if (action)
        SetItemEnabled(index, action->IsEnabled());
    objc_autoreleasePoolPop(pool);
    return index;
}

int CMenuBase::AddItem(const char* text, const char* keyEquivalent)
{
    AddNativeItem(text, keyEquivalent, true);
    // The null entry keeps later indexes aligned: action, separator, action take 0, 1 and 2, with
    // entry 1 null.
    m_items.push_back(nullptr);
    return static_cast<int>(m_items.size()) - 1;
}

int CMenuBase::AddSeparator()
{
    objc_msgSend<void, id>(m_menu, Selector("addItem:"),
                           objc_msgSend<id>(ClassReceiver("NSMenuItem"), Selector("separatorItem")));
    m_items.push_back(nullptr);
    return static_cast<int>(m_items.size()) - 1;
}

int CMenuBase::AddSubMenu(IMenu* subMenu, bool owned)
{
    // The item gets no action or target of its own; choices inside the sub-menu come back through
    // the relay command.
    id item = AddNativeItem(subMenu ? subMenu->GetTitle() : nullptr, nullptr, false);
    if (subMenu)
        objc_msgSend<void, id, id>(m_menu, Selector("setSubmenu:forItem:"), subMenu->GetNativeMenu(), item);
    const int index = static_cast<int>(m_items.size());
    auto* record = new CItemData(nullptr, false, subMenu, owned, index, this);
    record->Connect();
    m_items.push_back(record);
    return index;
}

void CMenuBase::RemoveAllItems(bool recursive)
{
    for (CItemData* record : m_items) {
        if (!record)
            continue;
        // The sub-menu is emptied before its record is deleted, because the record may own it and
        // delete it too.
        if (recursive && record->GetSubMenu())
            record->GetSubMenu()->RemoveAllItems(true);
        delete record;
    }
    m_items.clear();
    // Removing from the front until the count is zero also clears the items that have no record.
    while (objc_msgSend<NSInteger>(m_menu, Selector("numberOfItems")) != 0)
        objc_msgSend<void, NSInteger>(m_menu, Selector("removeItemAtIndex:"), 0);
}

// Stops the notifications but leaves the items in place: they can still be chosen and run their
// actions, while enabled changes and sub-menu choices no longer reach this menu.
void CMenuBase::Disconnect(bool recursive)
{
    for (CItemData* record : m_items) {
        if (!record)
            continue;
        if (recursive && record->GetSubMenu())
            record->GetSubMenu()->Disconnect(true);
        record->Disconnect();
    }
}

// Counts native items, so separators and plain items are included.
int CMenuBase::GetItemsCount()
{
    return static_cast<int>(objc_msgSend<NSInteger>(m_menu, Selector("numberOfItems")));
}

void CMenuBase::SetItemChecked(int index, bool checked)
{
    if (index < 0)
        return;
    // State 1 shows the check mark and 0 removes it.
    if (id item = objc_msgSend<id, NSInteger>(m_menu, Selector("itemAtIndex:"), index))
        objc_msgSend<void, NSInteger>(item, Selector("setState:"), checked ? 1 : 0);
}

void CMenuBase::SetItemEnabled(int index, bool enabled)
{
    if (index < 0)
        return;
    if (id item = objc_msgSend<id, NSInteger>(m_menu, Selector("itemAtIndex:"), index))
        objc_msgSend<void, BOOL>(item, Selector("setEnabled:"), enabled ? YES : NO);
}

void CMenuBase::SetItemAction(int index, DataModel::Objects::IConstAction* action)
{
    // Only an item that already has an action record can be changed; plain items, separators and
    // sub-menus are left alone.
    if (index < 0 || index >= static_cast<int>(m_items.size()) || m_items[index] == nullptr ||
        m_items[index]->GetSubMenu() != nullptr)
        return;
    // Deleting the old record disconnects it and deletes an owned action; the new action is never
    // owned. The native title and key equivalent stay as they were.
    delete m_items[index];
    m_items[index] = new CItemData(action, false, nullptr, false, index, this);
    m_items[index]->Connect();
    SetItemEnabled(index, action != nullptr && action->IsEnabled());
}

void CMenuBase::ExecuteItemAction(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()) || !m_items[index])
        return;
    if (DataModel::Objects::IConstAction* action = m_items[index]->GetAction())
        action->Execute();
}

void CMenuBase::OnSelection(int index)
{
    // The action runs before listeners hear of the choice, and they are told even when the item
    // has no action to run.
    OnItemSelected(index);
    m_itemSelectedEvent.Notify();
}

} // namespace Orrin::GUI
