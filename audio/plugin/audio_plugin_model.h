// The plug-in's application model: the owner of the skin models that hold the
// plug-in's named model objects outside the user interface (the instance
// model from "model.model", and the process-wide shared and global models).
// Every operation on the models runs on one process-wide message-loop thread,
// the model thread; callers wait until it has run. The path getters and the
// model and event getters run on the caller's thread.
//
// A model file that is missing, or whose path the connections do not give,
// leaves that model absent; the model is then enabled and its state empty.
#pragma once

#include "audio/plugin/gui_connections.h"
#include "core/events/mt_event_provider.h"
#include "core/serialization/data_stream.h"
#include "core/system/message_loop.h"
#include "core/system/singleton_instance.h"
#include "core/text/char_string.h"

#include "skin/skin_model_file_loader.h"

namespace Orrin::AppEngine {
class ISkinModel;
class CSkinModel;
} // namespace Orrin::AppEngine

namespace Orrin::Audio::Plugin {

class IAudioPluginModel : public virtual Core::IEnable
{
public:
    virtual const AppEngine::ISkinModel* GetModel() const = 0;
    virtual AppEngine::ISkinModel* GetModel() = 0;
    virtual const AppEngine::ISkinModel* GetSharedModel() const = 0;
    virtual AppEngine::ISkinModel* GetSharedModel() = 0;
    virtual const AppEngine::ISkinModel* GetGlobalModel() const = 0;
    virtual AppEngine::ISkinModel* GetGlobalModel() = 0;
    // A persistent object of the instance or shared model changed.
    virtual Core::IEventProvider& GetDataChangedEventProvider() = 0;
    // The same for objects registered with change tracking.
    virtual Core::IEventProvider& GetTrackedDataChangedEventProvider() = 0;
};

class CAudioPluginModel : public IAudioPluginModel, public virtual Serialization::ISerializable
{
public:
    // Called with the model factory and the model file path before a model
    // file is parsed.
    using ModelHook = AppEngine::SkinModelFactoryHook;

    explicit CAudioPluginModel(ModelHook hook = nullptr);
    // Drops whatever models it holds, on the model thread.
    ~CAudioPluginModel() override;
    CAudioPluginModel(const CAudioPluginModel&) = delete;
    CAudioPluginModel& operator=(const CAudioPluginModel&) = delete;

    // True without an instance model.
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    // Nothing without an instance model.
    void SetEnabled(bool enabled) override;
    const AppEngine::ISkinModel* GetModel() const override;
    AppEngine::ISkinModel* GetModel() override;
    const AppEngine::ISkinModel* GetSharedModel() const override;
    AppEngine::ISkinModel* GetSharedModel() override;
    const AppEngine::ISkinModel* GetGlobalModel() const override;
    AppEngine::ISkinModel* GetGlobalModel() override;
    Core::IEventProvider& GetDataChangedEventProvider() override { return m_dataChangedEvent; }
    Core::IEventProvider& GetTrackedDataChangedEventProvider() override { return m_trackedDataChangedEvent; }

    // Writes the instance model's state; true also without a model.
    virtual bool SaveModelState(Serialization::IWriteDataStream& stream);
    // Reads it; true also without a model.
    virtual bool LoadModelState(const Serialization::IReadDataStream& stream);
    // Each empties `out`, then gives the data paths' file when the
    // connections have data paths.
    virtual void GetModelFilePath(Core::CCharString& out) const;
    virtual void GetSharedModelFilePath(Core::CCharString& out) const;
    virtual void GetGlobalModelFilePath(Core::CCharString& out) const;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // Keeps a snapshot of the connections (null empties it). With connections:
    // loads the global model, then the shared one, when not held, and
    // rebuilds the instance model. With null: drops the instance, shared and
    // global models in this order.
    void Connect(const IPluginGUIConnections* connections);
    // Drops the instance and shared models; the global one stays.
    void UnloadModels();

    const CGUIConnections& GetConnections() const { return m_connections; }

private:
    // Runs the member on the model thread and waits.
    void RunOnModelThread(void (CAudioPluginModel::*method)());
    void RunOnModelThread(Core::ICommand& command);
    System::CMessageLoopThread* GetModelThread();

    using CRelay = Core::TCommandListener<Core::TCommand<CAudioPluginModel>>;

    void LoadModels();
    void BuildInstanceModel();
    // Finds the model of the path in the process-wide table, or reads it;
    // null when the file logs an error.
    AppEngine::CSkinModel* AcquireTableModel(const char* path, bool& fresh);
    void ReleaseTableModel(AppEngine::CSkinModel*& model, Core::CCharString& path);
    void AcquireSharedModel();
    void AcquireGlobalModel();
    void SaveState(Serialization::IWriteDataStream& stream);
    void LoadState(const Serialization::IReadDataStream& stream);
    void OnDataChanged() { m_dataChangedEvent.Notify(); }
    void OnTrackedDataChanged() { m_trackedDataChangedEvent.Notify(); }
    void OnEnabledChanged() { m_enabledChangedEvent.Notify(); }
    void DropAllModels();
    void DropInstanceAndSharedModels();
    void DestroyInstanceModel();
    void ReleaseSharedModel();
    void ReleaseGlobalModel();

    AppEngine::CSkinModel* m_model = nullptr;
    AppEngine::CSkinModel* m_sharedModel = nullptr;
    AppEngine::CSkinModel* m_globalModel = nullptr;
    CGUIConnections m_connections;
    Core::TSingletonInstance<System::CMessageLoopThread, CAudioPluginModel, System::CCriticalSection> m_modelThread;
    Core::CCharString m_modelPath;
    Core::CCharString m_sharedModelPath;
    Core::CCharString m_globalModelPath;
    mutable System::CMTEventProvider m_dataChangedEvent;
    mutable System::CMTEventProvider m_trackedDataChangedEvent;
    mutable System::CMTEventProvider m_enabledChangedEvent;
    CRelay m_dataChangedRelay{&CAudioPluginModel::OnDataChanged, this};
    CRelay m_trackedDataChangedRelay{&CAudioPluginModel::OnTrackedDataChanged, this};
    CRelay m_enabledChangedRelay{&CAudioPluginModel::OnEnabledChanged, this};
    ModelHook m_hook;
};

} // namespace Orrin::Audio::Plugin
