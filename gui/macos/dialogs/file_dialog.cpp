/*
 * Configures and runs the platform's open and save panels and hands back the chosen path. The
 * setters store their values in the base class or send them straight to m_panel, which the derived
 * constructors create. SelectFile then runs the whole exchange: it calls the derived RunModal,
 * reads the file name from the panel and completes its extension. Both RunModal versions take
 * their start folder and file from GetStartLocation and differ in how the allowed types reach the
 * panel. Strings for the panel are autoreleased, so the pool SelectFile opens has to span
 * RunModal.
 */
#include "gui/macos/dialogs/file_dialog.h"

#include <cstring>
#include <string>

#include "core/files/file_path.h"
#include "core/text/char_string_tokenizer.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI::Dialogs {
namespace {

using Private::Selector;

void StoreNormalized(Core::CCharString& target, const char* path)
{
    if (!path)
    {
        target.Clear();
        return;
    }
    System::CFilePath normalized(path);
    normalized.Normalize();
    target = normalized.GetString();
}

// Autoreleased; nil for an empty text.
id StringOrNil(const Core::CCharString& text)
{
    return text.IsEmpty() ? nil : objc_autorelease(MakeNSString(text.GetString()));
}

id NewPanel(const char* className)
{
    id panel = objc_msgSend<id>(Private::ClassReceiver(className), Selector("alloc"));
    return objc_msgSend<id>(panel, Selector("init"));
}

// Only the last component decides: a dot in a folder name ("My.Presets",
// "j.smith") says nothing about the file, whose extension would otherwise be
// left off and the file no longer be found by its type.
bool FileNameHasDot(const char* path)
{
    // For "/My.Presets/lead" the search starts at "lead" and finds no dot; a path without a slash
    // is searched whole.
    const char* slash = std::strrchr(path, '/');
    return std::strchr(slash ? slash + 1 : path, '.') != nullptr;
}

} // namespace

CFileDialog::~CFileDialog()
{
    objc_release(m_allowedTypes);
}

void CFileDialog::SetTitle(const char* title)
{
    void* pool = objc_autoreleasePoolPush();
    id text = title ? objc_autorelease(MakeNSString(title)) : nil;
    objc_msgSend<void, id>(m_panel, Selector("setTitle:"), text);
    objc_autoreleasePoolPop(pool);
}

void CFileDialog::SetInitialFolder(const char* path)
{
    StoreNormalized(m_initialFolder, path);
}

void CFileDialog::SetInitialPath(const char* path)
{
    StoreNormalized(m_initialPath, path);
}

void CFileDialog::SetFileFilter(const char*, const char* patterns)
{
    void* pool = objc_autoreleasePoolPush();
    // The array lives on between calls, so a second filter adds to the types of the first.
    if (!m_allowedTypes)
        m_allowedTypes = objc_msgSend<id, NSUInteger>(
            objc_msgSend<id>(Private::ClassReceiver("NSMutableArray"), Selector("alloc")),
            Selector("initWithCapacity:"), 3);
    const Core::CCharString source(patterns);
    Core::CCharStringTokenizer tokens(source, ';');
    bool allTypes = source.IsEmpty();
    for (tokens.First(); !allTypes && !tokens.IsEnd(); tokens.Next())
    {
        // "*.fxp" becomes "fxp" and is added, while "*.*" becomes "*" and ends the loop.
        Core::CCharString type(tokens.GetToken());
        type.Replace("*.", "");
        if (type.IsEmpty() || type == "*")
            allTypes = true;
        else
            objc_msgSend<void, id>(m_allowedTypes, Selector("addObject:"),
                                   objc_autorelease(MakeNSString(type.GetString())));
    }
    // One pattern for every type outweighs the rest: "*.fxp;*" first adds "fxp", then drops the
    // whole array, since nil is what lets the panels accept every type.
    if (allTypes)
    {
        objc_msgSend<void>(m_allowedTypes, Selector("removeAllObjects"));
        objc_release(m_allowedTypes);
        m_allowedTypes = nil;
    }
    objc_autoreleasePoolPop(pool);
}

void CFileDialog::ApplyPlatformFlag(bool)
{
}

void CFileDialog::SetDefaultExtension(const char* extension)
{
    m_defaultExtension = extension;
}

void CFileDialog::SetTreatPackagesAsDirectories(bool treat)
{
    m_treatPackagesAsDirectories = treat;
}

bool CFileDialog::SelectFile(IWidgetBase*, char** path)
{
    *path = nullptr;
    void* pool = objc_autoreleasePoolPush();
    objc_msgSend<void, BOOL>(m_panel, Selector("setTreatsFilePackagesAsDirectories:"),
                             m_treatPackagesAsDirectories ? YES : NO);
    const bool ok = RunModal();
    if (ok)
    {
        id filename = objc_msgSend<id>(m_panel, Selector("filename"));
        const char* utf8 = filename ? objc_msgSend<const char*>(filename, Selector("UTF8String")) : nullptr;
        Core::CCharString name(utf8);
        // With the default "preset", "/x/lead" becomes "/x/lead.preset", and "/x/lead.bak" stays
        // as it is.
        if (!m_defaultExtension.IsEmpty() && !FileNameHasDot(name.GetString()))
        {
            name.Append(".");
            name.Append(m_defaultExtension);
        }
        *path = name.Duplicate();
    }
    objc_autoreleasePoolPop(pool);
    return ok;
}

void CFileDialog::GetStartLocation(id& directory, id& file) const
{
    System::CFilePath folder(m_initialFolder.GetString());
    System::CFilePath name(m_initialPath.GetString());
    // A path with a folder in it overrides the initial folder: "/a/lead.preset" is split into its
    // own folder and "lead.preset" even when the initial folder is "/b". A bare "lead.preset" with
    // the folder "/b" is left unsplit.
    if (!name.IsEmpty() && (folder.IsEmpty() || name.FindChar('/') >= 0))
    {
        const System::CFilePath whole(name);
        folder = Core::CCharString(whole.GetDirectory(), true).GetString();
        name = Core::CCharString(whole.GetFileName(), true).GetString();
    }
    directory = StringOrNil(folder);
    file = StringOrNil(name);
}

CFileOpenDialog::CFileOpenDialog()
{
    m_panel = NewPanel("NSOpenPanel");
}

CFileOpenDialog::~CFileOpenDialog()
{
    objc_release(m_panel);
}

bool CFileOpenDialog::RunModal()
{
    id directory = nil;
    id file = nil;
    GetStartLocation(directory, file);
    // 1 is the panel's OK answer; any other result counts as cancelled.
    return objc_msgSend<NSInteger, id, id, id>(m_panel, Selector("runModalForDirectory:file:types:"), directory, file,
                                               m_allowedTypes) == 1;
}

CFileSaveDialog::CFileSaveDialog()
{
    m_panel = NewPanel("NSSavePanel");
}

CFileSaveDialog::~CFileSaveDialog()
{
    objc_release(m_panel);
}

bool CFileSaveDialog::RunModal()
{
    id directory = nil;
    id file = nil;
    GetStartLocation(directory, file);
    // The save panel's run message has no argument for types, so they are set beforehand; nil
    // lifts the restriction.
    objc_msgSend<void, id>(m_panel, Selector("setAllowedFileTypes:"), m_allowedTypes);
    return objc_msgSend<NSInteger, id, id>(m_panel, Selector("runModalForDirectory:file:"), directory, file) == 1;
}

} // namespace Orrin::GUI::Dialogs
