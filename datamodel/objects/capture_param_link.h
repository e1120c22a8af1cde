// A link from one parameter to another through a response curve.
//
// MapValue: normalized, the source's position (by its own mapper) goes
// through the curve, is turned around when reversed (1 - y) and becomes a
// value by the target's mapper; otherwise the curve takes the raw source
// value and its result is the raw target value, turned around within the
// target's range when reversed (max - y + min).
//
// Update writes the mapped source value, unclamped (a parameter clamps in
// its own store); in diff mode it adds the change of the mapped source since
// the last update to the target's value, clamped to the target's range. In
// modify-only mode an update whose source value equals the last one seen
// writes nothing; a NaN source value counts as unchanged.
//
// The configuration setters re-apply the link at once (unless in modify-only
// mode), even while it is disabled or paused; so does a change of the
// target's info (range, mapper).
#pragma once

#include "core/ownership.h"
#include "datamodel/objects/capture_object_link.h"
#include "datamodel/objects/reverse.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

class CCaptureParamLink : public TCaptureObjectLink<double, IConstParamInfo>, public virtual IReverse
{
public:
    // Either end may be null; the curve starts as the shared identity.
    CCaptureParamLink(IConstCaptureParam* source, ICaptureParam* target);
    ~CCaptureParamLink() override;

    void Update() override;

    void SetReverse(bool reverse) override;
    bool IsReverse() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() const override { return m_reverseEvent; }

    // One of the response curves (EParamValueCurve), shared and not owned.
    void SetResponseCurve(int curve);
    // With `owned` the link deletes the curve when it lets it go. A null
    // curve stands for the identity.
    void SetCurve(const Math::IFunction* curve, bool owned);
    const Math::IFunction& GetCurve() const { return *m_curve.Get(); }

    void SetNormalized(bool normalized);
    bool IsNormalized() const { return m_normalized; }
    // Switching diff mode off re-applies the link; switching it on does not.
    void SetDiffMode(bool diffMode);
    bool IsDiffMode() const { return m_diffMode; }

    // A source value mapped to a target value. Needs both ends when
    // normalized and the target when reversed; without them gives the curve's
    // result.
    double MapValue(double value) const;

protected:
    void OnEnabled() override;
    void DetachTarget() override;
    void AttachTarget() override;

private:
    void OnTargetInfoChanged();
    void ReplaceCurve(const Math::IFunction* curve, bool owned);

    Core::TOwnership<const Math::IFunction> m_curve;
    bool m_reverse = false;
    mutable Core::CEventProvider m_reverseEvent;
    bool m_normalized = false;
    bool m_diffMode = false;
    double m_lastSourceValue = 0.0;
    Core::TCommandListener<Core::TCommand<CCaptureParamLink>> m_targetInfoListener{
        &CCaptureParamLink::OnTargetInfoChanged, this};
};

} // namespace Orrin::DataModel::Objects
