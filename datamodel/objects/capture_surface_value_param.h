// A read-only parameter whose value is a connected surface at the values of two
// connected parameters: z = surface(x, y), computed on every read, neither
// cached nor clamped. Its info is a copy of the surface's z axis and follows
// it; without the surface, the x or the y parameter the value is the info's
// default.
#pragma once

#include "core/command.h"
#include "datamodel/objects/capture_value_param_base.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureSurfaceValueParam : public CCaptureValueParamBase
{
public:
    // Any input may be null.
    explicit CCaptureSurfaceValueParam(IConstCaptureSurface* surface = nullptr, IConstCaptureParam* xParam = nullptr,
                                       IConstCaptureParam* yParam = nullptr);
    ~CCaptureSurfaceValueParam() override;

    // Null lets the input go.
    void SetSurface(IConstCaptureSurface* surface);
    void SetXParam(IConstCaptureParam* xParam);
    void SetYParam(IConstCaptureParam* yParam);
    void Disconnect() override;

    double GetValue() const override;

    const IConstCaptureSurface* GetSurface() const { return m_surface; }
    const IConstCaptureParam* GetXParam() const { return m_xParam; }
    const IConstCaptureParam* GetYParam() const { return m_yParam; }

private:
    enum ERole
    {
        kSurfaceRole,
        kXRole,
        kYRole,
    };

    void SetParam(IConstCaptureParam*& slot, int role, IConstCaptureParam* param);
    void OnSurfaceInfoChanged();

    IConstCaptureSurface* m_surface = nullptr; // not owned
    IConstCaptureParam* m_xParam = nullptr;    // not owned
    IConstCaptureParam* m_yParam = nullptr;    // not owned
    Core::TCommandListener<Core::TCommand<CCaptureSurfaceValueParam>> m_infoListener{
        &CCaptureSurfaceValueParam::OnSurfaceInfoChanged, this};
};

} // namespace Orrin::DataModel::Objects
