// A multiple link over parameters. The mux function combines the sources'
// values (their positions, each by its own mapper, when normalized); the
// result goes through the response curve, is limited to 0..1 when
// normalized, turned around when reversed (1 - m) and written into the
// targets (through each target's mapper when normalized). The target that is
// the changed source is never written.
//
// A trigger window decides when the link fires: the changed source's value
// (or, for a full update, the combined value before the curve) must lie
// within the active bounds. In a full update with a bound on, a target that
// is also a source and lies within the window keeps its value. With "max",
// reverse, normalized and the minimum 1, a group of on/off parameters that
// are all sources and targets is exclusive: switching one on turns the
// others off.
#pragma once

#include "core/ownership.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/multiple_capture_object_link.h"
#include "datamodel/objects/mux_functions.h"
#include "datamodel/objects/reverse.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

class CMultipleCaptureParamLink : public TMultipleCaptureObjectLink<IConstCaptureParam, ICaptureParam>,
                                  public virtual IReverse
{
public:
    // The maximum, the identity curve, no trigger bound.
    CMultipleCaptureParamLink();
    ~CMultipleCaptureParamLink() override;

    void Update(IConstCaptureParam* excluded) override;

    void SetReverse(bool reverse) override;
    bool IsReverse() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() const override { return m_reverseEvent; }

    // Null writes nothing until a function is set.
    void SetMuxFunction(MuxFunction function);
    MuxFunction GetMuxFunction() const { return m_mux; }
    // These four re-apply the link only while it is enabled...
    void SetResponseCurve(int curve);
    void SetNormalized(bool normalized);
    bool IsNormalized() const { return m_normalized; }
    // ...this one also while disabled. With `owned` the link deletes the curve
    // when it lets it go; a null curve stands for the identity.
    void SetCurve(const Math::IFunction* curve, bool owned);

    // Store only; the next update applies them.
    void SetTriggerMin(double minimum) { m_triggerMin = minimum; }
    void SetTriggerMax(double maximum) { m_triggerMax = maximum; }
    void EnableTriggerMin(bool enable) { m_triggerMinOn = enable; }
    void EnableTriggerMax(bool enable) { m_triggerMaxOn = enable; }

private:
    // The sources' values (or positions) through the mux function and, with
    // `applyCurve`, through the curve and the reverse.
    double Combine(bool applyCurve) const;
    // The value, or its position by the object's own mapper when normalized.
    double ValueOrPosition(const IConstCaptureParam& param) const;
    bool IsInTriggerWindow(double value) const;
    void ReplaceCurve(const Math::IFunction* curve, bool owned);
    void UpdateWhenEnabled();

    Core::TOwnership<const Math::IFunction> m_curve;
    bool m_reverse = false;
    MuxFunction m_mux = &CombineMax;
    mutable Core::CEventProvider m_reverseEvent;
    bool m_normalized = false;
    double m_triggerMin = 0.0;
    double m_triggerMax = 0.0;
    bool m_triggerMinOn = false;
    bool m_triggerMaxOn = false;
};

} // namespace Orrin::DataModel::Objects
