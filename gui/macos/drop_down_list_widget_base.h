// A pop-up list of text items over the platform's pop-up button. Items are
// identified by their index and can be added only once the list is created;
// a user's choice goes to the events handler of the derived class, a choice
// made from code does not.
#pragma once

#include "core/command.h"
#include "graphics/font.h"
#include "gui/drop_down_list_events_handler.h"
#include "gui/macos/widget.h"

namespace Orrin::GUI::Widgets {

class CDropDownListWidgetBase : public CWidget
{
public:
    CDropDownListWidgetBase();
    ~CDropDownListWidgetBase() override;

    bool DoCreate(IWidget* parent) override;
    // The new item's index; -1 when nothing was added (before creation).
    int AddItem(const char* text);
    int GetItemId(int index) const { return index; }
    int GetItemsCount() const;
    void RemoveAllItems();
    // Runs no handler.
    void SelectItem(int index);
    // -1 when nothing is selected.
    int GetSelectedItem() const;
    void SetFont(const Graphics::IFont& font);
    // A clone of the default font when none was set.
    Graphics::IFont* GetFont();

    // The handler of users' choices. Named apart from the widget's own
    // events handler, whose name it would otherwise hide with another type.
    virtual IDropDownListEventsHandler* GetDropDownEventsHandler() = 0;

private:
    void OnUserSelection(int index);

    Core::TArgCommand<CDropDownListWidgetBase, int> m_selectionCommand;
    id m_itemTarget = nil;
    Graphics::IFont* m_font = nullptr;
};

} // namespace Orrin::GUI::Widgets
