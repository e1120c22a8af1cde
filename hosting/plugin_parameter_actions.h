// Skin actions that work on the plug-in a slot hosts, through the custom
// property holding it, without the slot's own menu: learning which hosted
// parameter the user touches, assigning touched parameters to a mapped
// parameter of the mapping table, loading a preset file into the hosted
// plug-in, and converting between a hosted parameter's position and its
// text. The hosting library enters their factories in the hosting action
// table at start-up.
//
// Learning and assigning hand every hosted-parameter event to the model's
// invoker (hosted plug-ins raise them on any thread); without an invoker the
// events are ignored. Everything else runs on the thread that executes or
// notifies the action.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action.h"
#include "datamodel/objects/custom_action_factory.h"
#include "hosting/parameter_listener.h"

namespace Orrin::Core {
template <typename T>
class IRefCountItem;
}
namespace Orrin::Containers {
class IConstNamedAttributes;
}
namespace Orrin::System {
class CPostedRelay;
class IThreadInvoker;
} // namespace Orrin::System
namespace Orrin::Audio::Plugin {
class IAudioPlugin;
}

namespace Orrin::Audio::PluginHost {

// What the learn and assign actions share: a mode switched by Execute, with
// one learner per hosted parameter while it is on, rebuilt when the property
// gets another plug-in.
class CPluginParamLearnModeAction : public AppEngine::CBaseCustomAction
{
public:
    ~CPluginParamLearnModeAction() override;

    void Execute() override;
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

    bool IsModeOn() const { return m_modeOn; }
    int GetMappingIndex() const { return m_mappingIndex; }
    // Entries null for parameters that got none.
    const std::vector<CParameterListener*>& GetLearners() const { return m_learners; }

protected:
    explicit CPluginParamLearnModeAction(const Containers::IConstNamedAttributes& attributes);

    // The own look-ups after the plug-in property's; true when all that are
    // needed were found.
    virtual bool ConnectObjects(AppEngine::IAppModelConnect& model) = 0;
    virtual void DisconnectObjects() = 0;
    // A learner's hosted parameter `index` was touched (on the invoker's thread).
    virtual void OnTouched(int index) = 0;

    template <typename Interface>
    Interface* Find(AppEngine::IAppModelConnect& model, const Core::CCharString& identifier);

    void BeginSkinGesture();
    void EndSkinGesture();

    Core::CCharString m_pluginPropertyID;
    Core::CCharString m_statusParamID;
    int m_mappingIndex;
    System::IThreadInvoker* m_invoker = nullptr;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureParam* m_statusParam = nullptr;

private:
    class CLearner;
    using CListener = Core::TCommandListener<Core::TCommand<CPluginParamLearnModeAction>>;

    void OnPluginChanged();
    void StartLearners();
    void StopLearners();

    DataModel::Objects::IConstAction* m_beginSkinGesture = nullptr;
    DataModel::Objects::IConstAction* m_endSkinGesture = nullptr;
    bool m_modeOn = false;
    std::vector<CParameterListener*> m_learners;
    Core::IRefCountItem<Plugin::IAudioPlugin*>* m_heldPlugin = nullptr;
    CListener m_pluginChangedListener{&CPluginParamLearnModeAction::OnPluginChanged, this};
};

// "PluginHost::TogglePluginParamLearn": a touched hosted parameter writes
// this slot's mapping index and its own index into two parameters.
class CLearnPluginParameterAction : public CPluginParamLearnModeAction
{
public:
    explicit CLearnPluginParameterAction(const Containers::IConstNamedAttributes& attributes);

    void LearnTouchedParameter(int index);

protected:
    bool ConnectObjects(AppEngine::IAppModelConnect& model) override;
    void DisconnectObjects() override;
    void OnTouched(int index) override { LearnTouchedParameter(index); }

private:
    Core::CCharString m_pluginIndexParamID;
    Core::CCharString m_paramIndexParamID;
    DataModel::ICaptureParam* m_pluginIndexParam = nullptr;
    DataModel::ICaptureParam* m_paramIndexParam = nullptr;
};

// "PluginHost::TogglePluginParamsAssign": a touched hosted parameter is added
// to one mapped parameter's slot of the mapping table.
class CAssignPluginParametersAction : public CPluginParamLearnModeAction
{
public:
    explicit CAssignPluginParametersAction(const Containers::IConstNamedAttributes& attributes);

    void AssignTouchedParameter(int index);
    int GetMappedParameterIndex() const { return m_mappedParameterIndex; }

protected:
    bool ConnectObjects(AppEngine::IAppModelConnect& model) override;
    void DisconnectObjects() override;
    void OnTouched(int index) override { AssignTouchedParameter(index); }

private:
    Core::CCharString m_mappingPropertyID;
    int m_mappedParameterIndex;
    DataModel::ICaptureCustomProperty* m_mappingProperty = nullptr;
};

// "PluginHost::LoadPluginPreset": loads the preset file a string names into
// the hosted plug-in's presets manager; with "sync_path" the string follows
// the manager's current preset file.
class CLoadPluginPresetAction : public AppEngine::CBaseCustomAction
{
public:
    explicit CLoadPluginPresetAction(const Containers::IConstNamedAttributes& attributes);
    ~CLoadPluginPresetAction() override;

    void Execute() override;
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

private:
    using CListener = Core::TCommandListener<Core::TCommand<CLoadPluginPresetAction>>;

    void Reattach();
    void Detach();
    void OnPresetChanged();
    void WritePresetPath();

    Core::CCharString m_pluginPropertyID;
    Core::CCharString m_pathStringID;
    bool m_syncPath;
    System::IThreadInvoker* m_invoker = nullptr;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureString* m_pathString = nullptr;
    Core::IRefCountItem<Plugin::IAudioPlugin*>* m_heldPlugin = nullptr;
    Core::IEventProvider* m_presetEvent = nullptr;
    // Preset changes arrive on any thread; the write is posted through this
    // relay, which Disconnect detaches. The lock guards it and the invoker.
    std::mutex m_postLock;
    std::shared_ptr<System::CPostedRelay> m_relay;
    Core::TCommand<CLoadPluginPresetAction> m_writePathCommand{&CLoadPluginPresetAction::WritePresetPath, this};
    CListener m_pluginChangedListener{&CLoadPluginPresetAction::Reattach, this};
    CListener m_presetChangedListener{&CLoadPluginPresetAction::OnPresetChanged, this};
};

// What the two converters share: the hosted parameter chosen by an index
// parameter, and the text of a hosted value.
class CPluginParameterConverterAction : public AppEngine::CBaseCustomAction
{
public:
    // -1 for an index that selects no parameter of `count`: the nearest
    // integer, halves away from zero.
    static int SelectIndex(double value, int count);
    // The converter's text with a blank and the unit when there is one; ""
    // when the converter gives none.
    static Core::CCharString ValueText(const DataModel::ICaptureParam& param, double value);

protected:
    explicit CPluginParameterConverterAction(const Containers::IConstNamedAttributes& attributes);
    // Null when the property holds no plug-in.
    Containers::IVector<DataModel::ICaptureParam>* HostedParams() const;

    Core::CCharString m_pluginPropertyID;
    Core::CCharString m_indexParamID;
    Core::CCharString m_positionParamID;
    Core::CCharString m_stringID;
    bool m_sync;
    bool m_busy = false;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::IConstCaptureParam* m_indexParam = nullptr;
    DataModel::ICaptureString* m_string = nullptr;
};

// "PluginHost::PluginParameterPositionToString".
class CPluginParameterValueToStringAction : public CPluginParameterConverterAction
{
public:
    explicit CPluginParameterValueToStringAction(const Containers::IConstNamedAttributes& attributes);
    ~CPluginParameterValueToStringAction() override;

    void Execute() override;
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

private:
    using CListener = Core::TCommandListener<Core::TCommand<CPluginParameterValueToStringAction>>;
    void OnTrigger();

    DataModel::IConstCaptureParam* m_positionParam = nullptr;
    CListener m_trigger{&CPluginParameterValueToStringAction::OnTrigger, this};
};

// "PluginHost::PluginParameterStringToPosition".
class CPluginParameterStringToValueAction : public CPluginParameterConverterAction
{
public:
    explicit CPluginParameterStringToValueAction(const Containers::IConstNamedAttributes& attributes);
    ~CPluginParameterStringToValueAction() override;

    void Execute() override;
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

private:
    using CListener = Core::TCommandListener<Core::TCommand<CPluginParameterStringToValueAction>>;
    void OnTrigger();
    void OnStringBeginCapture();
    void OnStringEndCapture();

    DataModel::ICaptureParam* m_positionParam = nullptr;
    CListener m_trigger{&CPluginParameterStringToValueAction::OnTrigger, this};
    CListener m_beginCaptureListener{&CPluginParameterStringToValueAction::OnStringBeginCapture, this};
    CListener m_endCaptureListener{&CPluginParameterStringToValueAction::OnStringEndCapture, this};
};

// Each factory makes one of the actions above.
template <typename Action>
class TPluginParameterActionFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    AppEngine::ICustomActionFactory* Clone() const override { return new TPluginParameterActionFactory(); }
    AppEngine::ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return new Action(attributes);
    }
};

using CLearnPluginParameterActionFactory = TPluginParameterActionFactory<CLearnPluginParameterAction>;
using CLoadPluginPresetActionFactory = TPluginParameterActionFactory<CLoadPluginPresetAction>;
using CPluginParameterValueToStringActionFactory = TPluginParameterActionFactory<CPluginParameterValueToStringAction>;
using CPluginParameterStringToValueActionFactory = TPluginParameterActionFactory<CPluginParameterStringToValueAction>;

// Refuses an action without a valid mapped-parameter index.
class CAssignPluginParametersActionFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    static constexpr const char* kBadIndexMessage =
        "cannot create action: mapped_parameter_index attribute should be a valid positive integer value";

    AppEngine::ICustomActionFactory* Clone() const override { return new CAssignPluginParametersActionFactory(); }
    AppEngine::ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::Audio::PluginHost
