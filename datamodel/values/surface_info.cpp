#include "datamodel/values/surface_info.h"

#include "math/constant.h"

namespace Orrin::DataModel::Objects {

CSurfaceInfo::CSurfaceInfo(const char* name, const char* description) : CObjectInfo(name, description)
{
    AttachRangeListener();
}

CSurfaceInfo::CSurfaceInfo(const IConstSurfaceInfo& other)
    : CObjectInfo(static_cast<const IConstObjectInfo&>(other)), m_xRange(other.GetXParamInfo()),
      m_yRange(other.GetYParamInfo()), m_zRange(other.GetZParamInfo()),
      m_explicitDefault(other.GetDefaultFunction().Clone())
{
    AttachRangeListener();
}

CSurfaceInfo::CSurfaceInfo(const CSurfaceInfo& other) : CSurfaceInfo(static_cast<const IConstSurfaceInfo&>(other))
{
}

CSurfaceInfo& CSurfaceInfo::operator=(const CSurfaceInfo& other)
{
    CopyFrom(static_cast<const IConstSurfaceInfo&>(other));
    return *this;
}

CSurfaceInfo::~CSurfaceInfo()
{
    DetachRangeListener();
    delete m_explicitDefault;
    delete m_automaticDefault;
}

const Math::IBinaryFunction& CSurfaceInfo::GetDefaultFunction() const
{
    if (m_explicitDefault)
        return *m_explicitDefault;
    if (!m_automaticDefault)
        m_automaticDefault = new Math::CConstantBinaryFunction(m_yRange.GetDefault());
    return *m_automaticDefault;
}

void CSurfaceInfo::SetXParamInfo(const IConstParamInfo& info)
{
    m_xRange.CopyFrom(info);
}

void CSurfaceInfo::SetYParamInfo(const IConstParamInfo& info)
{
    m_yRange.CopyFrom(info);
}

void CSurfaceInfo::SetZParamInfo(const IConstParamInfo& info)
{
    m_zRange.CopyFrom(info);
}

void CSurfaceInfo::SetDefaultFunction(const Math::IBinaryFunction& function)
{
    // Cloned before anything is dropped: the function may be one of ours.
    Math::IBinaryFunction* clone = function.Clone();
    DropAutomaticDefault();
    delete m_explicitDefault;
    m_explicitDefault = clone;
    NotifyChanged();
}

void CSurfaceInfo::CopyFrom(const IConstSurfaceInfo& other)
{
    // The listener is off while the ranges change so that one event is
    // raised. The automatic default is dropped all the same: it follows the y
    // range, which may have changed, and a kept one would be stale.
    DetachRangeListener();
    Copy(other);
    SetXParamInfo(other.GetXParamInfo());
    SetYParamInfo(other.GetYParamInfo());
    SetZParamInfo(other.GetZParamInfo());
    DropAutomaticDefault();
    AttachRangeListener();
    NotifyChanged();
}

void CSurfaceInfo::OnRangeChanged()
{
    DropAutomaticDefault();
    NotifyChanged();
}

void CSurfaceInfo::AttachRangeListener()
{
    // Removed first so the listener is never registered twice.
    DetachRangeListener();
    m_xRange.GetChangedEvent().AttachListener(&m_rangeListener);
    m_yRange.GetChangedEvent().AttachListener(&m_rangeListener);
    m_zRange.GetChangedEvent().AttachListener(&m_rangeListener);
}

void CSurfaceInfo::DetachRangeListener()
{
    m_xRange.GetChangedEvent().RemoveListener(&m_rangeListener);
    m_yRange.GetChangedEvent().RemoveListener(&m_rangeListener);
    m_zRange.GetChangedEvent().RemoveListener(&m_rangeListener);
}

void CSurfaceInfo::DropAutomaticDefault() const
{
    delete m_automaticDefault;
    m_automaticDefault = nullptr;
}

} // namespace Orrin::DataModel::Objects
