// Fills a menu with the files found under a list of folders (sub-folders as
// sub-menus, first, then the files, each in name-stem order), keeps one
// record per file, and keeps the selected file, its check marks and the
// model objects bound to it in step: a file path string, a file name string,
// a selected-file index parameter and a root path index parameter (the
// folder of the root path list the path is relative to).
//
// Choosing a file's item, setting the index parameter or changing the path
// string selects a file. Fixed items go into the recorder (GetRecorder) and
// are copied into the menu at each rebuild, before or after the files.
//
//   CDirectoryMenuBuilder builder(&menu);
//   builder.ReadAttributes(attributes);
//   builder.ConnectFilePathString(path);
//   builder.Rebuild();
//   ...
//   builder.Disconnect();
//
// Everything runs on the main thread. The target menu outlives the builder;
// the builder empties it when it goes, so that no item is left to call into
// it. The file items' actions and the folder sub-menus are the builder's: a
// rebuild from inside a file item's own run (a skin that refreshes the menu
// when the chosen path changes) keeps that run's action and sub-menus alive
// until a later rebuild finds them idle, or the builder goes.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actions/menus/fake_menu.h"
#include "core/command.h"
#include "core/containers/named_attributes.h"
#include "core/events/notify.h"
#include "core/files/file_path.h"
#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/string_list.h"
#include "gui/menu.h"

namespace Orrin::AppEngine {

class CDirectoryMenuBuilder : public Core::IDisconnect
{
public:
    // The sub-menu items leading from the target menu down to a file's menu,
    // outermost first.
    using CChain = std::vector<std::pair<GUI::IMenu*, int>>;

    struct SFileRecord
    {
        // Relative to the root folder it lies under, else the full path.
        Core::CCharString path;
        // The file name without its last extension.
        Core::CCharString name;
        GUI::IMenu* menu = nullptr;
        int menuIndex = -1;
        // In the root path list; -1 for none.
        int rootIndex = -1;
        CChain chain;
    };

    // The menu is not owned.
    explicit CDirectoryMenuBuilder(GUI::IMenu* targetMenu);
    CDirectoryMenuBuilder(const CDirectoryMenuBuilder&) = delete;
    CDirectoryMenuBuilder& operator=(const CDirectoryMenuBuilder&) = delete;
    // Empties the target menu; does not disconnect (call Disconnect first).
    ~CDirectoryMenuBuilder() override;

    // "directories", "file_types" ("*.wav;*.aif"; "*.*" accepts every file)
    // and "root_path", each a ";"-separated list.
    void ReadAttributes(const Containers::IConstNamedAttributes& attributes);
    // Equal for attributes that scan alike; the order of the folders counts.
    // Only ever compared.
    static Core::CCharString MakeKey(const Containers::IConstNamedAttributes& attributes);

    // For a target menu that goes before the builder: the builder then
    // fills nothing and forgets the files it had put there.
    void ForgetTargetMenu();

    void SetCheckMarks(bool on) { m_checkMarks = on; }
    void SetShowSubItemsBefore(bool on) { m_showSubItemsBefore = on; }
    CFakeMenu& GetRecorder() { return m_recorder; }

    // Scans the folders into the target menu again and selects the kept file
    // (the path string's value when bound, else the selected file's path).
    void Rebuild();

    // Each replaces the previous object (null forgets it). The path string
    // is followed from now on, and selects its file at once; the selection
    // parameter is followed without selecting; the name string and the root
    // index parameter are only written (and the root index read).
    void ConnectFilePathString(DataModel::ICaptureString* string);
    void ConnectSelectionParam(DataModel::Objects::CCaptureParam* param);
    void ConnectFileNameString(DataModel::ICaptureString* string);
    void ConnectRootPathIndexParam(DataModel::ICaptureParam* param);
    void Disconnect() override;

    // Writes the file's root index, path, name and index to the bound objects
    // (each in a gesture) and moves the check marks; a row outside the files
    // only moves the check marks away (the selected index becomes -1).
    void SelectFile(int row);
    // The record with that path (and that root index when it is not -1,
    // falling back to any root); -1 for none.
    int FindFile(const char* path, int root) const;
    void UpdateCheckMarks(int row);

    int GetSelectedIndex() const { return m_selectedIndex; }
    int GetFilesCount() const { return static_cast<int>(m_files.size()); }
    const SFileRecord* GetFile(int index) const;

private:
    // The items one scan made.
    struct SItems
    {
        SItems() = default;
        SItems(const SItems&) = delete;
        SItems& operator=(const SItems&) = delete;
        // Sub-menus first, outermost first, each dropping its items before
        // what they refer to goes; then the actions.
        ~SItems();
        bool IsRunning() const;

        std::vector<std::unique_ptr<DataModel::Objects::CAction>> actions;
        std::vector<std::unique_ptr<GUI::IMenu>> subMenus;
    };

    // Frees the items of the last scan, or keeps them while one of their
    // actions runs; frees kept ones that no longer run.
    void RetireItems();
    void ScanDirectory(const System::CFilePath& folder, GUI::IMenu* menu, CChain& chain);
    void OnSelectionParamChanged();
    void OnFilePathChanged();
    int ReadRootIndex() const;
    void SetChecked(const SFileRecord& record, bool checked);

    std::vector<System::CFilePath> m_folders;
    std::set<std::string> m_fileTypes;
    DataModel::Objects::CStringList m_rootPaths;
    GUI::IMenu* m_targetMenu;
    bool m_checkMarks = true;
    bool m_showSubItemsBefore = false;
    CFakeMenu m_recorder;
    Core::TCommandListener<Core::TCommand<CDirectoryMenuBuilder>> m_selectionListener{
        &CDirectoryMenuBuilder::OnSelectionParamChanged, this};
    Core::TCommandListener<Core::TCommand<CDirectoryMenuBuilder>> m_filePathListener{
        &CDirectoryMenuBuilder::OnFilePathChanged, this};
    std::vector<SFileRecord> m_files;
    std::unique_ptr<SItems> m_items = std::make_unique<SItems>();
    std::vector<std::unique_ptr<SItems>> m_retired;
    // Items of target menus forgotten while they went.
    std::vector<std::unique_ptr<SItems>> m_forgotten;
    DataModel::ICaptureString* m_filePathString = nullptr;
    DataModel::ICaptureString* m_fileNameString = nullptr;
    DataModel::Objects::CCaptureParam* m_selectionParam = nullptr;
    DataModel::ICaptureParam* m_rootPathIndexParam = nullptr;
    int m_selectedIndex = -1;
    // Set while the builder writes the selection parameter or the path
    // string itself.
    bool m_writingSelection = false;
    bool m_writingPath = false;
};

} // namespace Orrin::AppEngine
