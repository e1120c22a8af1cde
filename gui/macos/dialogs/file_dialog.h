// The standard file dialogs over the platform's open and save panels. They
// are configured, run once with SelectFile and destroyed; the panels are
// application-modal, so the parent given to SelectFile is not used here.
//
//     CFileSaveDialog dialog;
//     dialog.SetFileFilter("Presets Files (*.preset)", "*.preset");
//     dialog.SetDefaultExtension("preset");
//     char* path = nullptr;
//     if (dialog.SelectFile(parent, &path))
//         Save(path);
//     delete[] path;
#pragma once

#include "core/text/char_string.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {
class IWidgetBase;
}

namespace Orrin::GUI::Dialogs {

class CFileDialog
{
public:
    virtual ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Null gives the panel no title.
    void SetTitle(const char* title);
    // Stored normalized; null empties it.
    void SetInitialFolder(const char* path);
    // A file path, or a bare file name proposed in the initial folder.
    void SetInitialPath(const char* path);
    // Patterns separated by ";" ("*.fxp;*.fxb") add their extensions to the
    // allowed types; "*", "*.*", an empty pattern (a trailing ";") or no
    // patterns at all allow every type. The description is not shown here.
    void SetFileFilter(const char* description, const char* patterns);
    // Has no effect on this platform.
    void ApplyPlatformFlag(bool flag);
    // Without the dot ("preset").
    void SetDefaultExtension(const char* extension);
    void SetTreatPackagesAsDirectories(bool treat);
    // On OK *path is a new[] text the caller frees: the chosen path exactly
    // as chosen, with "." and the default extension appended when the file
    // name has no dot; otherwise *path is null and the answer false.
    bool SelectFile(IWidgetBase* parent, char** path);

    // The allowed extensions (an NSArray), nil while every type is allowed.
    id GetAllowedTypes() const { return m_allowedTypes; }

protected:
    CFileDialog() = default;
    // Runs the panel; true for OK.
    virtual bool RunModal() = 0;
    // The folder and the file the panel opens with: a path with a folder in
    // it (or any path without an initial folder) gives both. Autoreleased
    // strings, nil when empty.
    void GetStartLocation(id& directory, id& file) const;

    id m_panel = nil; // made and released by the derived class
    id m_allowedTypes = nil; // NSMutableArray
    Core::CCharString m_initialFolder;
    Core::CCharString m_initialPath;
    Core::CCharString m_defaultExtension;
    bool m_treatPackagesAsDirectories = true;
};

class CFileOpenDialog : public CFileDialog
{
public:
    CFileOpenDialog();
    ~CFileOpenDialog() override;

protected:
    bool RunModal() override;
};

class CFileSaveDialog : public CFileDialog
{
public:
    CFileSaveDialog();
    ~CFileSaveDialog() override;

protected:
    bool RunModal() override;
};

} // namespace Orrin::GUI::Dialogs
