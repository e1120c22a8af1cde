/*
 * Registers the "ScanDirectory" action and carries out its scans, from the walk through the
 * folders to the text written into collection items. The factory fills an action from attributes,
 * Connect turns its ids into objects, and Execute ends any earlier run, fixes the settings of the
 * new one and starts RunScan on the scan thread or in place. RunScan moves its lists into a
 * publish command, which brings them to PublishResults and WriteItems. The scan and Execute share
 * the lists and settings without a lock, so they may be changed only after StopRun has waited for
 * the thread.
 */
#include "actions/model/scan_directory_action.h"

#include <cstring>
#include <string>

#include "audio/plugin/cancellable_thread_invoker.h"
#include "core/containers/named_attribute_functions.h"
#include "core/files/file_path.h"
#include "core/system/directory_walker.h"
#include "core/text/string_functions.h"
#include "core/text/wildcard_match.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/built_in_action_creators.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

ICustomActionFactory* CreateScanDirectoryActionFactory()
{
    return new CScanDirectoryActionFactory;
}

// The variable exists for its initializer, which registers the factory during static
// initialization.
[[maybe_unused]] const bool g_installed =
    SetBuiltInActionCreator("ScanDirectory", &CreateScanDirectoryActionFactory);

// Only an empty left side drops the slash: "" and "a.wav" give "a.wav", "kicks" and "a.wav" give
// "kicks/a.wav", while "/s" and "" give "/s/".
std::string Joined(const char* directory, const char* name)
{
    if (Core::IsEmptyString(directory))
        return name;
    return std::string(directory) + "/" + name;
}

// Also takes whole ";" lists, not just single paths, so wildcard text gets the same treatment as
// the relative path of a file it is matched against.
Core::CCharString Normalized(const char* text)
{
    System::CFilePath path(text);
    path.Normalize();
    return Core::CCharString(path.GetString());
}

// An item without this field, or with something other than a capture string under the name, is
// left alone, so an item need not offer all four fields.
void WriteField(DataModel::ICollectionItem& item, const char* name, const char* value)
{
    Runtime::IDynamicObject* object = item.FindObject(name);
    auto* string = object ? static_cast<DataModel::ICaptureString*>(
                                object->GetMember(Runtime::GetInterfaceGUID<DataModel::ICaptureString>()))
                          : nullptr;
    if (!string)
        return;
    string->BeginCapture();
    string->SetValue(value);
    string->EndCapture();
}

} // namespace

// A run's results on their way to the model thread.
class CScanDirectoryAction::CPublishCommand : public Core::ICommand
{
public:
    CPublishCommand(CScanDirectoryAction& action, uint64_t run, CScanList files, CScanList folders)
        : m_action(action), m_run(run), m_files(std::move(files)), m_folders(std::move(folders))
    {
    }
    void Execute() override { m_action.PublishResults(m_run, m_files, m_folders); }

private:
    // Not owned: the command must not run after the action is gone, which is why Disconnect deals
    // with queued commands before it returns.
    CScanDirectoryAction& m_action;
    uint64_t m_run;
    CScanList m_files;
    CScanList m_folders;
};

CScanDirectoryAction::CScanDirectoryAction(const char* directoryStringId, const char* wildcardsStringId)
    : m_directoryStringId(directoryStringId), m_wildcardsStringId(wildcardsStringId)
{
}

CScanDirectoryAction::~CScanDirectoryAction()
{
    // The scan thread and queued publish commands both refer to this object, so they are finished
    // with before its members go.
    Disconnect();
}

void CScanDirectoryAction::SetRootPaths(const char* rootPaths)
{
    // The split appends, so without this a second call would add to the earlier roots.
    m_rootPaths.clear();
    DataModel::Objects::AppendSplitString(m_rootPaths, Normalized(rootPaths), ';');
}

void CScanDirectoryAction::SetWildcards(const char* wildcards)
{
    m_wildcards = Normalized(wildcards);
}

void CScanDirectoryAction::SetCollectionIds(const char* filesId, const char* dirsId)
{
    m_filesCollectionId = filesId;
    m_dirsCollectionId = dirsId;
}

void CScanDirectoryAction::SetFlags(bool recursive, bool threaded, bool fileExtensions)
{
    m_recursive = recursive;
    m_threaded = threaded;
    m_fileExtensions = fileExtensions;
}

bool CScanDirectoryAction::Connect(IAppModelConnect& model)
{
    // Made only once per connection; Disconnect drops it, so the next Connect makes a new one.
    if (m_threaded && !m_invoker)
        m_invoker = std::make_unique<System::CCancellableThreadInvoker>(model.GetThreadInvoker());
    if (!m_wildcardsStringId.IsEmpty())
        m_wildcardsString = FindTypedObject<DataModel::IConstCaptureString>(model, m_wildcardsStringId, m_log);
    if (!m_directoryStringId.IsEmpty())
        m_directoryString = FindTypedObject<DataModel::IConstCaptureString>(model, m_directoryStringId, m_log);
    const auto resolveCollection = [&](const Core::CCharString& id) -> DataModel::ICollection* {
        // No id is a valid choice, not a failure: that kind of entry is then not listed.
        if (id.IsEmpty())
            return nullptr;
        auto* collection = FindTypedObject<DataModel::ICollection>(model, id, m_log, "collection");
        if (!collection)
        {
            // Asked for so that a declaration pass requires the item fields.
            for (const char* field : {"[].name", "[].path", "[].relative_path", "[].absolute_path"})
                model.FindObject((std::string(id.GetString()) + field).c_str());
        }
        return collection;
    };
    m_filesCollection = resolveCollection(m_filesCollectionId);
    m_dirsCollection = resolveCollection(m_dirsCollectionId);
    return m_filesCollection != nullptr;
}

void CScanDirectoryAction::StopRun()
{
    // Cleared before the wait, as ScanFolder looks at it before each entry; otherwise the wait
    // would last until the whole tree was read.
    m_running = false;
    if (m_threadStarted)
    {
        m_thread.Wait(-1);
        m_threadStarted = false;
    }
}

void CScanDirectoryAction::Disconnect()
{
    // The order matters. The scan thread may still hand a command to the invoker, so it ends
    // first; queued commands are then flushed while the action is whole, and only after that are
    // the object pointers cleared. A second call finds nothing left to do.
    StopRun();
    if (m_invoker)
    {
        m_invoker->SetEnabled(false);
        m_invoker->FlushPendingCommands();
        m_invoker.reset();
    }
    m_directoryString = nullptr;
    m_wildcardsString = nullptr;
    m_filesCollection = nullptr;
    m_dirsCollection = nullptr;
}

void CScanDirectoryAction::Execute()
{
    // Stopped first: a scan still running reads the texts changed below.
    StopRun();
    // A connected string replaces the text of the "wildcards" attribute at each run.
    if (m_wildcardsString)
        m_wildcards = Normalized(m_wildcardsString->GetValue());
    // This pattern stands for no restriction; an empty list makes ScanFolder skip the type test,
    // which also lets files without an extension through.
    if (m_fileTypes == "*.*")
        m_fileTypes.Clear();
    if (!m_filesCollection && !m_dirsCollection)
        return;
    m_files.clear();
    m_folders.clear();

    m_listFiles = m_filesCollection != nullptr;
    // With one collection for both kinds, folders go into the file list in walk order, since
    // writing two lists into it would have the second replace the first.
    m_foldersWithFiles = m_dirsCollection && m_dirsCollection == m_filesCollection;
    m_listFolders = m_dirsCollection != nullptr;
    // The directory is read here, on the model thread, rather than by the
    // scan thread while the model may change it.
    m_runHasDirectory = m_directoryString && (!Core::IsEmptyString(m_directoryString->GetValue()) || m_rootPaths.empty());
    // An empty directory string gives way to the root folders if there are any. With neither a
    // directory string nor roots, the scan finds nothing and the collections are emptied.
    m_runDirectory = m_runHasDirectory ? m_directoryString->GetValue() : nullptr;
    // From here on, a publish command still queued from an earlier run no longer matches and is
    // dropped.
    ++m_run;
    m_running = true;

    if (m_threaded)
        m_threadStarted = m_thread.Start(-1) == 0;
    // Also the fallback when the thread could not be started: the scan then runs in the caller,
    // though its results still go through the invoker.
    if (!m_threaded || !m_threadStarted)
        RunScan();
}

void CScanDirectoryAction::RunScan()
{
    if (m_runHasDirectory)
    {
        Core::CCharString directory = Normalized(m_runDirectory);
        DataModel::Objects::FindExistingPathInList(m_rootPaths, directory, true, -1);
        ScanFolder(directory, "");
    }
    else
    {
        for (const Core::CCharString& root : m_rootPaths)
            ScanFolder(root, "");
    }
    // A stopped run publishes nothing; its partial lists stay until the next Execute clears them.
    if (!m_running)
        return;
    auto* publish = new CPublishCommand(*this, m_run, std::move(m_files), std::move(m_folders));
    m_files.clear();
    m_folders.clear();
    if (m_threaded && m_invoker)
        m_invoker->InvokeAsync(publish, true);
    else
    {
        publish->Execute();
        delete publish;
    }
}

// Tries the pieces between semicolons in turn and stops at the first match. For "*.wav;*.aif" the
// first round tests "*.wav", the second tests "*.aif", finds no further semicolon and ends the
// loop.
bool CScanDirectoryAction::MatchesWildcards(const char* relativePath) const
{
    const char* pattern = m_wildcards.GetString();
    for (;;)
    {
        const char* end = std::strchr(pattern, ';');
        const std::string piece = end ? std::string(pattern, end) : std::string(pattern);
        if (Core::WildcardMatch(relativePath, piece.c_str(), true, 0))
            return true;
        if (!end)
            return false;
        pattern = end + 1;
    }
}

// Recursion keeps the directory and lengthens only the relative part: "/s" with "" reaches
// "kicks", then calls itself with "/s" and "kicks" to read "/s/kicks". Each item thus keeps both
// parts for WriteItems to join.
void CScanDirectoryAction::ScanFolder(const char* directory, const char* relativeDirectory)
{
    const std::string folder = Joined(directory, relativeDirectory);
    System::CSortedDirectoryWalker walker(folder.c_str(), System::CSortedDirectoryWalker::kByNameWithoutExtension);
    for (walker.First(); !walker.IsEnd() && m_running; walker.Next())
    {
        const char* name = walker.GetValue();
        if (!walker.IsDirectory())
        {
            if (!m_listFiles)
                continue;
            const Core::CCharString relativePath = Normalized(Joined(relativeDirectory, name).c_str());
            if (!m_wildcards.IsEmpty() && !MatchesWildcards(relativePath))
                continue;
            if (!m_fileTypes.IsEmpty())
            {
                const int dot = relativePath.ReverseFindChar('.');
                // "kicks/a.wav" becomes "*.wav", the form the type list uses; a name without a dot
                // becomes "*" and passes only if the list has that token.
                const std::string type = "*" + std::string(dot >= 0 ? relativePath.GetString() + dot : "");
                if (!Core::ContainsToken(type.c_str(), m_fileTypes, ';'))
                    continue;
            }
            m_files.push_back(std::make_unique<CScanItem>(CScanItem{directory, relativeDirectory, name}));
            continue;
        }
        // Following these would lead a recursive scan back into the same folder or out of the
        // tree.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string relativePath = Joined(relativeDirectory, name);
        if (m_listFolders && (m_wildcards.IsEmpty() || MatchesWildcards(relativePath.c_str())))
            (m_foldersWithFiles ? m_files : m_folders)
                .push_back(std::make_unique<CScanItem>(CScanItem{directory, relativeDirectory, name}));
        // Done whether or not the folder matched, so "*.wav" still finds files inside a folder
        // named "kicks".
        if (m_recursive)
            ScanFolder(directory, relativePath.c_str());
    }
}

void CScanDirectoryAction::PublishResults(uint64_t run, CScanList& files, CScanList& folders)
{
    // A publish step that waited while a newer run started is stale.
    if (run != m_run)
        return;
    // Skipped for a shared collection, whose folders are already in the file list.
    if (m_dirsCollection && m_dirsCollection != m_filesCollection)
        WriteItems(*m_dirsCollection, folders);
    if (m_filesCollection)
        WriteItems(*m_filesCollection, files);
}

void CScanDirectoryAction::WriteItems(DataModel::ICollection& collection, CScanList& items) const
{
    const int count = static_cast<int>(items.size());
    collection.SetCount(count);
    for (int i = 0; i < count; ++i)
    {
        // The count is read again for each entry rather than relied on after SetCount. An item
        // that is still missing is passed by without shifting the rest: entry i goes to item i or
        // nowhere.
        if (i >= collection.GetCount())
            collection.SetCount(i + 1);
        DataModel::ICollectionItem* item = i < collection.GetCount() ? collection.GetItem(i) : nullptr;
        if (!item)
            continue;
        const CScanItem& entry = *items[static_cast<std::size_t>(i)];
        Core::CCharString name(entry.name);
        // Shortens the "name" field alone; the path fields use the full entry name. In
        // "kick.808.wav" the last dot is at 8, which leaves "kick.808".
        if (!m_fileExtensions)
        {
            const int dot = name.ReverseFindChar('.');
            if (dot >= 0)
                name.Truncate(dot);
        }
        const std::string relativePath = Joined(entry.relativeDirectory, entry.name);
        const Core::CCharString absolutePath = Normalized(Joined(entry.directory, relativePath.c_str()).c_str());
        // Stays absolute when no root fits. The candidate is built afresh for each root because
        // MakeRelative works on the object itself.
        Core::CCharString path(absolutePath);
        for (const Core::CCharString& root : m_rootPaths)
        {
            System::CFilePath candidate(absolutePath.GetString());
            if (candidate.MakeRelative(root))
            {
                path = candidate.GetString();
                break;
            }
        }
        WriteField(*item, "name", name);
        WriteField(*item, "relative_path", relativePath.c_str());
        WriteField(*item, "absolute_path", absolutePath);
        WriteField(*item, "path", path);
    }
    items.clear();
}

// The ids are only stored here; they are looked up in Connect.
ICustomAction* CScanDirectoryActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    auto* action =
        new CScanDirectoryAction(attributes.GetValue("directory_string_id"), attributes.GetValue("wildcards_string_id"));
    action->SetFlags(Containers::IsAttributeTrue(attributes, "recursive"),
                     Containers::IsAttributeTrue(attributes, "threaded"),
                     Containers::IsAttributeTrue(attributes, "file_extensions"));
    action->SetRootPaths(attributes.GetValue("root_path"));
    action->SetWildcards(attributes.GetValue("wildcards"));
    action->SetFileTypes(attributes.GetValue("file_types"));
    action->SetCollectionIds(attributes.GetValue("files_collection_id"), attributes.GetValue("dirs_collection_id"));
    return action;
}

} // namespace Orrin::AppEngine::ModelActions
