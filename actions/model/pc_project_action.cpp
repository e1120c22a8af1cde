/*
 * Projects live parameter values onto the map of a point cloud. Connect looks up the property, the
 * two axes and the source parameters; Execute turns the source values into positions, has the
 * cloud's map project them and writes the result through each axis's own mapper. Disconnect leaves
 * the source list filled but nulls the other pointers, and Execute checks those first, so the old
 * sources are not read after it.
 */
#include "actions/model/pc_project_action.h"

#include <algorithm>

#include "actions/model/point_cloud_support.h"
#include "skin/built_in_action_creators.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

using namespace PointCloud;

ICustomActionFactory* CreatePCProjectActionFactory()
{
    return new CPCProjectActionFactory;
}

// Installed during static initialization; the constant exists only for that side effect.
[[maybe_unused]] const bool g_installed = SetBuiltInActionCreator("PCProject", &CreatePCProjectActionFactory);

} // namespace

CPCProjectAction::CPCProjectAction(const Containers::IConstNamedAttributes& attributes)
    : m_propertyId(AttributeText(attributes, "property_id")),
      m_paramIds(AttributeText(attributes, "param_ids")),
      m_xParamId(AttributeText(attributes, "x_param_id")),
      m_yParamId(AttributeText(attributes, "y_param_id"))
{
}

bool CPCProjectAction::Connect(IAppModelConnect& model)
{
    m_property = FindOptional<DataModel::IConstCaptureCustomProperty>(model, m_propertyId, m_log, "property");
    m_xParam = FindOptional<DataModel::ICaptureParam>(model, m_xParamId, m_log, "param");
    m_yParam = FindOptional<DataModel::ICaptureParam>(model, m_yParamId, m_log, "param");
    // Disconnect keeps the old list, so without this a second connection would append to it. A
    // source that is not found does not fail Connect: its null slot makes Execute return instead.
    m_sources.clear();
    for (const std::string& identifier : SplitList(m_paramIds.GetString()))
        m_sources.push_back(identifier.empty() ? nullptr
                                               : FindTypedObject<DataModel::ICaptureParam>(
                                                     model, identifier.c_str(), m_log, "parameter"));
    return m_property && m_xParam && m_yParam;
}

void CPCProjectAction::Disconnect()
{
    m_property = nullptr;
    m_xParam = nullptr;
    m_yParam = nullptr;
}

void CPCProjectAction::Execute()
{
    if (!m_property || !m_xParam || !m_yParam)
        return;
    const CPCADataPropertyValue* cloud = GetCloud(*m_property);
    if (!cloud)
        return;
    const int variables = cloud->GetModel().GetVariablesCount();
    if (variables < 2 || static_cast<std::size_t>(variables) != m_sources.size() ||
        cloud->GetModel().GetSamplesCount() == 0)
        return;
    // Every variable needs its parameter: an empty slot would put the values
    // in the wrong place.
    std::vector<double> values;
    values.reserve(m_sources.size());
    for (const DataModel::ICaptureParam* source : m_sources)
    {
        if (!source)
            return;
        values.push_back(PositionOf(*source));
    }
    double x = 0.0;
    double y = 0.0;
    cloud->GetMap().Project(values.data(), x, y);
    // The projection may land outside the map: an x of 1.2 becomes 1.0, the last position of the x
    // parameter.
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    // Both gestures are open before either value is set, so the two moves overlap.
    m_xParam->BeginCapture();
    m_yParam->BeginCapture();
    m_xParam->SetValue(ValueAt(*m_xParam, x));
    m_yParam->SetValue(ValueAt(*m_yParam, y));
    m_xParam->EndCapture();
    m_yParam->EndCapture();
}

} // namespace Orrin::AppEngine::ModelActions
