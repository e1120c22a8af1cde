// "PCSynthesize": reads a position on a point cloud's map from an x and a y
// parameter and sets the target parameters to the values the map gives
// there, and the nearest-item parameter to the index of the nearest file of
// the cloud. A gesture on x or y is one gesture of all targets, also when x
// and y are moved together.
//
// A "param_ids" entry that names no parameter leaves its slot empty: the
// slot is skipped (no gesture, no write) and the later targets keep their
// variables.
#pragma once

#include <vector>

#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine::ModelActions {

class CPCSynthesizeAction : public CBaseCustomAction
{
public:
    explicit CPCSynthesizeAction(const Containers::IConstNamedAttributes& attributes);
    ~CPCSynthesizeAction() override;

    void Execute() override;
    // True when the property, x and y were found.
    bool Connect(IAppModelConnect& model) override;
    // Forgets the property, x, y and the nearest-item parameter; the target
    // list stays.
    void Disconnect() override;

private:
    void OnBeginCapture();
    void OnEndCapture();
    bool IsLeftAlone(const DataModel::ICaptureParam& target) const;

    Core::CCharString m_propertyId;
    Core::CCharString m_xParamId;
    Core::CCharString m_yParamId;
    Core::CCharString m_paramIds;
    Core::CCharString m_closestItemParamId;
    bool m_ignoreLockedParams;
    Core::TCommandListener<Core::TCommand<CPCSynthesizeAction>> m_beginCaptureForwarder{
        &CPCSynthesizeAction::OnBeginCapture, this};
    Core::TCommandListener<Core::TCommand<CPCSynthesizeAction>> m_endCaptureForwarder{
        &CPCSynthesizeAction::OnEndCapture, this};
    int32_t m_captureCount = 0;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::IConstCaptureParam* m_xParam = nullptr;
    DataModel::IConstCaptureParam* m_yParam = nullptr;
    std::vector<DataModel::ICaptureParam*> m_targets;
    DataModel::ICaptureParam* m_closestItemParam = nullptr;
};

class CPCSynthesizeActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CPCSynthesizeActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return new CPCSynthesizeAction(attributes);
    }
};

} // namespace Orrin::AppEngine::ModelActions
