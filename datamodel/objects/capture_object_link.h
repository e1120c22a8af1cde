// Links between captured objects of the same kind that copy the source's
// value unchanged into the target: strings, curves, surfaces and custom
// properties. The target keeps its own copy (texts are copied, curves,
// surfaces and property values cloned).
#pragma once

#include "datamodel/objects/base_capture_object_link.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::DataModel {

template <typename T, typename IInfo>
class TCaptureObjectLink
    : public TBaseCaptureObjectLink<TIConstCaptureObject<T, IInfo>, TICaptureObject<T, IInfo>>
{
    using Base = TBaseCaptureObjectLink<TIConstCaptureObject<T, IInfo>, TICaptureObject<T, IInfo>>;

public:
    using Base::Base;

    void Update() override
    {
        if (this->GetSource() && this->GetTarget())
            this->GetTarget()->SetValue(this->GetSource()->GetValue());
    }
};

} // namespace Orrin::DataModel

namespace Orrin::DataModel::Objects {

class CCaptureStringLink : public TCaptureObjectLink<const char*, IConstStringInfo>
{
public:
    CCaptureStringLink(IConstCaptureString* source, ICaptureString* target) : TCaptureObjectLink(source, target) {}
};

class CCaptureCurveLink : public TCaptureObjectLink<const Math::IFunction&, IConstCurveInfo>
{
public:
    CCaptureCurveLink(IConstCaptureCurve* source, ICaptureCurve* target) : TCaptureObjectLink(source, target) {}
};

class CCaptureSurfaceLink : public TCaptureObjectLink<const Math::IBinaryFunction&, IConstSurfaceInfo>
{
public:
    CCaptureSurfaceLink(IConstCaptureSurface* source, ICaptureSurface* target) : TCaptureObjectLink(source, target)
    {
    }
};

class CCaptureCustomPropertyLink : public TCaptureObjectLink<const IDynamicPropertyValue&, IConstCustomPropertyInfo>
{
public:
    CCaptureCustomPropertyLink(IConstCaptureCustomProperty* source, ICaptureCustomProperty* target)
        : TCaptureObjectLink(source, target)
    {
    }
};

} // namespace Orrin::DataModel::Objects
