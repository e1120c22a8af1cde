/*
 * Keeps menu items in a vector and plays them back into another menu on request. The Add methods
 * each fill one record and hand it to Append, whose return value is the index the setters and
 * GetItem take. ReplayInto walks the records in order and stores in each the target and the index
 * it got there. From then on a setter changes the record first and then passes the change to that
 * copy, so a later replay starts from the current state.
 */
#include "actions/menus/fake_menu.h"

#include "datamodel/objects/action.h"

namespace Orrin::AppEngine {

CFakeMenu::~CFakeMenu()
{
    // Sub-menus that are not owned are emptied here too, so they must still exist at this point.
    RemoveAllItems(true);
}

int CFakeMenu::Append(SItem item)
{
    m_items.push_back(std::move(item));
    // The size is read after the push, so the first item gives 1 - 1 = 0.
    return static_cast<int>(m_items.size()) - 1;
}

int CFakeMenu::AddAction(DataModel::Objects::IConstAction* action, bool owned, const char* keyEquivalent)
{
    SItem item;
    item.kind = kItem;
    item.action = action;
    item.owned = owned;
    item.shortcut = keyEquivalent;
    return Append(std::move(item));
}

int CFakeMenu::AddItem(const char* text, const char* keyEquivalent)
{
    SItem item;
    item.kind = kItem;
    item.title = text;
    item.shortcut = keyEquivalent;
    return Append(std::move(item));
}

int CFakeMenu::AddSeparator()
{
    SItem item;
    item.kind = kSeparator;
    return Append(std::move(item));
}

int CFakeMenu::AddSubMenu(GUI::IMenu* subMenu, bool owned)
{
    SItem item;
    item.kind = kSubMenu;
    item.subMenu = subMenu;
    item.owned = owned;
    return Append(std::move(item));
}

void CFakeMenu::RemoveAllItems(bool recursive)
{
    // The list is taken first: a sub-menu or action being deleted must not
    // find the items it is being removed from.
    std::vector<SItem> items;
    items.swap(m_items);
    for (SItem& item : items)
    {
        // Emptying comes before the delete below, while the sub-menu is still alive.
        if (recursive && item.kind == kSubMenu && item.subMenu)
            item.subMenu->RemoveAllItems(true);
        if (item.owned)
        {
            // The Add methods set at most one of the two pointers, and deleting the null one does
            // nothing.
            delete item.subMenu;
            delete item.action;
        }
    }
}

void CFakeMenu::Disconnect(bool recursive)
{
    if (!recursive)
        return;
    for (SItem& item : m_items)
        if (item.kind == kSubMenu && item.subMenu)
            item.subMenu->Disconnect(true);
}

void CFakeMenu::SetItemChecked(int index, bool checked)
{
    if (index < 0 || index >= GetItemsCount())
        return;
    SItem& item = m_items[static_cast<std::size_t>(index)];
    item.checked = checked;
    // The two indexes can differ: record 0 copied to position 5 of the target is forwarded as 5.
    if (item.replayTarget && item.replayIndex >= 0)
        item.replayTarget->SetItemChecked(item.replayIndex, checked);
}

void CFakeMenu::SetItemEnabled(int index, bool enabled)
{
    if (index < 0 || index >= GetItemsCount())
        return;
    SItem& item = m_items[static_cast<std::size_t>(index)];
    item.enabled = enabled;
    if (item.replayTarget && item.replayIndex >= 0)
        item.replayTarget->SetItemEnabled(item.replayIndex, enabled);
}

void CFakeMenu::SetItemAction(int index, DataModel::Objects::IConstAction* action)
{
    if (index < 0 || index >= GetItemsCount())
        return;
    SItem& item = m_items[static_cast<std::size_t>(index)];
    // An owned action stays in place, since the record is what deletes it.
    if (item.kind != kItem || item.owned)
        return;
    item.action = action;
    if (item.replayTarget && item.replayIndex >= 0)
        item.replayTarget->SetItemAction(item.replayIndex, action);
}

// Targets are held as plain pointers, so pass null before a target is destroyed.
void CFakeMenu::ReplayInto(GUI::IMenu* target)
{
    for (SItem& item : m_items)
    {
        if (!target)
        {
            item.replayTarget = nullptr;
            item.replayIndex = -1;
            continue;
        }
        int index = -1;
        if (item.kind == kSubMenu)
        {
            // Without a sub-menu the index stays -1, which keeps the setters from forwarding.
            if (item.subMenu)
                index = target->AddSubMenu(item.subMenu, false);
        }
        else if (item.kind == kSeparator)
            index = target->AddSeparator();
        else if (item.action)
            index = target->AddAction(item.action, false, item.shortcut.IsEmpty() ? nullptr : item.shortcut.GetString());
        else
            index = target->AddItem(item.title, item.shortcut.IsEmpty() ? nullptr : item.shortcut.GetString());
        if (index >= 0)
        {
            if (item.checked)
                target->SetItemChecked(index, true);
            if (!item.enabled)
                target->SetItemEnabled(index, false);
        }
        item.replayTarget = target;
        item.replayIndex = index;
    }
}

const CFakeMenu::SItem* CFakeMenu::GetItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    // Points into the vector, so adding or removing items can invalidate it.
    return &m_items[static_cast<std::size_t>(index)];
}

} // namespace Orrin::AppEngine
