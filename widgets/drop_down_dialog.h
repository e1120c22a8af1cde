// A modal window asking the user to pick one text of a list: a message, a
// drop-down list and the buttons "Ok" (the default, pressed by Return) and
// "Cancel". RunModal answers whether "Ok" ended it and the chosen index;
// Escape or the close box end it with the result untouched and index -1.
// The caller sets the title before creating the window. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/macos/button.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/macos/window.h"
#include "gui/text_light_widget.h"
#include "gui/widget_events_target.h"
#include "widgets/drop_down_list.h"

namespace Orrin::GUI::Dialogs {

class CDropDownDialog : public CWindow, public CWidgetEventsTarget
{
public:
    CDropDownDialog();
    ~CDropDownDialog() override;

    void SetMessage(const char* text);
    // Null counts as empty.
    void AddItem(const char* text);
    // -1 in `selectedIndex` when the window was closed without a button.
    bool RunModal(int& selectedIndex);
    void OnOk();
    void OnCancel();

    bool DoCreateForNativeParent(id parent) override { return CreateTopLevel(parent); }
    IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // Builds the content once the native window exists; false without a
    // content view.
    bool OnCreate(const IWindowCreateEvent& event) override;

    Widgets::CDropDownList& GetList() { return m_list; }
    Widgets::CButton& GetOkButton() { return m_ok; }
    Widgets::CButton& GetCancelButton() { return m_cancel; }
    const char* GetMessage() const;
    int GetItemCount() const { return int(m_items.size()); }
    size_t GetLongestItemLength() const { return m_longestItem; }

private:
    class CContentPane;
    // The pop-up button refuses the keyboard focus unless asked to take it;
    // the dialog's list takes it, so that the keys reach the choice at once.
    class CFocusList : public Widgets::CDropDownList
    {
    protected:
        void OnAcceptsFirstResponder(Private::COSXNativeBoolReturnEvent& event) override { event.SetResult(YES); }
    };

    LightWidgets::CTextLightWidget* m_label;
    std::unique_ptr<CLightWidgetAdapter> m_labelAdapter;
    CFocusList m_list;
    Widgets::CButton m_ok;
    Widgets::CButton m_cancel;
    std::unique_ptr<CContentPane> m_pane;
    std::vector<std::string> m_items;
    size_t m_longestItem = 0;
    bool m_result = false;
    int m_selectedIndex = -1;
    Core::TCommandListener<Core::TCommand<CDropDownDialog>> m_okCommand{&CDropDownDialog::OnOk, this};
    Core::TCommandListener<Core::TCommand<CDropDownDialog>> m_cancelCommand{&CDropDownDialog::OnCancel, this};
    bool m_commandsRegistered = false;
    // Declared last: its cells listen to the widgets above until it goes.
    std::unique_ptr<Layout::CGroupLayoutCell> m_layout;
};

} // namespace Orrin::GUI::Dialogs
