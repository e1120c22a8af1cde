/*
 * Loads and frees up to three skin models for one plugin instance: its own, a shared one and a
 * global one. Connect copies the host connections and then loads by the file paths they supply; a
 * null connection drops everything. Loading, dropping, state and enable calls are sent as commands
 * through RunOnModelThread, which is what lets the model pointers and the process-wide table go
 * without locks. Shared and global models come from that table and are counted per acquisition,
 * while the instance model belongs to this object alone and is rebuilt on every load.
 */
#include "audio/plugin/audio_plugin_model.h"

#include <memory>
#include <string>
#include <utility>

#include <boost/unordered_map.hpp>

#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/global_model_auto_load_save_utility.h"
#include "audio/plugin/plugin_dsp_model.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/files/mem_message_log.h"
#include "core/ownership.h"
#include "core/serialization/empty_data_object.h"
#include "skin/skin_model.h"

namespace Orrin::Audio::Plugin {

namespace {

// The shared and global models of every instance of the process, by model
// file path; an entry lives while its count is above zero. Touched only on
// the model thread.
struct CSharedModelEntry
{
    // Owned by the entry: ReleaseTableModel deletes both together when the last holder lets go.
    AppEngine::CSkinModel* model;
    int count;
};

// Built on first use. The table holds pointers to entries, so an entry stays valid after its slot
// is erased, which ReleaseTableModel depends on.
boost::unordered_map<std::string, CSharedModelEntry*>& SharedModels()
{
    static boost::unordered_map<std::string, CSharedModelEntry*> table = [] {
        boost::unordered_map<std::string, CSharedModelEntry*> made(16);
        made.max_load_factor(1.0f);
        return made;
    }();
    return table;
}

// Only messages of the error type reject a model; a log holding nothing but other types still
// counts as a successful load.
bool HasErrors(const CoreUtilities::CMemMessageLog& log)
{
    return log.GetCountOfType(Core::IMessageLog::kError) > 0;
}

// SaveState and LoadState both take the object name from here, so they agree on it. A null or
// empty model name becomes "model"; changing that fallback would orphan states already saved under
// it.
const char* StateObjectName(const AppEngine::ISkinModel& model)
{
    const char* name = model.GetName();
    return name && *name ? name : "model";
}

// A command on the caller's stack that runs a function object; each call
// keeps its own arguments and result, so callers on several threads never
// share them.
template <typename F>
class TCallCommand : public Core::ICommand
{
public:
    explicit TCallCommand(F function) : m_function(std::move(function)) {}
    void Execute() override { m_function(); }

private:
    F m_function;
};

} // namespace

CAudioPluginModel::CAudioPluginModel(ModelHook hook) : m_hook(hook) {}

CAudioPluginModel::~CAudioPluginModel()
{
    // With no model held there is nothing to release, so the trip to the model thread is skipped.
    if (m_model || m_sharedModel || m_globalModel)
        RunOnModelThread(&CAudioPluginModel::DropAllModels);
}

const AppEngine::ISkinModel* CAudioPluginModel::GetModel() const { return m_model; }
AppEngine::ISkinModel* CAudioPluginModel::GetModel() { return m_model; }
const AppEngine::ISkinModel* CAudioPluginModel::GetSharedModel() const { return m_sharedModel; }
AppEngine::ISkinModel* CAudioPluginModel::GetSharedModel() { return m_sharedModel; }
const AppEngine::ISkinModel* CAudioPluginModel::GetGlobalModel() const { return m_globalModel; }
AppEngine::ISkinModel* CAudioPluginModel::GetGlobalModel() { return m_globalModel; }

System::CMessageLoopThread* CAudioPluginModel::GetModelThread()
{
    return m_modelThread.GetInstance();
}

// The command lives on this stack frame, so the call depends on the work being finished by the
// time the inner overload returns.
void CAudioPluginModel::RunOnModelThread(void (CAudioPluginModel::*method)())
{
    Core::TCommand<CAudioPluginModel> command(method, this);
    RunOnModelThread(command);
}

void CAudioPluginModel::RunOnModelThread(Core::ICommand& command)
{
    System::CMessageLoopThread* thread = GetModelThread();
    // Without a thread (it could not be made) the work runs here: the models
    // are touched by one thread at a time either way.
    if (!thread || !thread->Invoke(&command, false))
        command.Execute();
}

bool CAudioPluginModel::IsEnabled() const
{
    // Without a model the answer is true. The pointer is tested inside the command, not before it,
    // so a load or drop on the model thread cannot come between the test and the use.
    bool enabled = true;
    auto* self = const_cast<CAudioPluginModel*>(this);
    TCallCommand query([&] { enabled = !self->m_model || self->m_model->IsEnabled(); });
    self->RunOnModelThread(query);
    return enabled;
}

void CAudioPluginModel::SetEnabled(bool enabled)
{
    TCallCommand apply([&] {
        // The flag is not remembered here: with no model the call has no effect, and a model
        // loaded later does not receive it.
        if (m_model)
            m_model->Enable(enabled);
    });
    RunOnModelThread(apply);
}

bool CAudioPluginModel::SaveModelState(Serialization::IWriteDataStream& stream)
{
    TCallCommand save([&] { SaveState(stream); });
    RunOnModelThread(save);
    // True is returned even when there was no model and nothing was written.
    return true;
}

void CAudioPluginModel::SaveState(Serialization::IWriteDataStream& stream)
{
    if (m_model)
        stream.WriteObject(StateObjectName(*m_model), *m_model);
}

bool CAudioPluginModel::LoadModelState(const Serialization::IReadDataStream& stream)
{
    TCallCommand load([&] { LoadState(stream); });
    RunOnModelThread(load);
    return true;
}

void CAudioPluginModel::LoadState(const Serialization::IReadDataStream& stream)
{
    if (!m_model)
        return;
    // Partial data may lack this model's object, in which case the model keeps its current values
    // instead of being reset.
    if (stream.ReadObject(StateObjectName(*m_model), *m_model) || stream.IsPartialData())
        return;
    // A complete state without the model's object: the model reads an empty
    // state.
    Serialization::CEmptyDataObject empty(false, stream.GetContext());
    m_model->DeSerialize(empty);
}

bool CAudioPluginModel::Serialize(Serialization::IWriteDataStream& stream) const
{
    return const_cast<CAudioPluginModel*>(this)->SaveModelState(stream);
}

bool CAudioPluginModel::DeSerialize(const Serialization::IReadDataStream& stream)
{
    return LoadModelState(stream);
}

void CAudioPluginModel::GetModelFilePath(Core::CCharString& out) const
{
    // Clearing first means that missing file paths give an empty string, which LoadModels takes as
    // "no such model".
    out.Clear();
    if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
        out.Set(paths->GetModelFilePath());
}

void CAudioPluginModel::GetSharedModelFilePath(Core::CCharString& out) const
{
    out.Clear();
    if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
        out.Set(paths->GetSharedModelFilePath());
}

void CAudioPluginModel::GetGlobalModelFilePath(Core::CCharString& out) const
{
    out.Clear();
    if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
        out.Set(paths->GetGlobalModelFilePath());
}

void CAudioPluginModel::Connect(const IPluginGUIConnections* connections)
{
    // The copy has to come before the load, because LoadModels and the builders read paths and
    // factories from m_connections.
    m_connections.CopyFrom(connections);
    if (connections)
        RunOnModelThread(&CAudioPluginModel::LoadModels);
    else
        RunOnModelThread(&CAudioPluginModel::DropAllModels);
}

// The global model stays held, so a later Connect reloads the other two and skips acquiring the
// global one again.
void CAudioPluginModel::UnloadModels()
{
    RunOnModelThread(&CAudioPluginModel::DropInstanceAndSharedModels);
}

void CAudioPluginModel::LoadModels()
{
    // Global, then shared, then the instance model, so the instance model can
    // take in the objects of the other two.
    Core::CCharString path;
    // A model already held is kept. Acquiring it again would raise its count a second time, while
    // release lowers it once, and the entry would never be freed.
    if (!m_globalModel)
    {
        GetGlobalModelFilePath(path);
        if (!path.IsEmpty() && System::FileExists(path))
            AcquireGlobalModel();
    }
    if (!m_sharedModel)
    {
        GetSharedModelFilePath(path);
        if (!path.IsEmpty() && System::FileExists(path))
            AcquireSharedModel();
    }
    // Unlike the other two, the instance model is replaced on every load. The old one goes first,
    // so if the new path is empty or its file is absent, the instance ends up with no model.
    if (m_model)
        DestroyInstanceModel();
    GetModelFilePath(path);
    if (!path.IsEmpty() && System::FileExists(path))
        BuildInstanceModel();
}

void CAudioPluginModel::BuildInstanceModel()
{
    GetModelFilePath(m_modelPath);
    System::CMessageLoopThread* thread = GetModelThread();
    auto* model = new AppEngine::CSkinModel(thread ? &thread->GetTimerSerializer() : nullptr, thread,
                                            m_connections.GetCustomPropertyInitFactory(), nullptr);
    // This log is local, so the model must not keep a pointer to it: on success it is detached
    // before returning, on failure the model is deleted while the log still exists.
    CoreUtilities::CMemMessageLog log;
    model->SetLog(&log);
    BuildPluginDspModel(m_modelPath, *model, m_connections, &log, &m_dataChangedRelay, &m_trackedDataChangedRelay,
                        m_sharedModel, m_globalModel, m_hook);
    // Reading the file took time the timers should not count.
    if (thread)
        thread->GetTimerSerializer().ResetCounters();
    if (HasErrors(log))
    {
        delete model;
        m_modelPath.Clear(true);
        return;
    }
    // These three registrations are mirrored in DestroyInstanceModel; a listener added here needs
    // its removal there. m_model is set last, so it never points to a model whose build failed.
    model->GetNotifiedPersistentChangedEvent()->AddListener(&m_trackedDataChangedRelay);
    model->GetPersistentChangedEvent()->AddListener(&m_dataChangedRelay);
    model->GetEnableEvents()->AddListener(&m_enabledChangedRelay);
    model->SetLog(nullptr);
    m_model = model;
}

// Returns the model for a path, loading the file only if no entry exists. For two instances using
// the same path, the first gets count 1 and fresh true, the second count 2 and fresh false, both
// with the same pointer. A failed load returns null and leaves fresh false.
AppEngine::CSkinModel* CAudioPluginModel::AcquireTableModel(const char* path, bool& fresh)
{
    fresh = false;
    auto& table = SharedModels();
    // Keys are compared as plain text, so two spellings of one file's path give two separate
    // models.
    if (auto found = table.find(path); found != table.end())
    {
        ++found->second->count;
        return found->second->model;
    }
    System::CMessageLoopThread* thread = GetModelThread();
    auto* model = new AppEngine::CSkinModel(thread ? &thread->GetTimerSerializer() : nullptr, thread, nullptr, nullptr);
    auto* entry = new CSharedModelEntry{model, 1};
    CoreUtilities::CMemMessageLog log;
    model->SetLog(&log);
    AppEngine::LoadSkinModelFile(path, *model, &log, m_hook);
    if (thread)
        thread->GetTimerSerializer().ResetCounters();
    if (HasErrors(log))
    {
        // No entry stays: the next acquisition tries the file again.
        delete model;
        delete entry;
        return nullptr;
    }
    model->SetLog(nullptr);
    table.emplace(path, entry);
    fresh = true;
    return model;
}

void CAudioPluginModel::AcquireSharedModel()
{
    // The path is kept because it is the key under which ReleaseTableModel later finds the entry.
    GetSharedModelFilePath(m_sharedModelPath);
    bool fresh = false;
    m_sharedModel = AcquireTableModel(m_sharedModelPath, fresh);
    if (!m_sharedModel)
    {
        // A path left behind after a failure would do harm: if another instance then loaded the
        // same file, releasing here would lower a count this instance never raised.
        m_sharedModelPath.Clear(true);
        return;
    }
    // Every holder adds its own relays, whether or not it loaded the model, so a change in the
    // shared model reaches all instances using it.
    m_sharedModel->GetPersistentChangedEvent()->AddListener(&m_dataChangedRelay);
    m_sharedModel->GetNotifiedPersistentChangedEvent()->AddListener(&m_trackedDataChangedRelay);
}

void CAudioPluginModel::AcquireGlobalModel()
{
    GetGlobalModelFilePath(m_globalModelPath);
    bool fresh = false;
    // No relays: the global model's changes are not the instance's data.
    m_globalModel = AcquireTableModel(m_globalModelPath, fresh);
    if (!m_globalModel)
    {
        m_globalModelPath.Clear(true);
        return;
    }
    // The auto load and save utility is attached once per loaded model, by the instance that
    // loaded it. Later holders stop here, otherwise several utilities would work on the same state
    // file.
    if (!fresh)
        return;
    const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
    Core::CCharString folder(paths ? paths->GetPreferencesFolder() : "");
    // Without a preferences folder the global model is still used, just without automatic loading
    // and saving.
    if (folder.IsEmpty())
        return;
    System::CreateDirectoryRecursive(folder);
    System::CFilePath statePath(folder.GetString());
    statePath.AppendComponent(
        CGlobalModelAutoLoadSaveUtility::MakeFileName(m_globalModel->GetName(), m_globalModelPath).GetString());
    auto* utility = new CGlobalModelAutoLoadSaveUtility(*m_globalModel, statePath.GetString());
    // Handed to the model and not kept in this object, since the model can outlive this instance
    // while others still hold it.
    m_globalModel->AddOwnedObject(new CoreUtilities::TDestroyAdapter<CGlobalModelAutoLoadSaveUtility>(utility));
}

void CAudioPluginModel::DropAllModels()
{
    // Reverse of the load order: the instance model may contain objects of the shared and global
    // models, so it has to go before they can be freed.
    DestroyInstanceModel();
    ReleaseSharedModel();
    ReleaseGlobalModel();
}

void CAudioPluginModel::DropInstanceAndSharedModels()
{
    DestroyInstanceModel();
    ReleaseSharedModel();
}

void CAudioPluginModel::DestroyInstanceModel()
{
    if (m_model)
    {
        // The relays are members of this object and are unhooked before the delete, so nothing
        // done during the model's destruction reports back through them.
        m_model->GetPersistentChangedEvent()->RemoveListener(&m_dataChangedRelay);
        m_model->GetEnableEvents()->RemoveListener(&m_enabledChangedRelay);
        m_model->GetNotifiedPersistentChangedEvent()->RemoveListener(&m_trackedDataChangedRelay);
        delete m_model;
        m_model = nullptr;
    }
    m_modelPath.Clear(true);
}

// Takes the member by reference and nulls it, so no pointer remains to a model that may be deleted
// below. It serves the global model too, which never had the relays added, so RemoveListener has
// to accept a listener it does not know.
void CAudioPluginModel::ReleaseTableModel(AppEngine::CSkinModel*& model, Core::CCharString& path)
{
    if (model)
    {
        model->GetPersistentChangedEvent()->RemoveListener(&m_dataChangedRelay);
        model->GetNotifiedPersistentChangedEvent()->RemoveListener(&m_trackedDataChangedRelay);
        model = nullptr;
    }
    auto& table = SharedModels();
    if (!path.IsEmpty())
        if (auto found = table.find(path.GetString()); found != table.end())
        {
            CSharedModelEntry* entry = found->second;
            // The last holder removes the slot before the entry is freed, so the table never holds
            // a dangling pointer. With count 2 the slot stays and the count drops to 1; with count
            // 1 the slot is erased, the count reaches 0 and both model and entry are deleted.
            if (entry->count == 1)
                table.erase(found);
            if (--entry->count == 0)
            {
                delete entry->model;
                delete entry;
            }
        }
    // An empty path marks the count as given back, so a second release does nothing.
    path.Clear(true);
}

void CAudioPluginModel::ReleaseSharedModel()
{
    ReleaseTableModel(m_sharedModel, m_sharedModelPath);
}

void CAudioPluginModel::ReleaseGlobalModel()
{
    ReleaseTableModel(m_globalModel, m_globalModelPath);
}

} // namespace Orrin::Audio::Plugin
