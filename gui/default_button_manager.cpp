/*
 * Keeps track of registered buttons and of the one that is the default. Registering a button puts
 * a focus command on its focus event and a watch on its deletion; making an unknown button the
 * default registers it first. Clear drops the registrations but not the default button. A button
 * has a watch as long as it has an entry or is the default, and its deleted event removes it from
 * both roles.
 */
#include "gui/default_button_manager.h"

#include <algorithm>

#include "gui/widget_root.h"

namespace Orrin::GUI {

// Listens to a button's deleted event. Only widgets built on CWidgetRoot
// raise one; other buttons must outlive their registration.
class CDefaultButtonManager::CDeletionWatch : public Core::INotify
{
public:
    CDeletionWatch(CDefaultButtonManager& manager, IButton& button) : m_manager(manager), m_button(&button)
    {
        if (auto* widget = dynamic_cast<CWidgetRoot*>(&button))
            m_event = &widget->GetDeletedEventProvider();
        if (m_event)
            m_event->AddListener(this);
    }
    ~CDeletionWatch() override
    {
        if (m_event)
            m_event->RemoveListener(this);
    }
    CDeletionWatch(const CDeletionWatch&) = delete;
    CDeletionWatch& operator=(const CDeletionWatch&) = delete;

    // The manager deletes this watch: nothing may follow the call.
    void Notify() override { m_manager.OnButtonDeleted(m_button); }

    IButton* GetButton() const { return m_button; }

private:
    CDefaultButtonManager& m_manager;
    IButton* m_button;
    Core::IEventProvider* m_event = nullptr;
};

CDefaultButtonManager::~CDefaultButtonManager()
{
    Clear();
    // Clear leaves the watch of the default button in place, so it is deleted here, which also
    // takes its listener off the button's event.
    for (CDeletionWatch* watch : m_watches)
        delete watch;
}

void CDefaultButtonManager::Clear()
{
    // The entries are moved out first, so m_entries is already empty whatever the removal of a
    // listener sets off.
    std::vector<SEntry> entries;
    entries.swap(m_entries);
    for (SEntry& entry : entries) {
        Core::INotify* listener = entry.command;
        entry.focusEvent->RemoveListener(listener, true);
    }
    // The default button stays, and with it the watch over its deletion.
    for (const SEntry& entry : entries) {
        if (entry.button != m_defaultButton)
            Unwatch(entry.button);
    }
}

// Adding a button twice makes two entries with a command each, but only one watch. OnButtonDeleted
// therefore goes through all entries instead of stopping at the first match.
void CDefaultButtonManager::AddButton(IButton& button)
{
    Watch(button);
    auto* command = new CButtonFocusCommand(*this, button);
    Core::IEventProvider& focusEvent = button.GetFocusChangedEventProvider();
    focusEvent.AddListener(command);
    m_entries.push_back({&button, command, &focusEvent});
}

void CDefaultButtonManager::SetDefaultButton(IButton* button)
{
    if (!button) {
        IButton* previous = m_defaultButton;
        m_defaultButton = nullptr;
        // After Clear the default button has no entry, and its watch exists only for its role as
        // default. The watch goes when that role ends; a button that is still registered keeps it.
        if (previous && !IsRegistered(previous))
            Unwatch(previous);
        return;
    }
    // Registering comes first, so the button is already watched when m_defaultButton starts to
    // point to it.
    if (!IsRegistered(button))
        AddButton(*button);
    IButton* previous = m_defaultButton;
    // The old default is switched off before the new one is switched on, so two buttons are not
    // marked at once. When both are the same button, this order leaves it marked.
    if (previous)
        previous->SetDefault(false);
    button->SetDefault(true);
    m_defaultButton = button;
    if (previous && previous != button && !IsRegistered(previous))
        Unwatch(previous);
}

bool CDefaultButtonManager::IsRegistered(const IButton* button) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [button](const SEntry& entry) { return entry.button == button; });
}

void CDefaultButtonManager::Watch(IButton& button)
{
    // A default button that outlasted Clear still has its watch, so registering it again must not
    // add a second.
    const bool watched = std::any_of(m_watches.begin(), m_watches.end(),
                                     [&button](const CDeletionWatch* watch) { return watch->GetButton() == &button; });
    if (!watched)
        m_watches.push_back(new CDeletionWatch(*this, button));
}

void CDefaultButtonManager::Unwatch(const IButton* button)
{
    auto found = std::find_if(m_watches.begin(), m_watches.end(),
                              [button](const CDeletionWatch* watch) { return watch->GetButton() == button; });
    if (found == m_watches.end())
        return;
    CDeletionWatch* watch = *found;
    // Taken out of the list before it is deleted, so m_watches holds no dangling pointer while the
    // destructor removes the listener.
    m_watches.erase(found);
    delete watch;
}

void CDefaultButtonManager::OnButtonDeleted(IButton* button)
{
    // The button's providers still exist while its deleted event runs, but
    // the button is no longer whole: only the stored providers are used.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->button == button) {
            Core::INotify* listener = it->command;
            it->focusEvent->RemoveListener(listener, true);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    if (m_defaultButton == button)
        m_defaultButton = nullptr;
    // Comes last because it deletes the watch whose Notify is still running.
    Unwatch(button);
}

} // namespace Orrin::GUI
