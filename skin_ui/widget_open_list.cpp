/*
 * Keeps the entries to open in the order they were added and remembers which are open. An entry is
 * either an owned command or a child list that belongs to someone else. Opening runs arbitrary
 * code that may add or remove entries, so the loops go by index and look entries up again
 * afterwards.
 */
#include "skin_ui/widget_open_list.h"

namespace Orrin::AppEngine {

// Takes ownership. Unlike a child list, a command is not run on being added; it waits for the next
// OpenAll or OpenNext.
void CWidgetOpenList::AddCommand(COpenCommand* command)
{
    if (command == nullptr)
        return;
    SEntry entry;
    entry.command.reset(command);
    m_entries.push_back(std::move(entry));
}

void CWidgetOpenList::AddChildList(ISkinWidgetOpenList* list)
{
    // A list inside itself would make Execute, CloseAll and SetEnabled recurse without end.
    if (list == nullptr || list == this)
        return;
    SEntry entry;
    entry.childList = list;
    m_entries.push_back(std::move(entry));
    if (m_enabled) {
        const bool open = list->Execute();
        // The child may have been removed while it opened.
        for (SEntry& added : m_entries)
            if (added.childList == list)
                added.open = open;
    }
}

void CWidgetOpenList::RemoveChildList(ISkinWidgetOpenList* list)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->childList == list && !it->command) {
            m_entries.erase(it);
            return;
        }
}

void CWidgetOpenList::CloseAll()
{
    // Only the flags are cleared; the entries stay, so the next opening runs the commands again.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].open = false;
        if (ISkinWidgetOpenList* child = m_entries[i].childList)
            child->CloseAll();
    }
}

void CWidgetOpenList::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (ISkinWidgetOpenList* child = m_entries[i].childList)
            child->SetEnabled(enabled);
}

bool CWidgetOpenList::OpenEntry(size_t index)
{
    // Both pointers are copied out first, because Execute may grow the vector and move its
    // entries.
    COpenCommand* command = m_entries[index].command.get();
    ISkinWidgetOpenList* child = m_entries[index].childList;
    const bool open = command != nullptr ? command->Execute() : child->Execute();
    if (index < m_entries.size())
        m_entries[index].open = open;
    return open;
}

bool CWidgetOpenList::OpenAll()
{
    if (!m_enabled)
        return false;
    bool all = true;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].open)
            continue;
        // The call stands left of && so that a failed entry does not keep the later ones from
        // being opened.
        all = OpenEntry(i) && all;
    }
    return all;
}

bool CWidgetOpenList::OpenNext()
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].open)
            continue;
        // Answers false even after opening the last entry; only a later call that finds nothing
        // left answers true.
        OpenEntry(i);
        return false;
    }
    return true;
}

} // namespace Orrin::AppEngine
