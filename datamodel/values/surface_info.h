// The info of a model surface z = f(x, y): the object info, the x, y and z
// ranges (each a full parameter info) and the surface's default function.
//
// Without an explicit default the default is a flat surface at the y range's
// default, rebuilt after every change of a range. Setters raise the info's
// change event on every call; CopyFrom raises it once and keeps this info's
// explicit default function. Not thread-safe.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

class IConstSurfaceInfo : public virtual IConstObjectInfo
{
public:
    virtual const IConstParamInfo& GetXParamInfo() const = 0;
    virtual const IConstParamInfo& GetYParamInfo() const = 0;
    virtual const IConstParamInfo& GetZParamInfo() const = 0;
    // Owned by the info; callers clone what they keep.
    virtual const Math::IBinaryFunction& GetDefaultFunction() const = 0;
};

class ISurfaceInfo : public virtual IConstSurfaceInfo, public virtual IObjectInfo
{
public:
    virtual void SetXParamInfo(const IConstParamInfo& info) = 0;
    virtual void SetYParamInfo(const IConstParamInfo& info) = 0;
    virtual void SetZParamInfo(const IConstParamInfo& info) = 0;
    virtual void SetDefaultFunction(const Math::IBinaryFunction& function) = 0;
    using IObjectInfo::CopyFrom;
    virtual void CopyFrom(const IConstSurfaceInfo& other) = 0;
};

class CSurfaceInfo : public CObjectInfo, public virtual ISurfaceInfo
{
public:
    // Three continuous ranges with the parameter info's defaults; no factory.
    explicit CSurfaceInfo(const char* name = nullptr, const char* description = nullptr);
    // Names, factory, the three ranges, and a clone of the other's default
    // function as the explicit default.
    explicit CSurfaceInfo(const IConstSurfaceInfo& other);
    CSurfaceInfo(const CSurfaceInfo& other);
    // Goes through the virtual CopyFrom.
    CSurfaceInfo& operator=(const CSurfaceInfo& other);
    ~CSurfaceInfo() override;

    const IConstParamInfo& GetXParamInfo() const override { return m_xRange; }
    const IConstParamInfo& GetYParamInfo() const override { return m_yRange; }
    const IConstParamInfo& GetZParamInfo() const override { return m_zRange; }
    // The explicit default; else a flat surface at the y range's default,
    // made on demand and kept until a range changes.
    const Math::IBinaryFunction& GetDefaultFunction() const override;

    // Copy the given info into the range; raises the range's and this info's
    // change events.
    void SetXParamInfo(const IConstParamInfo& info) override;
    void SetYParamInfo(const IConstParamInfo& info) override;
    void SetZParamInfo(const IConstParamInfo& info) override;
    // Keeps a clone (the info's own default may be passed).
    void SetDefaultFunction(const Math::IBinaryFunction& function) override;

    using CObjectInfo::CopyFrom;
    // Names, factory and the three ranges; an explicit default function
    // stays, the automatic one follows the new y range.
    void CopyFrom(const IConstSurfaceInfo& other) override;

private:
    void OnRangeChanged();
    void AttachRangeListener();
    void DetachRangeListener();
    void DropAutomaticDefault() const;

    CParamInfo m_xRange;
    CParamInfo m_yRange;
    CParamInfo m_zRange;
    Core::TCommandListener<Core::TCommand<CSurfaceInfo>> m_rangeListener{&CSurfaceInfo::OnRangeChanged, this};
    Math::IBinaryFunction* m_explicitDefault = nullptr;          // owned
    mutable Math::IBinaryFunction* m_automaticDefault = nullptr; // owned, made on demand
};

} // namespace Orrin::DataModel::Objects
