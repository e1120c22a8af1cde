// "PCProject": puts the current values of a list of parameters on a point
// cloud's map and moves the x and y parameters there, clamped to the map.
// Runs only when the list has one filled slot per variable of the cloud.
#pragma once

#include <vector>

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine::ModelActions {

class CPCProjectAction : public CBaseCustomAction
{
public:
    explicit CPCProjectAction(const Containers::IConstNamedAttributes& attributes);

    void Execute() override;
    // True when the property, x and y were found.
    bool Connect(IAppModelConnect& model) override;
    // Forgets the property, x and y; the source list stays.
    void Disconnect() override;

private:
    Core::CCharString m_propertyId;
    Core::CCharString m_paramIds;
    Core::CCharString m_xParamId;
    Core::CCharString m_yParamId;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureParam* m_xParam = nullptr;
    DataModel::ICaptureParam* m_yParam = nullptr;
    // One slot per "param_ids" entry, null where nothing was found.
    std::vector<DataModel::ICaptureParam*> m_sources;
};

class CPCProjectActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CPCProjectActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return new CPCProjectAction(attributes);
    }
};

} // namespace Orrin::AppEngine::ModelActions
