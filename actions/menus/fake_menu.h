// A menu that only records the items added to it, so that fixed items (a
// skin's MENU_ITEM and MENU_SEPARATOR children of a file menu) can be copied
// into a real menu again after each rebuild, before or after the files.
//
// Checked and enabled states are recorded per item and, once an item was
// copied, forwarded to the copy. The recorder owns what it was given as
// owned; copies never own anything.
#pragma once

#include <vector>

#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "gui/menu.h"

namespace Orrin::AppEngine {

class CFakeMenu : public GUI::IMenu
{
public:
    enum EKind : int
    {
        kSubMenu = 0,
        kSeparator = 1,
        kItem = 2,
    };

    struct SItem
    {
        EKind kind = kItem;
        bool checked = false;
        bool enabled = true;
        GUI::IMenu* subMenu = nullptr;
        DataModel::Objects::IConstAction* action = nullptr;
        bool owned = false;
        Core::CCharString title;
        Core::CCharString shortcut;
        // Where the item was last copied, and its index there.
        GUI::IMenu* replayTarget = nullptr;
        int replayIndex = -1;
    };

    CFakeMenu() = default;
    CFakeMenu(const CFakeMenu&) = delete;
    CFakeMenu& operator=(const CFakeMenu&) = delete;
    // Deletes what it owns, after emptying the sub-menus.
    ~CFakeMenu() override;

    // No title.
    const char* GetTitle() override { return nullptr; }
    int AddAction(DataModel::Objects::IConstAction* action, bool owned, const char* keyEquivalent) override;
    int AddItem(const char* text, const char* keyEquivalent) override;
    int AddSeparator() override;
    int AddSubMenu(GUI::IMenu* subMenu, bool owned) override;
    // With `recursive` the sub-menus are emptied first; owned sub-menus and
    // actions are deleted either way.
    void RemoveAllItems(bool recursive) override;
    void Disconnect(bool recursive) override;
    int GetItemsCount() override { return static_cast<int>(m_items.size()); }
    // Indexes outside the items are ignored.
    void SetItemChecked(int index, bool checked) override;
    void SetItemEnabled(int index, bool enabled) override;
    void SetItemAction(int index, DataModel::Objects::IConstAction* action) override;
    // Never raised by the recorder itself.
    Core::IEventProvider& GetItemSelectedEventProvider() override { return m_itemSelectedEvent; }
    id GetNativeMenu() override { return nil; }

    // Copies every item into the target, unowned, with its checked and
    // disabled states; each item remembers the target and its index there.
    // Null only makes the items forget their copies.
    void ReplayInto(GUI::IMenu* target);

    const SItem* GetItem(int index) const;

private:
    int Append(SItem item);

    Core::CEventProvider m_itemSelectedEvent;
    std::vector<SItem> m_items;
};

} // namespace Orrin::AppEngine
