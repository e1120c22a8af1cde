// The default button of one window (the one Return presses). Buttons of the
// window register here; a registered button that gains or loses the focus
// becomes the default button. Every window owns one manager.
//
// A button may be deleted before its window (skins make and delete buttons
// as they run): the manager hears its deletion and forgets it, so neither
// Clear nor a later SetDefaultButton touches it again.
#pragma once

#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "gui/button.h"

namespace Orrin::GUI {

class CDefaultButtonManager
{
public:
    // Makes its button the default button when its focus changes.
    class CButtonFocusCommand : public Core::ICommand, public virtual Core::INotify
    {
    public:
        CButtonFocusCommand(CDefaultButtonManager& manager, IButton& button) : m_manager(manager), m_button(button) {}
        void Execute() override { m_manager.SetDefaultButton(&m_button); }
        void Notify() override { Execute(); }

    private:
        CDefaultButtonManager& m_manager;
        IButton& m_button;
    };

    CDefaultButtonManager() = default;
    // Clears the registrations.
    virtual ~CDefaultButtonManager();
    CDefaultButtonManager(const CDefaultButtonManager&) = delete;
    CDefaultButtonManager& operator=(const CDefaultButtonManager&) = delete;

    // Drops every registration; the default button stays what it is.
    void Clear();
    // A button added twice listens twice.
    void AddButton(IButton& button);
    // Null only forgets the default button, whose own state stays. Another
    // button is registered when it is not yet, the previous default told
    // false and the new one true.
    void SetDefaultButton(IButton* button);
    IButton* GetDefaultButton() const { return m_defaultButton; }

private:
    struct SEntry
    {
        IButton* button;
        CButtonFocusCommand* command;
        // Taken at registration: a button being deleted is no longer asked.
        Core::IEventProvider* focusEvent;
    };
    class CDeletionWatch;

    bool IsRegistered(const IButton* button) const;
    void Watch(IButton& button);
    void Unwatch(const IButton* button);
    void OnButtonDeleted(IButton* button);

    IButton* m_defaultButton = nullptr;
    std::vector<SEntry> m_entries;
    // One per button registered or default.
    std::vector<CDeletionWatch*> m_watches;
};

} // namespace Orrin::GUI
