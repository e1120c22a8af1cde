// The standard folder dialog: an open panel that chooses folders only. Run
// once with SelectFolder; the panel is application-modal, so the parent is
// not used here.
#pragma once

#include "core/text/char_string.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {
class IWidgetBase;
}

namespace Orrin::GUI::Dialogs {

class CFolderSelectDialog
{
public:
    CFolderSelectDialog();
    virtual ~CFolderSelectDialog();
    CFolderSelectDialog(const CFolderSelectDialog&) = delete;
    CFolderSelectDialog& operator=(const CFolderSelectDialog&) = delete;

    // Stored normalized; null empties it.
    void SetInitialFolder(const char* path);
    // On OK *path becomes a new[] text the caller frees, the folder exactly
    // as chosen; otherwise *path is left as it was.
    bool SelectFolder(IWidgetBase* parent, char** path);

private:
    id m_panel;
    Core::CCharString m_initialFolder;
};

} // namespace Orrin::GUI::Dialogs
