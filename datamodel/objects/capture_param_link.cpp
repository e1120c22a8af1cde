/*
 * Writes a mapped copy of a source parameter's value into a target and repeats this when the
 * mapping or the target's info changes. Update does the writing and MapValue the arithmetic.
 * m_lastSourceValue carries the source value between updates: diff mode measures the change from
 * it, modify-only mode compares with it, and OnEnabled reloads it. Writing the target can set off
 * listeners that destroy the link, so members used after a write are guarded by a lifeline watch.
 */
#include "datamodel/objects/capture_param_link.h"

#include <algorithm>
#include <cmath>

#include "datamodel/objects/param_value_curve.h"
#include "math/unary_functions.h"

namespace Orrin::DataModel::Objects {

CCaptureParamLink::CCaptureParamLink(IConstCaptureParam* source, ICaptureParam* target)
    : TCaptureObjectLink(source, target), m_curve(Math::GetIdentityFunction(), false)
{
    // The base constructor ran only its own (empty) attach hook.
    if (GetTarget())
        GetTarget()->GetInfo().GetChangedEvent().AttachListener(&m_targetInfoListener);
}

CCaptureParamLink::~CCaptureParamLink()
{
    // The listener is a member of the link, so it must leave the target's event before it is
    // destroyed; the target must still be alive here.
    if (GetTarget())
        GetTarget()->GetInfo().GetChangedEvent().RemoveListener(&m_targetInfoListener);
}

void CCaptureParamLink::Update()
{
    const IConstCaptureParam* source = GetSource();
    if (!source)
        return;
    const double x = source->GetValue();
    // A NaN is no change, and is not kept as the last value either: a NaN
    // equals every number, so keeping it would swallow the next real change.
    if (IsModifyOnly() &&
        (std::isnan(x) || (!std::isnan(m_lastSourceValue) && ParamFloatEquals{}(x, m_lastSourceValue))))
        return;
    const Core::CLifeline::CWatch watch(GetLifeline());
    if (ICaptureParam* target = GetTarget())
    {
        if (m_diffMode)
        {
            const IConstParamInfo& info = target->GetInfo();
            // With the identity curve, a source going from 2 to 5 moves a target from 1 to 5 - 2 +
            // 1 = 4.
            double v = MapValue(x) - MapValue(m_lastSourceValue) + target->GetValue();
            v = std::min(info.GetMax(), v);
            v = std::max(v, info.GetMin());
            target->SetValue(v);
        }
        else
        {
            target->SetValue(MapValue(x));
        }
    }
    // Kept even without a target, so that one set later does not receive earlier changes in diff
    // mode.
    if (!watch.IsGone())
        m_lastSourceValue = x;
}

double CCaptureParamLink::MapValue(double value) const
{
    const IConstCaptureParam* source = GetSource();
    const ICaptureParam* target = GetTarget();
    if (m_normalized && source && target)
    {
        double y = m_curve.Get()->GetValue(source->GetInfo().GetPositionMapper().ValueToPosition(value));
        if (m_reverse)
            y = 1.0 - y;
        // With linear mappers and the identity curve, 5 in 0..20 is position 0.25, reversed 0.75,
        // which is 25 in -50..50.
        return target->GetInfo().GetPositionMapper().PositionToValue(y);
    }
    const double y = m_curve.Get()->GetValue(value);
    if (m_reverse && target)
        return target->GetInfo().GetMax() - y + target->GetInfo().GetMin();
    return y;
}

void CCaptureParamLink::SetReverse(bool reverse)
{
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    const Core::CLifeline::CWatch watch(GetLifeline());
    if (!IsModifyOnly())
        Update();
    // The event comes after the update, so its listeners find the target already written.
    if (!watch.IsGone())
        m_reverseEvent.Notify();
}

void CCaptureParamLink::SetResponseCurve(int curve)
{
    const Math::IFunction* function = nullptr;
    const Math::IFunction* inverse = nullptr;
    GetCurveFunctions(curve, function, inverse);
    // The inverse is not needed, as values go only from source to target.
    ReplaceCurve(function, false);
    if (!IsModifyOnly())
        Update();
}

void CCaptureParamLink::SetCurve(const Math::IFunction* curve, bool owned)
{
    ReplaceCurve(curve, owned);
    if (!IsModifyOnly())
        Update();
}

void CCaptureParamLink::ReplaceCurve(const Math::IFunction* curve, bool owned)
{
    if (curve)
        m_curve.Set(curve, owned);
    else
        m_curve.Set(Math::GetIdentityFunction(), false);
}

void CCaptureParamLink::SetNormalized(bool normalized)
{
    if (normalized == m_normalized)
        return;
    m_normalized = normalized;
    if (!IsModifyOnly())
        Update();
}

void CCaptureParamLink::SetDiffMode(bool diffMode)
{
    if (diffMode == m_diffMode)
        return;
    m_diffMode = diffMode;
    if (!diffMode && !IsModifyOnly())
        Update();
}

void CCaptureParamLink::OnEnabled()
{
    // The first update after enabling adds nothing in diff mode and, in
    // modify-only mode, waits for a real change.
    if (GetSource())
        m_lastSourceValue = GetSource()->GetValue();
}

void CCaptureParamLink::DetachTarget()
{
    // Must run while GetTarget still gives the old target, or the listener stays registered there.
    if (GetTarget())
        GetTarget()->GetInfo().GetChangedEvent().RemoveListener(&m_targetInfoListener);
}

void CCaptureParamLink::AttachTarget()
{
    if (GetTarget())
        GetTarget()->GetInfo().GetChangedEvent().AttachListener(&m_targetInfoListener);
}

void CCaptureParamLink::OnTargetInfoChanged()
{
    // A normalized or reversed result depends on the target's range, so it can change while the
    // source stands still.
    if (!IsModifyOnly())
        OnSourceValueChanged();
}

} // namespace Orrin::DataModel::Objects
