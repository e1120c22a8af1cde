// The platform's push button as a native widget: it raises a clicked event
// (after the OnClicked hook of derived buttons) and can be its window's
// default button, the one Return presses.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/macos/widget.h"

namespace Orrin::GUI::Widgets {

class CButton : public CWidget, public virtual IButton
{
public:
    CButton();
    ~CButton() override;

    bool DoCreate(IWidget* parent) override;
    // Also applied again at creation.
    void SetText(const char* text);
    // The title as last set; empty when none was.
    const char* GetText() const { return m_title.GetString(); }
    // Keeps a clone; the bezel chosen at creation is not chosen again.
    void SetFont(const Graphics::IFont& font);
    // A clone of the default font when none was set.
    Graphics::IFont* GetFont();
    Core::IEventProvider& GetClickedEvent() { return m_clickedEvent; }

    // Stored in all cases; false clears the window's default only when it is
    // this button.
    void SetDefault(bool isDefault) override;
    // Runs the same handler as a mouse click.
    void Click() override;
    // Runs before the clicked event is raised.
    virtual void OnClicked() {}

private:
    void HandleClick();

    Core::CEventProvider m_clickedEvent;
    Core::TCommand<CButton> m_clickCommand;
    id m_actionTarget = nil;
    Core::CCharString m_title;
    bool m_default = false;
    Graphics::IFont* m_font = nullptr;
};

} // namespace Orrin::GUI::Widgets
