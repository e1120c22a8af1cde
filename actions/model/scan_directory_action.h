// "ScanDirectory": lists the files and folders below a directory (or the
// skin's root folders) into model collections: one item per entry with its
// "name", "relative_path", "absolute_path" and "path" (relative to the first
// root folder that begins it). Entries can be filtered by wildcards matched
// against their relative path and by file type, the scan can descend into
// sub-folders and run on a thread of its own; results reach the collections
// on the model's thread.
//
// Each run fills lists of its own, which travel to the model thread inside
// that run's publish step; a publish step of a run older than the latest
// started is dropped with its lists, so a new scan never shares its results
// with a previous one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/command.h"
#include "core/system/thread.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"
#include "datamodel/values/collection.h"

namespace Orrin::System {
class CCancellableThreadInvoker;
}

namespace Orrin::AppEngine::ModelActions {

class CScanDirectoryAction : public CBaseCustomAction
{
public:
    // One entry found by a scan.
    struct CScanItem
    {
        Core::CCharString directory;         // the scanned directory
        Core::CCharString relativeDirectory; // "" at the top level
        Core::CCharString name;
    };
    using CScanList = std::vector<std::unique_ptr<CScanItem>>;

    CScanDirectoryAction(const char* directoryStringId, const char* wildcardsStringId);
    ~CScanDirectoryAction() override;

    void Execute() override;
    // True when the files collection was found.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

    void SetRootPaths(const char* rootPaths);
    void SetWildcards(const char* wildcards);
    void SetFileTypes(const char* fileTypes) { m_fileTypes = fileTypes; }
    void SetCollectionIds(const char* filesId, const char* dirsId);
    void SetFlags(bool recursive, bool threaded, bool fileExtensions);

private:
    class CPublishCommand;

    // The scan of one run (scan thread, or inside Execute).
    void RunScan();
    void ScanFolder(const char* directory, const char* relativeDirectory);
    bool MatchesWildcards(const char* relativePath) const;
    // Model thread: writes a run's lists, unless a newer run has started.
    void PublishResults(uint64_t run, CScanList& files, CScanList& folders);
    void WriteItems(DataModel::ICollection& collection, CScanList& items) const;
    // Stops a run in progress and waits for its thread.
    void StopRun();

    Core::CCharString m_directoryStringId;
    Core::CCharString m_wildcardsStringId;
    Core::CCharString m_wildcards;
    Core::CCharString m_fileTypes;
    DataModel::Objects::CStringList m_rootPaths;
    Core::CCharString m_filesCollectionId;
    Core::CCharString m_dirsCollectionId;
    bool m_recursive = false;
    bool m_threaded = false;
    bool m_fileExtensions = false;

    const DataModel::IConstCaptureString* m_directoryString = nullptr;
    const DataModel::IConstCaptureString* m_wildcardsString = nullptr;
    DataModel::ICollection* m_filesCollection = nullptr;
    DataModel::ICollection* m_dirsCollection = nullptr;
    std::unique_ptr<System::CCancellableThreadInvoker> m_invoker;

    // Read by the scan thread at every entry, cleared by the model thread.
    std::atomic<bool> m_running{false};
    Core::TCommand<CScanDirectoryAction> m_scanCommand{&CScanDirectoryAction::RunScan, this};
    System::CCommandThread m_thread{&m_scanCommand, false, false};
    bool m_threadStarted = false;

    // Set by Execute before the scan starts, read by the scan.
    Core::CCharString m_runDirectory;
    bool m_runHasDirectory = false;
    bool m_listFiles = false;
    bool m_listFolders = false;
    bool m_foldersWithFiles = false;
    uint64_t m_run = 0;
    // The current run's lists, filled by the scan.
    CScanList m_files;
    CScanList m_folders;
};

class CScanDirectoryActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CScanDirectoryActionFactory; }
    // Never null.
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::AppEngine::ModelActions
