// The info of a model curve y = f(x): the object info, the x and y ranges
// (each a full parameter info) and the curve's default function.
//
// Without an explicit default the default is a flat curve at the y range's
// default, rebuilt after every change of a range. Setters raise the info's
// change event on every call; CopyFrom raises it once. Not thread-safe.
#pragma once

#include "core/events/notify.h"
#include "core/command.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

class IConstCurveInfo : public virtual IConstObjectInfo
{
public:
    virtual const IConstParamInfo& GetXParamInfo() const = 0;
    virtual const IConstParamInfo& GetYParamInfo() const = 0;
    // Owned by the info; callers clone what they keep.
    virtual const Math::IFunction& GetDefaultFunction() const = 0;
};

class ICurveInfo : public virtual IConstCurveInfo, public virtual IObjectInfo
{
public:
    virtual void SetXParamInfo(const IConstParamInfo& info) = 0;
    virtual void SetYParamInfo(const IConstParamInfo& info) = 0;
    virtual void SetDefaultFunction(const Math::IFunction& function) = 0;
    using IObjectInfo::CopyFrom;
    virtual void CopyFrom(const IConstCurveInfo& other) = 0;
};

class CCurveInfo : public CObjectInfo, public virtual ICurveInfo
{
public:
    // Both ranges continuous with the parameter info's defaults; no factory.
    explicit CCurveInfo(const char* name = nullptr, const char* description = nullptr);
    // Everything of the other, its default function cloned as the explicit default.
    explicit CCurveInfo(const IConstCurveInfo& other);
    CCurveInfo(const CCurveInfo& other);
    // Goes through the virtual CopyFrom.
    CCurveInfo& operator=(const CCurveInfo& other);
    ~CCurveInfo() override;

    const IConstParamInfo& GetXParamInfo() const override { return m_xRange; }
    const IConstParamInfo& GetYParamInfo() const override { return m_yRange; }
    // The explicit default; else a flat curve at the y range's default, made
    // on demand and kept until a range changes.
    const Math::IFunction& GetDefaultFunction() const override;

    // Copy the given info into the range; raises the range's and this info's
    // change events.
    void SetXParamInfo(const IConstParamInfo& info) override;
    void SetYParamInfo(const IConstParamInfo& info) override;
    // Keeps a clone (the info's own default may be passed).
    void SetDefaultFunction(const Math::IFunction& function) override;

    using CObjectInfo::CopyFrom;
    // Names, factory, both ranges and a clone of the other's default function
    // as this info's explicit default; one change event.
    void CopyFrom(const IConstCurveInfo& other) override;

private:
    void OnRangeChanged();
    void AttachRangeListener();
    void DetachRangeListener();
    void DropAutomaticDefault() const;

    CParamInfo m_xRange;
    CParamInfo m_yRange;
    Core::TCommandListener<Core::TCommand<CCurveInfo>> m_rangeListener{&CCurveInfo::OnRangeChanged, this};
    Math::IFunction* m_explicitDefault = nullptr;          // owned
    mutable Math::IFunction* m_automaticDefault = nullptr; // owned, made on demand
};

} // namespace Orrin::DataModel::Objects
