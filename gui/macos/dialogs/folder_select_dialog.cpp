/*
 * Runs the platform's open panel restricted to folders and returns the chosen path. The
 * constructor makes the panel and the destructor releases it, while SetInitialFolder keeps a
 * normalized start folder that SelectFolder hands to the panel as it runs. SelectFolder copies the
 * result out before its autorelease pool is popped.
 */
#include "gui/macos/dialogs/folder_select_dialog.h"

#include "core/files/file_path.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI::Dialogs {

using Private::Selector;

CFolderSelectDialog::CFolderSelectDialog()
{
    m_panel = objc_msgSend<id>(objc_msgSend<id>(Private::ClassReceiver("NSOpenPanel"), Selector("alloc")),
                               Selector("init"));
}

CFolderSelectDialog::~CFolderSelectDialog()
{
    objc_release(m_panel);
}

void CFolderSelectDialog::SetInitialFolder(const char* path)
{
    if (!path)
    {
        m_initialFolder.Clear();
        return;
    }
    System::CFilePath normalized(path);
    normalized.Normalize();
    m_initialFolder = normalized.GetString();
}

bool CFolderSelectDialog::SelectFolder(IWidgetBase*, char** path)
{
    void* pool = objc_autoreleasePoolPush();
    id directory = m_initialFolder.IsEmpty() ? nil : objc_autorelease(MakeNSString(m_initialFolder.GetString()));
    objc_msgSend<void, BOOL>(m_panel, Selector("setCanChooseDirectories:"), YES);
    objc_msgSend<void, BOOL>(m_panel, Selector("setCanChooseFiles:"), NO);
    // The file name and the types are nil, as only a folder can be chosen; 1 is the panel's OK
    // answer.
    const bool ok = objc_msgSend<NSInteger, id, id, id>(m_panel, Selector("runModalForDirectory:file:types:"),
                                                        directory, nil, nil) == 1;
    if (ok)
    {
        id filename = objc_msgSend<id>(m_panel, Selector("filename"));
        *path = Core::CCharString(filename ? objc_msgSend<const char*>(filename, Selector("UTF8String")) : nullptr)
                    .Duplicate();
    }
    objc_autoreleasePoolPop(pool);
    return ok;
}

} // namespace Orrin::GUI::Dialogs
