/*
 * Scans folders into a menu and keeps one chosen file in step between the menu and the bound model
 * objects. Rebuild empties the menu, retires the old items, scans again and finds the kept file by
 * its path, since row numbers can change between scans. Menu clicks, parameter changes and path
 * changes are all served by SelectFile, which writes the bound objects and then moves the check
 * marks. Two flags stop the builder's own writes from coming back through its listeners.
 * ReadAttributes must run before Rebuild, and Disconnect before the destructor, while the bound
 * objects still exist.
 */
#include "actions/menus/directory_menu_builder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/command.h"
#include "core/system/directory_walker.h"
#include "datamodel/objects/action.h"
#include "gui/macos/menu.h"

namespace Orrin::AppEngine {

namespace {

using CSelectCommand = Core::TArgCommandWrapper<Core::TArgCommand<CDirectoryMenuBuilder, int>>;

// The pieces between ";" as written; an absent text is one empty piece.
std::vector<std::string> Split(const char* text)
{
    std::vector<std::string> pieces;
    if (!text)
        text = "";
    for (;;)
    {
        const char* end = std::strchr(text, ';');
        pieces.emplace_back(text, end ? end : text + std::strlen(text));
        if (!end)
            break;
        text = end + 1;
    }
    return pieces;
}

System::CFilePath NormalizedPath(const std::string& text)
{
    System::CFilePath path(text.c_str());
    path.Normalize();
    return path;
}

// The file type of one piece: each "*." becomes ".". False for ".*", which
// accepts every file.
bool FileTypeOf(std::string piece, std::string& type)
{
    // "*.wav" becomes ".wav", and "*.*" becomes ".*", which the test below catches. The search
    // resumes just after the new dot.
    for (std::size_t at = piece.find("*."); at != std::string::npos; at = piece.find("*.", at + 1))
        piece.replace(at, 2, ".");
    if (piece == ".*")
        return false;
    type = piece;
    return true;
}

// A model value read as an index, toward zero; -1 for values no index has.
int ToIndex(double value)
{
    // Casting a double outside the range of int is undefined, so such values and NaN are turned
    // away first. Within the range, 2.9 gives 2 and -0.5 gives 0.
    if (!std::isfinite(value) || value <= -2147483648.0 || value >= 2147483648.0)
        return -1;
    return static_cast<int>(value);
}

} // namespace

CDirectoryMenuBuilder::CDirectoryMenuBuilder(GUI::IMenu* targetMenu) : m_targetMenu(targetMenu)
{
}

CDirectoryMenuBuilder::SItems::~SItems()
{
    // Sub-menus are stored in scan order, a parent before its children, and this loop frees them
    // from the front. The order is spelled out because clear() does not promise one. The actions
    // go last, as the menus' items refer to them.
    for (std::unique_ptr<GUI::IMenu>& menu : subMenus)
        menu.reset();
    subMenus.clear();
    actions.clear();
}

bool CDirectoryMenuBuilder::SItems::IsRunning() const
{
    for (const auto& action : actions)
        if (action->IsRunning())
            return true;
    return false;
}

CDirectoryMenuBuilder::~CDirectoryMenuBuilder()
{
    // The file items call into this builder and the copied fixed items are
    // the recorder's: none may stay in a menu that outlives them.
    if (m_targetMenu)
        m_targetMenu->RemoveAllItems(false);
}

void CDirectoryMenuBuilder::ForgetTargetMenu()
{
    m_targetMenu = nullptr;
    m_files.clear();
    m_selectedIndex = -1;
    m_recorder.ReplayInto(nullptr);
    // The menu may still hold the items while it goes: they stay until the
    // builder does.
    m_forgotten.push_back(std::move(m_items));
    m_items = std::make_unique<SItems>();
}

void CDirectoryMenuBuilder::RetireItems()
{
    // A run that rebuilt the menu from inside itself has returned by the
    // next rebuild; the run that asks now may be one of the current items'.
    std::erase_if(m_retired, [](const std::unique_ptr<SItems>& items) { return !items->IsRunning(); });
    // Moving the set out keeps it alive; otherwise the assignment below destroys it, actions
    // included. The target menu must therefore have been emptied already, as Rebuild does.
    if (m_items->IsRunning())
        m_retired.push_back(std::move(m_items));
    m_items = std::make_unique<SItems>();
}

void CDirectoryMenuBuilder::ReadAttributes(const Containers::IConstNamedAttributes& attributes)
{
    if (const char* directories = attributes.GetValue("directories"))
        for (const std::string& piece : Split(directories))
            m_folders.push_back(NormalizedPath(piece));
    if (const char* fileTypes = attributes.GetValue("file_types"))
        for (const std::string& piece : Split(fileTypes))
        {
            std::string type;
            if (!FileTypeOf(piece, type))
            {
                // An empty set means no filter, so one piece that accepts every file overrides the
                // others: "*.wav;*.*;*.aif" ends with no types at all.
                m_fileTypes.clear();
                break;
            }
            m_fileTypes.insert(type);
        }
    if (const char* rootPath = attributes.GetValue("root_path"))
        DataModel::Objects::AppendSplitString(m_rootPaths, rootPath, ';');
}

Core::CCharString CDirectoryMenuBuilder::MakeKey(const Containers::IConstNamedAttributes& attributes)
{
    // Pieces are separated inside each bracket: the folders "/a" and "/b"
    // must not give the key of the one folder "/a/b".
    std::string key = "directories=[";
    if (const char* directories = attributes.GetValue("directories"))
    {
        const std::vector<std::string> pieces = Split(directories);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            key += (i ? ";" : "") + std::string(NormalizedPath(pieces[i]).GetString());
    }
    key += "]-filetypes=[";
    if (const char* fileTypes = attributes.GetValue("file_types"))
    {
        // Follows ReadAttributes: "*.wav;*.aif" gives "filetypes=[.wav;.aif]", while a piece that
        // accepts every file leaves the bracket empty, as an absent attribute does.
        std::string types;
        bool first = true;
        for (const std::string& piece : Split(fileTypes))
        {
            std::string type;
            if (!FileTypeOf(piece, type))
            {
                types.clear();
                break;
            }
            types += (first ? "" : ";") + type;
            first = false;
        }
        key += types;
    }
    key += "]-root_path=[";
    DataModel::Objects::CStringList roots;
    DataModel::Objects::AppendSplitString(roots, attributes.GetValue("root_path"), ';');
    bool first = true;
    for (const Core::CCharString& root : roots)
    {
        key += (first ? "" : ";") + std::string(root.GetString());
        first = false;
    }
    key += "]";
    return Core::CCharString(key.c_str());
}

void CDirectoryMenuBuilder::Rebuild()
{
    // The path is copied because m_files is cleared below, and the new scan is searched by path. A
    // bound path string takes precedence over the selected file.
    Core::CCharString kept;
    if (m_selectedIndex >= 0 && m_selectedIndex < GetFilesCount())
        kept = m_files[static_cast<std::size_t>(m_selectedIndex)].path;
    else
        m_selectedIndex = -1;
    if (m_filePathString)
    {
        const char* value = m_filePathString->GetValue();
        kept = NormalizedPath(value ? value : "").GetString();
    }

    // The menu lets go of its items before RetireItems may free the actions and sub-menus they
    // refer to.
    if (m_targetMenu)
        m_targetMenu->RemoveAllItems(false);
    RetireItems();
    m_recorder.ReplayInto(nullptr);
    m_files.clear();
    if (m_showSubItemsBefore)
        m_recorder.ReplayInto(m_targetMenu);
    if (m_targetMenu)
        for (const System::CFilePath& folder : m_folders)
        {
            CChain chain;
            ScanDirectory(folder, m_targetMenu, chain);
        }
    // Set before a selection writes its row, so that the new row lies within the range: 12 files
    // give a maximum of 11.
    if (m_selectionParam)
        m_selectionParam->GetWritableInfo().SetMax(GetFilesCount() - 1);

    const int row = FindFile(kept, ReadRootIndex());
    // The index is reset because the new items carry no marks yet: with the old value in place,
    // UpdateCheckMarks would see an equal row and return. If the file kept its row, say 3, only
    // the marks are set; if it moved to 5, SelectFile also writes the bound objects. A file that
    // is gone gives -1, which writes nothing to them.
    const int old = m_selectedIndex;
    m_selectedIndex = -1;
    if (row == old)
        UpdateCheckMarks(row);
    else
        SelectFile(row);
    if (!m_showSubItemsBefore)
        m_recorder.ReplayInto(m_targetMenu);
}

// Two passes over one walker put sub-folders before files. Rows follow that order through all
// depths: if the first folder holds the file z and a sub-folder with x and y, then x, y and z get
// rows 0, 1 and 2.
void CDirectoryMenuBuilder::ScanDirectory(const System::CFilePath& folder, GUI::IMenu* menu, CChain& chain)
{
    System::CSortedDirectoryWalker walker(folder.GetString(), System::CSortedDirectoryWalker::kByNameWithoutExtension);
    walker.First();
    for (; !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        // Following "." or ".." would make the recursion run in circles.
        if (!walker.IsDirectory() || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        auto owned = std::make_unique<GUI::CMenu>(name);
        GUI::IMenu* subMenu = owned.get();
        // Stored before the recursion so that a parent precedes its children, the order ~SItems
        // relies on.
        m_items->subMenus.push_back(std::move(owned));
        const int index = menu->AddSubMenu(subMenu, false);
        // The chain grows on the way down and shrinks on the way back, so it leads to the menu
        // being filled at that moment; each record takes its own copy.
        chain.emplace_back(menu, index);
        System::CFilePath subFolder(folder);
        subFolder.AppendComponent(name);
        ScanDirectory(subFolder, subMenu, chain);
        chain.pop_back();
    }
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        if (walker.IsDirectory())
            continue;
        System::CFilePath path(folder);
        path.AppendComponent(walker.GetValue());
        if (!m_fileTypes.empty())
        {
            std::unique_ptr<char[]> extension(path.GetExtension());
            if (m_fileTypes.count(extension ? extension.get() : "") == 0)
                continue;
        }
        std::unique_ptr<char[]> name(path.GetFileNameWithoutExtension());
        if (!name || name[0] == 0)
            continue;
        const int index = GetFilesCount();
        SFileRecord record;
        record.path = path.GetString();
        record.rootIndex = DataModel::Objects::FindStringInList(m_rootPaths, record.path);
        record.name = name.get();
        auto action = std::make_unique<DataModel::Objects::CAction>(
            new CSelectCommand(Core::TArgCommand<CDirectoryMenuBuilder, int>(&CDirectoryMenuBuilder::SelectFile, this),
                               index),
            true);
        action->GetWritableInfo().SetName(name.get());
        record.menu = menu;
        record.menuIndex = menu->AddAction(action.get(), false, nullptr);
        // The menu was given only a raw pointer; m_items owns the action and must keep it for as
        // long as the menu holds the item.
        m_items->actions.push_back(std::move(action));
        record.chain = chain;
        m_files.push_back(std::move(record));
    }
}

int CDirectoryMenuBuilder::ReadRootIndex() const
{
    return m_rootPathIndexParam ? ToIndex(m_rootPathIndexParam->GetValue()) : -1;
}

// If rows 2 and 5 hold the same path under roots 0 and 1, root 1 gives row 5, while root -1 or an
// unmatched root 3 gives row 2.
int CDirectoryMenuBuilder::FindFile(const char* path, int root) const
{
    if (!path)
        return -1;
    int anyRoot = -1;
    for (int i = 0; i < GetFilesCount(); ++i)
    {
        const SFileRecord& record = m_files[static_cast<std::size_t>(i)];
        if (std::strcmp(record.path.GetString(), path) != 0)
            continue;
        if (root == -1 || record.rootIndex == root)
            return i;
        if (anyRoot < 0)
            anyRoot = i;
    }
    return anyRoot;
}

void CDirectoryMenuBuilder::SelectFile(int row)
{
    if (row >= 0 && row < GetFilesCount())
    {
        // Copies: a listener of the model objects may rebuild the records.
        const SFileRecord& record = m_files[static_cast<std::size_t>(row)];
        const int rootIndex = record.rootIndex;
        const Core::CCharString path(record.path);
        const Core::CCharString name(record.name);
        // The root index goes first, so that a listener of the path already reads the root that
        // belongs to it.
        if (DataModel::ICaptureParam* root = m_rootPathIndexParam)
        {
            root->BeginCapture();
            root->SetValue(rootIndex);
            root->EndCapture();
        }
        // The builder's own write of the path would select the same file
        // again from inside this gesture, and the nested gesture would end
        // it before the path's other listeners heard of the change.
        if (DataModel::ICaptureString* string = m_filePathString)
        {
            // The old value is put back rather than false: a listener may select again from inside
            // this write, and the inner call must not lift the outer one's guard.
            const bool writing = m_writingPath;
            m_writingPath = true;
            string->BeginCapture();
            string->SetValue(path);
            string->EndCapture();
            m_writingPath = writing;
        }
        if (DataModel::ICaptureString* string = m_fileNameString)
        {
            string->BeginCapture();
            string->SetValue(name);
            string->EndCapture();
        }
        if (DataModel::Objects::CCaptureParam* selection = m_selectionParam)
        {
            const bool writing = m_writingSelection;
            m_writingSelection = true;
            selection->BeginCapture();
            selection->SetValue(row);
            selection->EndCapture();
            m_writingSelection = writing;
        }
    }
    UpdateCheckMarks(row);
}

void CDirectoryMenuBuilder::SetChecked(const SFileRecord& record, bool checked)
{
    if (!record.menu || record.menuIndex < 0)
        return;
    record.menu->SetItemChecked(record.menuIndex, checked);
    for (const auto& [menu, index] : record.chain)
        if (menu)
            menu->SetItemChecked(index, checked);
}

void CDirectoryMenuBuilder::UpdateCheckMarks(int row)
{
    if (!m_checkMarks || row == m_selectedIndex)
        return;
    // The old file is unmarked first because both files may lie under the same sub-menu: the other
    // way round would clear the mark just set on it.
    if (const SFileRecord* old = GetFile(m_selectedIndex))
        SetChecked(*old, false);
    if (const SFileRecord* selected = GetFile(row))
        SetChecked(*selected, true);
    m_selectedIndex = GetFile(row) ? row : -1;
}

const CDirectoryMenuBuilder::SFileRecord* CDirectoryMenuBuilder::GetFile(int index) const
{
    if (index < 0 || index >= GetFilesCount())
        return nullptr;
    return &m_files[static_cast<std::size_t>(index)];
}

void CDirectoryMenuBuilder::OnSelectionParamChanged()
{
    if (m_writingSelection || !m_selectionParam)
        return;
    // A value of 2.7 selects row 2. A value outside the files is ignored and the selection stays,
    // unlike an unknown path, which clears the marks.
    const int row = ToIndex(m_selectionParam->GetValue());
    if (row < 0 || row >= GetFilesCount())
        return;
    SelectFile(row);
    // As if the user had chosen the file in the menu.
    if (m_targetMenu)
        if (auto* notify = dynamic_cast<Core::INotify*>(&m_targetMenu->GetItemSelectedEventProvider()))
            notify->Notify();
}

void CDirectoryMenuBuilder::OnFilePathChanged()
{
    if (m_writingPath || !m_filePathString)
        return;
    const char* value = m_filePathString->GetValue();
    const System::CFilePath path = NormalizedPath(value ? value : "");
    // A path that is already selected writes nothing again. An unknown path gives row -1: the
    // marks go, but the string keeps its text.
    const SFileRecord* selected = GetFile(m_selectedIndex);
    if (!selected || std::strcmp(selected->path.GetString(), path.GetString()) != 0)
        SelectFile(FindFile(path.GetString(), ReadRootIndex()));
}

void CDirectoryMenuBuilder::ConnectFilePathString(DataModel::ICaptureString* string)
{
    if (m_filePathString)
        m_filePathString->GetValueChangedEvent().RemoveListener(&m_filePathListener);
    m_filePathString = string;
    // Runs before the listener is added and returns at once for null. Before the first Rebuild
    // there are no records to find; Rebuild then reads the string itself.
    OnFilePathChanged();
    if (m_filePathString)
        m_filePathString->GetValueChangedEvent().AddListener(&m_filePathListener);
}

void CDirectoryMenuBuilder::ConnectSelectionParam(DataModel::Objects::CCaptureParam* param)
{
    if (m_selectionParam)
        m_selectionParam->GetValueChangedEvent().RemoveListener(&m_selectionListener);
    m_selectionParam = param;
    if (m_selectionParam)
        m_selectionParam->GetValueChangedEvent().AddListener(&m_selectionListener);
}

void CDirectoryMenuBuilder::ConnectFileNameString(DataModel::ICaptureString* string)
{
    m_fileNameString = string;
}

void CDirectoryMenuBuilder::ConnectRootPathIndexParam(DataModel::ICaptureParam* param)
{
    m_rootPathIndexParam = param;
}

// The bound objects must still exist, since their events are used here. Records and menu items
// stay, and a second call finds null pointers and does nothing.
void CDirectoryMenuBuilder::Disconnect()
{
    if (m_filePathString)
        m_filePathString->GetValueChangedEvent().RemoveListener(&m_filePathListener);
    if (m_selectionParam)
        m_selectionParam->GetValueChangedEvent().RemoveListener(&m_selectionListener);
    m_filePathString = nullptr;
    m_fileNameString = nullptr;
    m_selectionParam = nullptr;
    m_rootPathIndexParam = nullptr;
}

} // namespace Orrin::AppEngine
