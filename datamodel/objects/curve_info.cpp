/*
 * Keeps a curve's two ranges and its default function consistent and reports their changes as one
 * info. Both ranges share a listener, so a range setter only copies: the range's own event then
 * drops the cached flat default and raises the info's event. The explicit default, once set, is
 * never cleared and takes precedence over the cached one.
 */
#include "datamodel/objects/curve_info.h"

#include "math/constant.h"

namespace Orrin::DataModel::Objects {

CCurveInfo::CCurveInfo(const char* name, const char* description) : CObjectInfo(name, description)
{
    AttachRangeListener();
}

// The copy's default is fixed from the start: if the other's flat default is 0.5, the clone stays
// at 0.5 even when the copy's y range later gets another default.
CCurveInfo::CCurveInfo(const IConstCurveInfo& other)
    : CObjectInfo(static_cast<const IConstObjectInfo&>(other)), m_xRange(other.GetXParamInfo()),
      m_yRange(other.GetYParamInfo()), m_explicitDefault(other.GetDefaultFunction().Clone())
{
    AttachRangeListener();
}

CCurveInfo::CCurveInfo(const CCurveInfo& other) : CCurveInfo(static_cast<const IConstCurveInfo&>(other)) {}

CCurveInfo& CCurveInfo::operator=(const CCurveInfo& other)
{
    CopyFrom(static_cast<const IConstCurveInfo&>(other));
    return *this;
}

CCurveInfo::~CCurveInfo()
{
    // The listener is declared after the ranges and so destroyed before them; it must leave their
    // events first.
    DetachRangeListener();
    delete m_explicitDefault;
    delete m_automaticDefault;
}

const Math::IFunction& CCurveInfo::GetDefaultFunction() const
{
    if (m_explicitDefault)
        return *m_explicitDefault;
    if (!m_automaticDefault)
        m_automaticDefault = new Math::CConstantFunction(m_yRange.GetDefault());
    return *m_automaticDefault;
}

void CCurveInfo::SetXParamInfo(const IConstParamInfo& info)
{
    m_xRange.CopyFrom(info);
}

void CCurveInfo::SetYParamInfo(const IConstParamInfo& info)
{
    m_yRange.CopyFrom(info);
}

void CCurveInfo::SetDefaultFunction(const Math::IFunction& function)
{
    // Cloned before anything is dropped: the function may be one of ours.
    Math::IFunction* clone = function.Clone();
    DropAutomaticDefault();
    delete m_explicitDefault;
    m_explicitDefault = clone;
    NotifyChanged();
}

void CCurveInfo::CopyFrom(const IConstCurveInfo& other)
{
    // With the listener off, the two range setters below raise no event of this info, leaving the
    // single one at the end.
    DetachRangeListener();
    Copy(other);
    SetXParamInfo(other.GetXParamInfo());
    SetYParamInfo(other.GetYParamInfo());
    // Cloned before the deletes, since the other may be this info and the function one of its own.
    Math::IFunction* clone = other.GetDefaultFunction().Clone();
    DropAutomaticDefault();
    delete m_explicitDefault;
    m_explicitDefault = clone;
    AttachRangeListener();
    NotifyChanged();
}

void CCurveInfo::OnRangeChanged()
{
    DropAutomaticDefault();
    NotifyChanged();
}

void CCurveInfo::AttachRangeListener()
{
    // Removed first so the listener is never registered twice.
    DetachRangeListener();
    m_xRange.GetChangedEvent().AttachListener(&m_rangeListener);
    m_yRange.GetChangedEvent().AttachListener(&m_rangeListener);
}

void CCurveInfo::DetachRangeListener()
{
    m_xRange.GetChangedEvent().RemoveListener(&m_rangeListener);
    m_yRange.GetChangedEvent().RemoveListener(&m_rangeListener);
}

void CCurveInfo::DropAutomaticDefault() const
{
    // Ends any reference to the flat curve that GetDefaultFunction gave out earlier.
    delete m_automaticDefault;
    m_automaticDefault = nullptr;
}

} // namespace Orrin::DataModel::Objects
