/*
 * Drives a list of target parameters from a place on a point cloud's map. Connect binds the
 * objects and listens to the begin and end of gestures on x and y; the handlers share one counter
 * with Execute, so that overlapping gestures reach the targets as a single one. Execute asks the
 * map for one position per variable, then writes them to the targets by index. Disconnect undoes
 * the listening and closes a gesture still open, and both Connect and the destructor go through
 * it.
 */
#include "actions/model/pc_synthesize_action.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actions/model/point_cloud_support.h"
#include "datamodel/objects/named_objects_factory.h"
#include "skin/built_in_action_creators.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

using namespace PointCloud;

ICustomActionFactory* CreatePCSynthesizeActionFactory()
{
    return new CPCSynthesizeActionFactory;
}

[[maybe_unused]] const bool g_installed = SetBuiltInActionCreator("PCSynthesize", &CreatePCSynthesizeActionFactory);

// Positions this close to an edge or to the default's position are snapped
// to it, so a file's extreme and default values come back exactly.
constexpr double kSnap = 1e-10;

// Looks for a "locked" parameter in the target's own metadata; a target without metadata or
// without that entry counts as unlocked. The value is read before the object is released, as it
// must not be used afterwards.
bool IsLocked(const DataModel::ICaptureParam& param)
{
    const Runtime::INamedObjectsFactory* metadata = param.GetObjectInfo().GetObjectsFactory();
    if (!metadata)
        return false;
    auto* locked = Runtime::CreateNamedObject<DataModel::IConstCaptureParam>(*metadata, "locked");
    if (!locked)
        return false;
    const double value = locked->GetValue();
    Runtime::ReleaseNamedObject(*metadata, locked);
    return value != 0.0;
}

} // namespace

CPCSynthesizeAction::CPCSynthesizeAction(const Containers::IConstNamedAttributes& attributes)
    : m_propertyId(AttributeText(attributes, "property_id")),
      m_xParamId(AttributeText(attributes, "x_param_id")),
      m_yParamId(AttributeText(attributes, "y_param_id")),
      m_paramIds(AttributeText(attributes, "param_ids")),
      m_closestItemParamId(AttributeText(attributes, "closest_item_param_id")),
      m_ignoreLockedParams(std::strcmp(AttributeText(attributes, "ignore_locked_params"), "true") == 0)
{
}

// The forwarders are members, so the axes' events must let go of them before they are destroyed.
CPCSynthesizeAction::~CPCSynthesizeAction()
{
    Disconnect();
}

bool CPCSynthesizeAction::Connect(IAppModelConnect& model)
{
    // A second connection must not leave the forwarders on the first x and y.
    Disconnect();
    m_property = FindOptional<DataModel::IConstCaptureCustomProperty>(model, m_propertyId, m_log, "property");
    m_xParam = FindOptional<DataModel::IConstCaptureParam>(model, m_xParamId, m_log, "param");
    m_yParam = FindOptional<DataModel::IConstCaptureParam>(model, m_yParamId, m_log, "param");
    for (DataModel::IConstCaptureParam* axis : {m_xParam, m_yParam})
        if (axis)
        {
            axis->GetBeginCaptureEvent().AddListener(&m_beginCaptureForwarder);
            axis->GetEndCaptureEvent().AddListener(&m_endCaptureForwarder);
        }
    m_closestItemParam = FindOptional<DataModel::ICaptureParam>(model, m_closestItemParamId, m_log, "param");
    // Cleared only after the Disconnect above, which may still need the old targets to end their
    // gesture.
    m_targets.clear();
    for (const std::string& identifier : SplitList(m_paramIds.GetString()))
        m_targets.push_back(identifier.empty() ? nullptr
                                               : FindTypedObject<DataModel::ICaptureParam>(
                                                     model, identifier.c_str(), m_log, "parameter"));
    return m_property && m_xParam && m_yParam;
}

void CPCSynthesizeAction::Disconnect()
{
    for (DataModel::IConstCaptureParam* axis : {m_xParam, m_yParam})
        if (axis)
        {
            axis->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureForwarder);
            axis->GetEndCaptureEvent().RemoveListener(&m_endCaptureForwarder);
        }
    // A gesture of x or y still open would never end on the targets.
    if (m_captureCount > 0)
    {
        // One call then ends the gesture however many begins are open: a count of 2 is set to 1
        // and drops to 0.
        m_captureCount = 1;
        OnEndCapture();
    }
    m_property = nullptr;
    m_xParam = nullptr;
    m_yParam = nullptr;
    m_closestItemParam = nullptr;
}

void CPCSynthesizeAction::OnBeginCapture()
{
    // Only the first begin reaches the targets. With x and y dragged together the count goes 1, 2,
    // then 1, 0 on release, and the targets see one begin and one end.
    if (m_captureCount++ == 0)
        for (DataModel::ICaptureParam* target : m_targets)
            if (target)
                target->BeginCapture();
}

void CPCSynthesizeAction::OnEndCapture()
{
    // An end without its begin (a gesture already open when connecting) is
    // not counted below zero.
    if (m_captureCount == 0)
        return;
    if (--m_captureCount == 0)
        for (DataModel::ICaptureParam* target : m_targets)
            if (target)
                target->EndCapture();
}

bool CPCSynthesizeAction::IsLeftAlone(const DataModel::ICaptureParam& target) const
{
    return m_ignoreLockedParams && IsLocked(target);
}

void CPCSynthesizeAction::Execute()
{
    if (!m_property || !m_xParam || !m_yParam)
        return;
    const CPCADataPropertyValue* cloud = GetCloud(*m_property);
    if (!cloud)
        return;
    const int variables = cloud->GetModel().GetVariablesCount();
    // With 5 targets and 3 variables n is 3: targets 0 to 2 take map values, 3 and 4 their
    // defaults. With fewer targets than variables the surplus values are dropped, but the buffer
    // below still needs room for each variable.
    const std::size_t n = std::min(m_targets.size(), static_cast<std::size_t>(variables));
    if (n == 0)
        return;
    std::vector<double> values(static_cast<std::size_t>(variables), 0.0);
    const int nearest = cloud->GetMap().Synthesize(values.data(), PositionOf(*m_xParam), PositionOf(*m_yParam));
    // Tested before the gesture opens, so a map without an answer leaves the targets untouched.
    if (nearest < 0)
        return;

    // Inside a drag of x or y this only raises the count; outside one it gives the writes below a
    // gesture of their own. Locked targets get the gesture too, only their write is skipped.
    OnBeginCapture();
    for (std::size_t i = 0; i < m_targets.size(); ++i)
    {
        DataModel::ICaptureParam* target = m_targets[i];
        if (!target || IsLeftAlone(*target))
            continue;
        if (i >= n)
        {
            target->SetValue(target->GetInfo().GetDefault());
            continue;
        }
        // Clamping would let a NaN through, so the target keeps its current value.
        if (std::isnan(values[i]))
            continue;
        double position = std::clamp(values[i], 0.0, 1.0);
        // A position of 0.00000000005 becomes exactly 0, while 0.001 goes on to the default test.
        if (position < kSnap)
            position = 0.0;
        else if (position > 1.0 - kSnap)
            position = 1.0;
        else if (std::fabs(position - DefaultPosition(*target)) <= kSnap)
        {
            // The default itself: its position need not map back exactly.
            target->SetValue(target->GetInfo().GetDefault());
            continue;
        }
        target->SetValue(ValueAt(*target, position));
    }
    OnEndCapture();

    if (m_closestItemParam)
        SetInGesture(*m_closestItemParam, nearest);
}

} // namespace Orrin::AppEngine::ModelActions
