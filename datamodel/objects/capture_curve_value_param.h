// A read-only parameter whose value is a connected curve at the value of a
// connected parameter: y = curve(x), computed on every read, neither cached nor
// clamped. Its info is a copy of the curve's y axis and follows it; without
// the curve or the x parameter the value is the info's default.
#pragma once

#include "core/command.h"
#include "datamodel/objects/capture_value_param_base.h"
#include "datamodel/objects/curve_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureCurveValueParam : public CCaptureValueParamBase
{
public:
    // Either input may be null.
    explicit CCaptureCurveValueParam(IConstCaptureCurve* curve = nullptr, IConstCaptureParam* xParam = nullptr);
    ~CCaptureCurveValueParam() override;

    // Null lets the input go.
    void SetCurve(IConstCaptureCurve* curve);
    void SetXParam(IConstCaptureParam* xParam);
    void Disconnect() override;

    double GetValue() const override;

    const IConstCaptureCurve* GetCurve() const { return m_curve; }
    const IConstCaptureParam* GetXParam() const { return m_xParam; }

private:
    enum ERole
    {
        kCurveRole,
        kXRole,
    };

    void OnCurveInfoChanged();

    IConstCaptureCurve* m_curve = nullptr;  // not owned
    IConstCaptureParam* m_xParam = nullptr; // not owned
    Core::TCommandListener<Core::TCommand<CCaptureCurveValueParam>> m_infoListener{
        &CCaptureCurveValueParam::OnCurveInfoChanged, this};
};

} // namespace Orrin::DataModel::Objects
