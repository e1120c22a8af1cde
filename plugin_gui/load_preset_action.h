// "LoadPresetFile": a skin action that loads a preset file of the plug-in
// through the plug-in skin GUI's presets manager, as one preset load. The
// file is a model string's current text or the "file_path" attribute; a
// relative path is completed with the first "root_path" folder that holds
// it. A failed load shows nothing.
//
// The run is posted to the model's thread invoker; the posts go through a
// relay the action detaches when it disconnects or goes, so a run still
// queued then never reaches it.
#pragma once

#include <memory>

#include "core/command.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::Audio::Plugin {

class CAudioPluginSkinGUI;

class CLoadPresetAction : public AppEngine::CBaseCustomAction
{
public:
    CLoadPresetAction(CAudioPluginSkinGUI* gui, const char* filePath, const char* loadContext,
                      const char* filePathStringId, DataModel::Objects::CStringList rootPaths);
    ~CLoadPresetAction() override;
    CLoadPresetAction(const CLoadPresetAction&) = delete;
    CLoadPresetAction& operator=(const CLoadPresetAction&) = delete;

    // Posts the run; nothing while not connected.
    void Execute() override;
    // True when no string was named or it was found.
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

    // The load itself, on the model's thread.
    void Run();

private:
    CAudioPluginSkinGUI* m_gui;
    Core::CCharString m_filePath;
    Core::CCharString m_loadContext;
    Core::CCharString m_filePathStringId;
    DataModel::Objects::CStringList m_rootPaths;
    const DataModel::IConstCaptureString* m_filePathString = nullptr;
    System::IThreadInvoker* m_invoker = nullptr;
    Core::TCommand<CLoadPresetAction> m_run{&CLoadPresetAction::Run, this};
    std::shared_ptr<System::CPostedRelay> m_relay;
};

class CLoadPresetActionFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    explicit CLoadPresetActionFactory(CAudioPluginSkinGUI* gui) : m_gui(gui) {}
    AppEngine::ICustomActionFactory* Clone() const override { return new CLoadPresetActionFactory(m_gui); }
    AppEngine::ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    virtual CLoadPresetAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);

private:
    CAudioPluginSkinGUI* m_gui;
};

} // namespace Orrin::Audio::Plugin
