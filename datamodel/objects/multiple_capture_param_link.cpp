/*
 * Turns the sources' current values into one result and writes it to the targets. Update first
 * tests a raw value against the trigger window, then calls Combine again with the curve and the
 * reverse to get what is written. Nothing is cached between updates, so setters only store their
 * state and, where it applies, ask for a full update with no excluded source.
 */
#include "datamodel/objects/multiple_capture_param_link.h"

#include <algorithm>
#include <list>

#include "core/containers/iterators.h"
#include "core/events/value.h"
#include "datamodel/objects/param_value_curve.h"
#include "math/unary_functions.h"

namespace Orrin::DataModel::Objects {

namespace {

// A source item seen as its value.
struct CSourceValueAccess
{
    template <typename R, typename E>
    static R Convert(E& item)
    {
        return *item.source;
    }
};

} // namespace

// The identity function is shared, so the link holds it without owning it.
CMultipleCaptureParamLink::CMultipleCaptureParamLink() : m_curve(Math::GetIdentityFunction(), false) {}

CMultipleCaptureParamLink::~CMultipleCaptureParamLink() = default;

double CMultipleCaptureParamLink::ValueOrPosition(const IConstCaptureParam& param) const
{
    const double value = param.GetValue();
    return m_normalized ? param.GetInfo().GetPositionMapper().ValueToPosition(value) : value;
}

double CMultipleCaptureParamLink::Combine(bool applyCurve) const
{
    double m;
    if (m_normalized)
    {
        // Positions are computed here and belong to no parameter, so they need a local list that
        // outlives the iterator over it.
        std::list<Core::TValue<double>> positions;
        for (const CItem& item : GetSources())
            positions.emplace_back(ValueOrPosition(*item.source));
        Containers::TStdConstValueIterator<std::list<Core::TValue<double>>, const Core::TIConstValue<double>&>
            values(positions);
        m = m_mux(values);
    }
    else
    {
        Containers::TStdConstValueIterator<std::list<CItem>, const Core::TIConstValue<double>&, CSourceValueAccess>
            values(GetSources());
        m = m_mux(values);
    }
    // The limit comes after the curve and before the reverse: a normalized curve result of 1.2
    // becomes 1 and reverses to 0, not to -0.2.
    if (applyCurve)
        m = m_curve.Get()->GetValue(m);
    if (m_normalized)
        m = std::clamp(m, 0.0, 1.0);
    if (applyCurve && m_reverse)
        m = 1.0 - m;
    return m;
}

bool CMultipleCaptureParamLink::IsInTriggerWindow(double value) const
{
    // Both bounds are inclusive and a bound that is off never rejects: with only the minimum 1 on,
    // 1 passes and 0.9 does not.
    return !(m_triggerMinOn && value < m_triggerMin) && !(m_triggerMaxOn && value > m_triggerMax);
}

void CMultipleCaptureParamLink::Update(IConstCaptureParam* excluded)
{
    // Without this, a mux function would still give a number for no sources and the targets would
    // be overwritten with it.
    if (GetSources().empty() || !m_mux)
        return;
    const double x = excluded ? ValueOrPosition(*excluded) : Combine(false);
    if (!IsInTriggerWindow(x))
        return;
    // Computed once before any write, because a target may also be a source and writing it would
    // change the inputs.
    const double v = Combine(true);
    const bool triggerOn = m_triggerMinOn || m_triggerMaxOn;
    ForEachTarget([&](ICaptureParam* target) {
        if (IsSame(target, excluded))
            return;
        // With max, reverse, normalized and the minimum 1, sources at 1 and 0 give v = 0: the
        // first keeps its 1, the second gets 0.
        if (!excluded && triggerOn && IsSource(target) && IsInTriggerWindow(ValueOrPosition(*target)))
            return;
        target->SetValue(m_normalized ? target->GetInfo().GetPositionMapper().PositionToValue(v) : v);
    });
}

void CMultipleCaptureParamLink::UpdateWhenEnabled()
{
    if (IsEnabled() && !IsModifyOnly())
        GuardedUpdate(nullptr);
}

void CMultipleCaptureParamLink::SetMuxFunction(MuxFunction function)
{
    m_mux = function;
    UpdateWhenEnabled();
}

void CMultipleCaptureParamLink::SetResponseCurve(int curve)
{
    const Math::IFunction* function = nullptr;
    const Math::IFunction* inverse = nullptr;
    GetCurveFunctions(curve, function, inverse);
    ReplaceCurve(function, false);
    UpdateWhenEnabled();
}

void CMultipleCaptureParamLink::SetCurve(const Math::IFunction* curve, bool owned)
{
    ReplaceCurve(curve, owned);
    if (!IsModifyOnly())
        GuardedUpdate(nullptr);
}

void CMultipleCaptureParamLink::ReplaceCurve(const Math::IFunction* curve, bool owned)
{
    if (curve)
        m_curve.Set(curve, owned);
    else
        m_curve.Set(Math::GetIdentityFunction(), false);
}

void CMultipleCaptureParamLink::SetNormalized(bool normalized)
{
    if (normalized == m_normalized)
        return;
    m_normalized = normalized;
    UpdateWhenEnabled();
}

void CMultipleCaptureParamLink::SetReverse(bool reverse)
{
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    // Writing targets can run listeners that destroy this link, so the watch is taken first and
    // the event is touched only if the link still exists.
    const Core::CLifeline::CWatch watch(GetLifeline());
    UpdateWhenEnabled();
    if (!watch.IsGone())
        m_reverseEvent.Notify();
}

} // namespace Orrin::DataModel::Objects
