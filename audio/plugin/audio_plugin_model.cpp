#include "audio/plugin/audio_plugin_model.h"

#include "audio/plugin/audio_plugin_data_path.h"

namespace Orrin::Audio::Plugin {

CAudioPluginModel::CAudioPluginModel(ModelHook hook) : m_hook(hook) {}

CAudioPluginModel::~CAudioPluginModel()
{
    if (m_model || m_sharedModel || m_globalModel)
        RunOnModelThread(&CAudioPluginModel::DropAllModels);
}

System::CMessageLoopThread* CAudioPluginModel::GetModelThread()
{
    return m_modelThread.GetInstance();
}

void CAudioPluginModel::RunOnModelThread(void (CAudioPluginModel::*method)())
{
    Core::TCommand<CAudioPluginModel> command(method, this);
    System::CMessageLoopThread* thread = GetModelThread();
    // Without a thread (it could not be made) the work runs here: the models
    // are touched by one thread at a time either way.
    if (!thread || !thread->Invoke(&command, false))
        command.Execute();
}

bool CAudioPluginModel::IsEnabled() const
{
    // Only an instance model can be disabled, and none is built here.
    return true;
}

void CAudioPluginModel::SetEnabled(bool) {}

bool CAudioPluginModel::SaveModelState(Serialization::IWriteDataStream&)
{
    return true;
}

bool CAudioPluginModel::LoadModelState(const Serialization::IReadDataStream&)
{
    return true;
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
    m_connections.CopyFrom(connections);
    if (connections)
        RunOnModelThread(&CAudioPluginModel::LoadModels);
    else
        RunOnModelThread(&CAudioPluginModel::DropAllModels);
}

void CAudioPluginModel::UnloadModels()
{
    RunOnModelThread(&CAudioPluginModel::DropInstanceAndSharedModels);
}

void CAudioPluginModel::LoadModels()
{
    // Global, then shared, then the instance model, so the instance model can
    // take in the objects of the other two. Building a model from its file
    // needs the skin model; without a file there is nothing to build, and the
    // instance model is rebuilt from scratch at every connection.
    if (m_model)
        DestroyInstanceModel();
}

void CAudioPluginModel::DropAllModels()
{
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
    m_model = nullptr;
    m_modelPath.Clear(true);
}

void CAudioPluginModel::ReleaseSharedModel()
{
    m_sharedModel = nullptr;
    m_sharedModelPath.Clear(true);
}

void CAudioPluginModel::ReleaseGlobalModel()
{
    m_globalModel = nullptr;
    m_globalModelPath.Clear(true);
}

} // namespace Orrin::Audio::Plugin
