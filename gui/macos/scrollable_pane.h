// A scrolling container over the platform's scroll view whose content is
// another widget; content scrolls from the top-left. Callers create the
// pane, create the content as its child, then hand it over with SetContent
// and set the scrollers. Derived panes may override the input targets.
#pragma once

#include "core/ownership.h"
#include "gui/keyboard_target.h"
#include "gui/macos/widget.h"
#include "gui/mouse_target.h"

namespace Orrin::GUI::Widgets {

class CScrollablePane : public CWidget, public CMouseTarget, public CKeyboardTarget
{
public:
    CScrollablePane();
    // Deletes the content when owned.
    ~CScrollablePane() override = default;

    bool DoCreate(IWidget* parent) override;
    IMouseTarget& GetMouseTarget() override { return *this; }
    IKeyboardTarget& GetKeyboardTarget() override { return *this; }

    // The previous content is deleted when owned and not the new one.
    void SetContent(IWidget* content, bool owned);
    IWidget* GetContent() { return m_content.Get(); }
    // Effective only once created.
    void SetHasVerticalScroller(bool has);
    void SetHasHorizontalScroller(bool has);
    void SetVerticalLineScroll(int pixels);
    void SetHorizontalLineScroll(int pixels);

private:
    int m_horizontalLineScroll = 1;
    int m_verticalLineScroll = 1;
    Core::TOwnership<IWidget> m_content;
};

} // namespace Orrin::GUI::Widgets
