// The native menu: an NSMenu and, beside it, one record per item that ties
// an item to a data-model action or a sub-menu. Choosing an item runs
// OnItemSelected of its own menu, then raises the item-selected event of
// that menu and of every enclosing one, innermost first.
#pragma once

#include <vector>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/ownership.h"
#include "gui/menu.h"

namespace Orrin::DataModel::Objects {
class IConstAction;
}

namespace Orrin::GUI {

class CMenuBase : public IMenu
{
public:
    // The record of an action item or a sub-menu item.
    class CItemData
    {
    public:
        CItemData(DataModel::Objects::IConstAction* action, bool actionOwned, IMenu* subMenu, bool subMenuOwned,
                  int index, CMenuBase* owner);
        CItemData(const CItemData&) = delete;
        CItemData& operator=(const CItemData&) = delete;
        // Disconnects; deletes what is owned.
        ~CItemData();

        void Connect();
        void Disconnect();
        DataModel::Objects::IConstAction* GetAction() { return m_action.Get(); }
        IMenu* GetSubMenu() { return m_subMenu.Get(); }
        bool IsConnected() const { return m_connected; }

    private:
        void OnEnabledChanged();

        Core::TOwnership<DataModel::Objects::IConstAction> m_action;
        Core::TOwnership<IMenu> m_subMenu;
        Core::TCommandListener<Core::TCommand<CItemData>> m_enabledCommand;
        int m_index;
        CMenuBase* m_owner;
        bool m_connected = false;
    };

    // A null title is the empty one.
    explicit CMenuBase(const char* title);
    CMenuBase(const CMenuBase&) = delete;
    CMenuBase& operator=(const CMenuBase&) = delete;
    ~CMenuBase() override;

    const char* GetTitle() override;
    int AddAction(DataModel::Objects::IConstAction* action, bool owned, const char* keyEquivalent) override;
    int AddItem(const char* text, const char* keyEquivalent) override;
    int AddSeparator() override;
    int AddSubMenu(IMenu* subMenu, bool owned) override;
    void RemoveAllItems(bool recursive) override;
    void Disconnect(bool recursive) override;
    int GetItemsCount() override;
    void SetItemChecked(int index, bool checked) override;
    void SetItemEnabled(int index, bool enabled) override;
    void SetItemAction(int index, DataModel::Objects::IConstAction* action) override;
    Core::IEventProvider& GetItemSelectedEventProvider() override { return m_itemSelectedEvent; }
    id GetNativeMenu() override { return m_menu; }

    // The user chose the item at that index of this menu.
    virtual void OnItemSelected(int index) = 0;

protected:
    // Runs the action of the item at the index; nothing for plain items,
    // separators, sub-menus and indexes outside the items.
    void ExecuteItemAction(int index);

private:
    void OnSelection(int index);
    void RelaySubMenuSelection() { m_itemSelectedEvent.Notify(); }
    id AddNativeItem(const char* title, const char* keyEquivalent, bool withAction);

    Core::CEventProvider m_itemSelectedEvent;
    id m_menu = nil;
    Core::TArgCommand<CMenuBase, int> m_selectionCommand;
    id m_itemTarget = nil;
    std::vector<CItemData*> m_items;
    Core::TCommandListener<Core::TCommand<CMenuBase>> m_relayCommand;
};

} // namespace Orrin::GUI
