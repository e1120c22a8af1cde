// "PluginHost::ListPluginParameters": a skin action that writes the names of
// the parameters of the plug-in hosted in a custom property into a model
// string, separated by ";" (a ";" inside a name becomes a blank); "" when the
// property holds no plug-in. With "sync" it lists again whenever the property
// changes, and once when it connects.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::Audio::PluginHost {

class CListPluginParametersAction : public AppEngine::CBaseCustomAction
{
public:
    CListPluginParametersAction(const char* propertyId, const char* listStringId, bool sync);
    ~CListPluginParametersAction() override;
    CListPluginParametersAction(const CListPluginParametersAction&) = delete;
    CListPluginParametersAction& operator=(const CListPluginParametersAction&) = delete;

    void Execute() override;
    // False without the property; otherwise whether the string was found.
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;

private:
    // The property's value changed.
    void OnPropertyChanged();

    Core::CCharString m_propertyId;
    Core::CCharString m_listStringId;
    bool m_sync;
    const DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureString* m_list = nullptr;
    Core::TCommandListener<Core::TCommand<CListPluginParametersAction>> m_listener{
        &CListPluginParametersAction::OnPropertyChanged, this};
};

class CListPluginParametersActionFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    AppEngine::ICustomActionFactory* Clone() const override { return new CListPluginParametersActionFactory; }
    AppEngine::ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::Audio::PluginHost
