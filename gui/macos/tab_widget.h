// Tabbed pages over the platform's tab view. Each page is a widget created
// in the tab widget and handed to its tab; the user's choice of tab is
// recorded, not announced: owners read it with GetSelectedTab.
#pragma once

#include "core/command.h"
#include "gui/macos/widget.h"

namespace Orrin::GUI::Widgets {

class CTabWidget : public CWidget
{
public:
    // The name of the delegate's class (before the module suffix).
    static constexpr const char* kDelegateClassName = "CTabWidget_COSXTabWidgetTarget";

    CTabWidget();
    ~CTabWidget() override;

    bool DoCreate(IWidget* parent) override;
    // Creates the page in this widget when it is not created yet. The first
    // tab added becomes the selected one.
    void AddTab(ICreatableWidget& page, const char* label);
    // The pages are not deleted; the recorded selection stays.
    void RemoveAllTabs();
    // Kept for creation; applied when the index names a tab.
    void SelectTab(int index);
    int GetSelectedTab();

private:
    void StoreSelectedTab(int index) { m_selectedTab = index; }

    int m_selectedTab = -1;
    Core::TArgCommand<CTabWidget, int> m_selectionCommand;
    id m_delegate = nil;
};

} // namespace Orrin::GUI::Widgets
