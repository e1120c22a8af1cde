// The list of things a skin (or one of its windows) opens when it is shown:
// open commands it owns and the open lists of skins built inside it, each
// with an open flag so that an entry opens once until the list is closed.
#pragma once

#include <memory>
#include <vector>

#include "skin_ui/skin_ui.h"

namespace Orrin::AppEngine {

class CWidgetOpenList : public ISkinWidgetOpenList
{
public:
    CWidgetOpenList() = default;
    CWidgetOpenList(const CWidgetOpenList&) = delete;
    CWidgetOpenList& operator=(const CWidgetOpenList&) = delete;
    ~CWidgetOpenList() override = default;

    // OpenAll.
    bool Execute() override { return OpenAll(); }
    void AddCommand(COpenCommand* command) override;
    void AddChildList(ISkinWidgetOpenList* list) override;
    void RemoveChildList(ISkinWidgetOpenList* list) override;
    void CloseAll() override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // False at once while disabled; else opens every entry not open yet and
    // answers whether all are open.
    bool OpenAll();
    // Opens the first entry not open yet; true when every entry is open.
    bool OpenNext();
    // Deletes the commands and forgets the child lists.
    void Clear() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }

private:
    struct SEntry
    {
        std::unique_ptr<COpenCommand> command;
        ISkinWidgetOpenList* childList = nullptr;
        bool open = false;
    };

    // Entries may be added while one opens, so the entry is found again after.
    bool OpenEntry(size_t index);

    // Entries are appended while others open (an opened window queues its
    // content): iterate by index.
    std::vector<SEntry> m_entries;
    bool m_enabled = true;
};

} // namespace Orrin::AppEngine
